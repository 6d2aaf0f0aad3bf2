// A drag's copies at a real handset's pace, against what the line itself needs.
//
// Ten photos of 60 kB copied out of the handset (what dragging ten rows does: one readFileFrom
// transaction), and five copied in (one writeFileFrom transaction, then the listing the window
// reads to confirm them), through the emulated handset at 20000 bytes a second each way with a
// turnaround of 5 ms before each reply. The ideal of each is what the line cannot do faster: the bytes on the
// wire, both ways, at the line's rate, plus one turnaround for each reply the protocol waits for.
// The table then says where the rest of the measured time went.
//
// The line's pace makes the figures nearly repeatable, so each copy runs once; the whole takes
// about 50 seconds.
//
//   airh-bench-line           print the table (markdown)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AirHPhone.h"
#include "FileTypeTable.h"
#include "HandsetEmulator.h"
#include "HandsetNames.h"
#include "PatternFile.h"
#include "Sleeper.h"
#include "WireFormat.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

namespace {

constexpr char kPassword[] = "1234";
constexpr std::uint64_t kBytesPerSecond = 20000;
constexpr std::chrono::milliseconds kLatency{5};
constexpr std::size_t kPhotoSize = 60000;
constexpr int kPhotosOut = 10;
constexpr int kPhotosIn = 5;
// The window holds its progress bar full this long before the sheet closes (ProgressController):
// once per transaction, outside the library.
constexpr Seconds kWindowFullBar{0.5};
// How long the benchmark waits for the handset to take a transaction's last request.
constexpr auto kEventDeadline = std::chrono::seconds(30);

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "airh-bench-line: %s\n", what.c_str());
    std::exit(1);
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The library's fixed waits (the retries of opening and logging in, the checks of the output
// queue's drain), still waited, added up.
std::atomic<Clock::rep> gFixedWaits{0};

void countFixedWaits() {
    airh::setSleepFunction([](std::chrono::milliseconds duration) {
        const auto start = Clock::now();
        std::this_thread::sleep_for(duration);
        gFixedWaits += (Clock::now() - start).count();
    });
}

// How many of these requests the handset answers, so that the phone waits for its turnaround: all
// but the logout, the uploads and the acknowledgement of a listing's last entry.
std::size_t repliesTo(const std::vector<airh::emu::Frame>& requests) {
    using namespace airh::wire;
    std::size_t replies = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto command = requests[i].command(), sub = requests[i].subCommand();
        if (command == kCommandLogout || (command == kCommandTransfer && sub == kSubFileWrite))
            continue;
        const bool acknowledgement = command == kCommandAcknowledge;
        const bool lastOfItsList = i + 1 == requests.size() ||
                                   requests[i + 1].command() != kCommandAcknowledge;
        if (acknowledgement && lastOfItsList) continue;
        ++replies;
    }
    return replies;
}

// One copy as the line saw it.
struct Run {
    Seconds measured{};         // from the call to the handset's receipt of the logout
    Seconds returnedEarly{};    // the call returned this long before that receipt
    std::uint64_t toHandset = 0;
    std::uint64_t fromHandset = 0;
    std::size_t replies = 0;
    Seconds fixedWaits{};       // the library's fixed waits

    Seconds carrying() const {
        return Seconds(static_cast<double>(toHandset + fromHandset) / kBytesPerSecond);
    }
    Seconds turnarounds() const { return replies * Seconds(kLatency); }
    Seconds ideal() const { return carrying() + turnarounds(); }
};

class Bench {
public:
    explicit Bench(const fs::path& work) : work_(work) {
        airh::emu::Options options;
        options.password = kPassword;
        options.storage = work / "handset";
        options.fileTypeTablePath = airh::FileTypeTable::defaultPath();
        options.recordPayloadLimit = 64;  // the record of requests must not weigh on the figures
        options.faults.bytesPerSecond = kBytesPerSecond;
        options.faults.replyLatency = kLatency;
        handset_ = std::make_unique<airh::emu::HandsetEmulator>(options);
        handset_->start();
    }
    ~Bench() { handset_->stop(); }

