// Peak memory of the file transfers: a download and an upload of 1 MiB and of 64 MiB through the
// emulated handset on a real pseudo-terminal. The handset runs in this process; each transfer runs
// in a fresh child process (this program again, started with --child), whose peak resident size
// (ru_maxrss) is measured after it has exited. A transfer that streams its blocks stays near the
// baseline whatever the file's size.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "AirHPhone.h"
#include "HandsetEmulator.h"

namespace fs = std::filesystem;

namespace {

// The parent gives this to the emulated handset and each child logs in with it, so both sides must
// use the same constant.
constexpr char kPassword[] = "1234";
// The handset's file has this name for a download, and so does the local file for an upload,
// because the stored result is looked for under it.
constexpr char kHandsetFileName[] = "bench.bin";

// Writes the file from one repeated 64 KiB block, so this process's memory does not depend on
// `size`. The last write is cut to what is left: 1 MiB takes 16 full blocks, and a size of 0
// leaves an empty file.
void writePattern(const fs::path& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> block(1 << 16);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 37 % 256);
    for (std::size_t done = 0; done < size; done += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
}

// The child's side: one transaction, then exit. Failures go to stderr and the exit status.
int runChild(const std::string& mode, const std::string& device, const std::string& path) {
    try {
        AirHPhone phone;
        phone.setDevicePath(device);
        NullProgress progress;
        bool done = false;
        // A listing moves no file contents, so its peak stands for the process and the protocol
        // alone.
        if (mode == "baseline") {
            std::vector<AirHFile> files;
            done = phone.readDirectory(files, kPassword, progress);
        } else if (mode == "download") {
            AirHFile file;
            file.setFileName(kHandsetFileName);
            std::vector<std::string> destinations = {path};
            done = phone.readFileFrom({file}, destinations, kPassword, progress);
        } else if (mode == "upload") {
            done = phone.writeFileFrom({path}, kPassword, progress);
        }
        if (!done) std::fprintf(stderr, "%s: the password was refused\n", mode.c_str());
        // Exit status 2 means the transaction returned false, 1 that it threw; measure() accepts
        // only 0.
        return done ? 0 : 2;
    } catch (const AirHPhoneException& e) {
        std::fprintf(stderr, "%s: %s %s\n", mode.c_str(), e.what(), e.detail().c_str());
        return 1;
    }
}

// The defaults describe a failure, so a fork or wait that fails yields `ok` false and a peak of 0.
struct Measurement {
    long peakKiB = 0;
    double seconds = 0;
    bool ok = false;
};

Measurement measure(const std::string& mode, const std::string& device, const std::string& path) {
    // The clock starts before the fork, so the time includes starting the process and logging in,
    // which weighs more on the 1 MiB rate than on the 64 MiB one.
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        ::execl("/proc/self/exe", "airh-bench-memory", "--child", mode.c_str(), device.c_str(),
                path.c_str(), static_cast<char*>(nullptr));
        std::perror("exec");
        // Leaves without flushing the stdio buffers copied from the parent, which could otherwise
        // print pending table lines twice.
        std::_Exit(127);
    }
    Measurement m;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child. getrusage(RUSAGE_CHILDREN) would give the largest
    // peak of all children so far, and a small transfer after a large one would show the wrong
    // figure.
    if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
        m.peakKiB = usage.ru_maxrss;
        m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!WIFEXITED(status)) std::fprintf(stderr, "%s: ended by signal %d\n", mode.c_str(), WTERMSIG(status));
    }
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    // The count includes the program name, and a baseline's empty path still counts as an
    // argument.
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return runChild(argv[2], argv[3], argv[4]);

    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/airh-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path work = pattern;
    fs::create_directories(work / "handset");
    fs::create_directories(work / "local");

    airh::emu::Options options;
    options.password = kPassword;
    options.storage = work / "handset";
    airh::emu::HandsetEmulator handset(options);
    handset.start();
    const std::string device = handset.devicePath();

    auto baseline = measure("baseline", device, "");
    std::printf("%-9s %9s %14s %14s %10s\n", "transfer", "size", "peak RSS KiB", "over base KiB",
                "MiB/s");
    std::printf("%-9s %9s %14ld %14s %10s\n", "listing", "-", baseline.peakKiB, "-", "-");

    bool allOk = baseline.ok;
    for (std::size_t mib : {1, 64}) {
        const std::size_t size = mib << 20;
        const std::string label = std::to_string(mib) + " MiB";

        writePattern(work / "handset" / kHandsetFileName, size);
        auto download = measure("download", device, (work / "local" / "down.bin").string());
        // The existence test comes first because this form of file_size throws when the file is
        // missing.
        bool sameSize = fs::exists(work / "local" / "down.bin") &&
                        fs::file_size(work / "local" / "down.bin") == size;
        if (download.ok && !sameSize)
            std::fprintf(stderr, "download: the copy does not have the handset file's size\n");
        download.ok = download.ok && sameSize;
        // The upload stores under the same name, so the download's source must go first or it
        // could pass for the uploaded file.
        fs::remove(work / "handset" / kHandsetFileName);

        writePattern(work / "local" / kHandsetFileName, size);
        auto upload = measure("upload", device, (work / "local" / kHandsetFileName).string());
        // A listing is served only after the handset has stored the upload.
        measure("baseline", device, "");
        const fs::path stored = work / "handset" / kHandsetFileName;
        if (upload.ok && !(fs::exists(stored) && fs::file_size(stored) == size)) {
            std::fprintf(stderr, "upload: the handset did not store the whole file\n");
            upload.ok = false;
        }
        fs::remove(stored);

        for (auto [name, m] : {std::pair{"download", download}, std::pair{"upload", upload}}) {
            // The rate is file size over wall time: 64 MiB in 2 seconds prints 32.0. A failed
            // transfer still gets its row, marked at the end.
            std::printf("%-9s %9s %14ld %14ld %10.1f%s\n", name, label.c_str(), m.peakKiB,
                        m.peakKiB - baseline.peakKiB, double(mib) / m.seconds,
                        m.ok ? "" : "  FAILED");
            allOk = allOk && m.ok;
        }
        // A copy left from the 1 MiB round must not be there when the 64 MiB round checks its own.
        fs::remove(work / "local" / "down.bin");
        fs::remove(work / "local" / kHandsetFileName);
    }

    // The handset is stopped before its storage folder is deleted. A failed clean-up does not
    // change the exit status.
    handset.stop();
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return allOk ? 0 : 1;
}
