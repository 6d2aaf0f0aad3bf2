// airh backup at a real handset's pace: the emulated handset's line carries 20000 bytes a second
// each way, as a handset's does. Measured:
//
//   full       a first backup of 20 files (10 to 67 kB, 770 kB in all): its time against the
//              line's ideal (the bytes the handset must send, at the line's rate), and the
//              transactions (logins) it took;
//   unchanged  the next backup of the same handset, which reads no file: its time, transactions
//              and bytes on the line.
//
// The handset is emulated in this process on a real pseudo-terminal; the backup is the library's,
// as airh backup runs it.
//
//   airh-bench-backup [--quick]    print the table (markdown); --quick: 5 files
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Backup.h"
#include "HandsetEmulator.h"
#include "PatternFile.h"
#include "WireFormat.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kPassword[] = "1234";
constexpr std::uint64_t kLineBytesPerSecond = 20000;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "airh-bench-backup: %s\n", what.c_str());
    std::exit(1);
}

class Quiet : public airh::BackupProgress {
public:
    void openProgressForWindow(AirHWindow, double, const std::optional<std::string>&) override {}
    void updateProgressDoubleValue(double) override {}
    void closeProgress() override {}
    void notifyException(const std::exception&) override {}
};

struct Figures {
    double seconds = 0;
    std::uint64_t handsetSent = 0;
    std::uint64_t handsetReceived = 0;
    std::size_t transactions = 0;
    std::size_t filesRead = 0;
};

Figures backUp(airh::emu::HandsetEmulator& handset, const fs::path& folder) {
    handset.clearReceivedFrames();
    const std::uint64_t sent = handset.bytesSent();
    const std::uint64_t received = handset.bytesReceived();
    AirHPhone phone;
    phone.setDevicePath(handset.devicePath());
    airh::BackupFolder backup(folder, airh::BackupFolder::Use::Write);
    Quiet progress;
    airh::BackupSummary summary;
    const auto start = Clock::now();
    if (!airh::backUpHandset(phone, kPassword, backup, false, progress, summary))
        die("the password was refused");
    Figures figures;
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The logout is the last frame of a transaction; the handset has it once close() returned.
    handset.waitForFrames(handset.receivedFrames().size() + 1, std::chrono::milliseconds(200));
    for (const auto& frame : handset.receivedFrames())
        figures.transactions += frame.command() == airh::wire::kCommandLogout;
    figures.handsetSent = handset.bytesSent() - sent;
    figures.handsetReceived = handset.bytesReceived() - received;
    figures.filesRead = summary.filesRead;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int files = quick ? 5 : 20;
    const fs::path scratch = fs::temp_directory_path() / ("airh-bench-backup-" +
                                                          std::to_string(::getpid()));
    fs::create_directories(scratch / "storage");
    std::uint64_t total = 0;
    for (int i = 0; i < files; ++i) {
        const std::size_t size = 10000 + 3000 * static_cast<std::size_t>(i);
        total += size;
        if (!writePatternFile(scratch / "storage" / ("photo" + std::to_string(i) + ".jpg"), size))
            die("cannot write the handset's files");
    }

    airh::emu::Options options;
    options.storage = scratch / "storage";
    options.faults.bytesPerSecond = kLineBytesPerSecond;
    airh::emu::HandsetEmulator handset(options);
    handset.start();

    const Figures full = backUp(handset, scratch / "backup");
    const Figures unchanged = backUp(handset, scratch / "backup");
    handset.stop();
    fs::remove_all(scratch);

    const double ideal = static_cast<double>(full.handsetSent) / kLineBytesPerSecond;
    std::printf("Line: %llu bytes a second each way (the emulator's --bytes-per-second).\n\n",
                static_cast<unsigned long long>(kLineBytesPerSecond));
    std::printf("| backup | files read | bytes from the handset | bytes to it | transactions | "
                "time | the line's ideal | time / ideal |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    std::printf("| first, %d files (%.0f kB) | %zu | %llu | %llu | %zu | %.2f s | %.2f s | "
                "%.3f |\n",
                files, static_cast<double>(total) / 1000, full.filesRead,
                static_cast<unsigned long long>(full.handsetSent),
                static_cast<unsigned long long>(full.handsetReceived), full.transactions,
                full.seconds, ideal, full.seconds / ideal);
    std::printf("| unchanged handset | %zu | %llu | %llu | %zu | %.2f s | %.2f s | %.3f |\n",
                unchanged.filesRead, static_cast<unsigned long long>(unchanged.handsetSent),
                static_cast<unsigned long long>(unchanged.handsetReceived),
                unchanged.transactions, unchanged.seconds,
                static_cast<double>(unchanged.handsetSent) / kLineBytesPerSecond,
                unchanged.seconds /
                    (static_cast<double>(unchanged.handsetSent) / kLineBytesPerSecond));
    return 0;
}