    // Runs one transaction on a fresh phone object, as the window does, and measures it until the
    // handset has taken its logout, the last request of every transaction.
    Run measure(const std::function<bool(AirHPhone&)>& operation) {
        const std::size_t framesBefore = handset_->receivedFrames().size();
        const std::uint64_t sentBefore = handset_->bytesSent();
        const std::uint64_t receivedBefore = handset_->bytesReceived();
        const auto fixedBefore = Clock::duration(gFixedWaits.load());

        const auto start = Clock::now();
        AirHPhone phone;
        phone.setDevicePath(handset_->devicePath());
        phone.setFileTypeTablePath(airh::FileTypeTable::defaultPath());
        if (!operation(phone)) die("the handset refused the password");
        const auto returned = Clock::now();
        const auto loggedOut = waitForLogout(framesBefore);

        Run run;
        run.measured = loggedOut - start;
        run.returnedEarly = loggedOut - returned;
        run.toHandset = handset_->bytesReceived() - receivedBefore;
        run.fromHandset = handset_->bytesSent() - sentBefore;
        auto frames = handset_->receivedFrames();
        run.replies = repliesTo({frames.begin() + static_cast<std::ptrdiff_t>(framesBefore),
                                 frames.end()});
        run.fixedWaits = Clock::duration(gFixedWaits.load()) - fixedBefore;
        return run;
    }

private:
    // When the handset had the logout of the transaction whose first request is frame `first`.
    Clock::time_point waitForLogout(std::size_t first) {
        const auto end = Clock::now() + kEventDeadline;
        for (std::size_t seen = first;;) {
            auto frames = handset_->receivedFrames();
            for (; seen < frames.size(); ++seen)
                if (frames[seen].command() == airh::wire::kCommandLogout) return Clock::now();
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0 || !handset_->waitForFrames(seen + 1, left))
                die("the handset never took the logout");
        }
    }

    fs::path work_;
    std::unique_ptr<airh::emu::HandsetEmulator> handset_;
};

std::string photoName(const char* prefix, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d.jpg", prefix, number);
    return name;
}

// printf into a string, for the table's cells.
template <typename... Values>
std::string format(const char* pattern, Values... values) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::string seconds(Seconds value) { return format("%.3f s", value.count()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) die(std::string("unknown argument ") + argv[1]);
    countFixedWaits();

    // Files live in memory where possible, so that the disk bounds nothing here.
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "airh-bench-line-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) die("mkdtemp");
    const fs::path work = pattern;
    for (const char* folder : {"handset", "out", "in"}) fs::create_directories(work / folder);
    for (int i = 1; i <= kPhotosOut; ++i)
        if (!writePatternFile(work / "handset" / photoName("photo", i), kPhotoSize))
            die("cannot write the handset's photos");
    std::vector<std::string> sources;
    for (int i = 1; i <= kPhotosIn; ++i) {
        sources.push_back((work / "in" / photoName("new", i)).string());
        // Other bytes than the handset's photos: a copy in that found them there would not count.
        std::ofstream(sources.back(), std::ios::binary) << std::string(kPhotoSize, char('a' + i));
    }

    Bench bench(work);
    NullProgress progress;

    // The window's list, which the drag's rows come from.
    std::vector<AirHFile> listed;
    bench.measure(
        [&](AirHPhone& phone) { return phone.readDirectory(listed, kPassword, progress); });
    if (listed.size() != kPhotosOut) die("the handset lists " + std::to_string(listed.size()));

    // Copy out: the rows dropped on a folder, whose empty placeholders the drop has made.
    std::vector<std::string> destinations;
    for (const AirHFile& file : listed) {
        destinations.push_back((work / "out" / *file.fileName()).string());
        std::ofstream(destinations.back());
    }
    auto pending = destinations;
    Run out = bench.measure([&](AirHPhone& phone) {
        return phone.readFileFrom(listed, pending, kPassword, progress);
    });
    for (const AirHFile& file : listed)
        if (readWhole(work / "out" / *file.fileName()) !=
            readWhole(work / "handset" / *file.fileName()))
            die("the copy of " + *file.fileName() + " differs from the handset's file");

    // Copy in, and the listing that confirms it.
    std::vector<AirHFile> sent;
    Run in = bench.measure([&](AirHPhone& phone) {
        bool done = phone.writeFileFrom(sources, kPassword, progress);
        sent = phone.sentFiles();
        return done;
    });
    std::vector<AirHFile> confirming;
    Run listing = bench.measure([&](AirHPhone& phone) {
        return phone.readDirectory(confirming, kPassword, progress);
    });
    if (sent.size() != kPhotosIn || !airh::filesNotStoredWhole(confirming, sent).empty())
        die("the listing does not show every file copied in whole");
    for (const std::string& source : sources)
        if (readWhole(source) != readWhole(work / "handset" / fs::path(source).filename()))
            die("the handset's copy of " + source + " differs");

    std::error_code ignored;
    fs::remove_all(work, ignored);

    const Run* runs[] = {&out, &in, &listing};
    auto row = [&](const char* measure, const std::function<std::string(const Run&)>& value) {
        std::printf("| %s |", measure);
        for (const Run* run : runs) std::printf(" %s |", value(*run).c_str());
        std::printf("\n");
    };
    std::printf("%d photos of %zu bytes out, %d in, at %llu bytes a second each way with %lld ms "
                "before each reply.\n\n",
                kPhotosOut, kPhotoSize, kPhotosIn, static_cast<unsigned long long>(kBytesPerSecond),
                static_cast<long long>(kLatency.count()));
    std::printf("| | copy out: %d photos, one transaction | copy in: %d photos, one transaction | "
                "the listing that confirms the copy in (%zu files) |\n|---|---|---|---|\n",
                kPhotosOut, kPhotosIn, confirming.size());
    row("bytes to the handset", [](const Run& r) { return std::to_string(r.toHandset); });
    row("bytes from the handset", [](const Run& r) { return std::to_string(r.fromHandset); });
    row("replies waited for (round trips)", [](const Run& r) { return std::to_string(r.replies); });
    row("ideal: the bytes at the line's rate", [](const Run& r) { return seconds(r.carrying()); });
    row("ideal: a turnaround for each reply",
        [](const Run& r) { return seconds(r.turnarounds()); });
    row("**ideal**", [](const Run& r) { return format("**%.3f s**", r.ideal().count()); });
    row("**measured** (to the handset's receipt of the logout)",
        [](const Run& r) { return format("**%.3f s**", r.measured.count()); });
    row("the rest: measured less ideal", [](const Run& r) {
        const Seconds rest = r.measured - r.ideal();
        return format("%.3f s (%.2f %%)", rest.count(), 100 * rest.count() / r.ideal().count());
    });
    row("of it: the library's fixed waits (retries of the opening and the login, the drain's "
        "checks)",
        [](const Run& r) { return seconds(r.fixedWaits); });
    row("of it: all else, a reply at a time: the handset waiting for the computer's next request, "
        "both programs' own work, the emulated line's last wait of each stretch ending late",
        [](const Run& r) {
            const Seconds rest = r.measured - r.ideal() - r.fixedWaits;
            const auto replies = static_cast<double>(std::max<std::size_t>(r.replies, 1));
            return format("%.3f s (%.1f ms a reply)", rest.count(), 1000 * rest.count() / replies);
        });
    row("the call returned before the handset had its last request",
        [](const Run& r) { return seconds(r.returnedEarly); });
    row("not in the library: the window's full bar before its progress sheet closes",
        [](const Run&) { return format("+%.3f s", kWindowFullBar.count()); });

    const Seconds windowOut = out.measured + kWindowFullBar;
    const Seconds windowIn = in.measured + listing.measured + 2 * kWindowFullBar;
    std::printf("\nIn the window the copy out takes %s, against the line's %s; the copy in, with "
                "the listing that confirms it, %s against %s.\n",
                seconds(windowOut).c_str(), seconds(out.ideal()).c_str(), seconds(windowIn).c_str(),
                seconds(in.ideal() + listing.ideal()).c_str());
    return 0;
}
