// `airh mount` measured against the commands a user would run instead: a file read through the
// mount against `airh get` of it, a file written through the mount against `airh put` of it, and
// the peak resident size of the airh process serving the mount while it does both, for 1 MiB and
// for 64 MiB (nothing may grow with the file). The handset is emulated in this process on a real
// pseudo-terminal; every airh is the built program in a process of its own, measured with wait4().
//
//   airh-bench-mount [--quick]    print the table (markdown); --quick: one run per figure
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "AirHPhone.h"
#include "HandsetEmulator.h"
#include "PatternFile.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kPassword[] = "1234";
constexpr char kFileName[] = "bench.bin";
constexpr char kWrittenName[] = "written.bin";
constexpr std::size_t kMiB = 1 << 20;
// What cp moves per call, and what the kernel hands a FUSE file system per request.
constexpr std::size_t kCopyBlock = 128 * 1024;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "airh-bench-mount: %s\n", what.c_str());
    std::exit(1);
}

void writePattern(const fs::path& path, std::size_t size) {
    if (!writePatternFile(path, size)) die("cannot write " + path.string());
}

// A running airh: its standard input gets the password, its standard output is read here.
struct Airh {
    pid_t pid = -1;
    int out = -1;
};

Airh start(const std::vector<std::string>& args, const fs::path& cache) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) die("pipe");
    std::vector<std::string> argv = {AIRH_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = ::fork();
    if (pid < 0) die("fork");
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);  // no keyring
        std::vector<char*> pointers;
        for (std::string& a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        ::execv(pointers[0], pointers.data());
        std::_Exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    std::string password = std::string(kPassword) + "\n";
    if (::write(in[1], password.data(), password.size()) != ssize_t(password.size())) die("write");
    ::close(in[1]);
    return {pid, out[0]};
}

// Waits for the program's end; its peak resident size in KiB.
long finish(Airh& airh, const std::string& what) {
    int status = 0;
    rusage usage{};
    while (::wait4(airh.pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) die("wait4");
    }
    ::close(airh.out);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die(what + " failed");
    return usage.ru_maxrss;
}

void run(const std::vector<std::string>& argv) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> pointers;
        for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
        pointers.push_back(nullptr);
        ::execvp(pointers[0], pointers.data());
        std::_Exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        die(argv[0] + " failed");
}

struct Timed {
    double seconds = 0;
    long peakKiB = 0;
};

class Bench {
public:
    explicit Bench(const fs::path& work) : work_(work) {
        for (const char* folder : {"handset", "local", "got", "mount", "cache"})
            fs::create_directories(work_ / folder);
        airh::emu::Options options;
        options.password = kPassword;
        options.storage = work_ / "handset";
        emulator_ = std::make_unique<airh::emu::HandsetEmulator>(options);
        emulator_->start();
    }

    // A listing through the library: the handset answers it only after it has stored every
    // upload before it.
    void settle() {
        AirHPhone phone;
        phone.setDevicePath(emulator_->devicePath());
        NullProgress progress;
        std::vector<AirHFile> files;
        if (!phone.readDirectory(files, kPassword, progress)) die("listing refused");
    }

    Timed get() {
        fs::remove(work_ / "got" / kFileName);
        auto begin = Clock::now();
        Airh airh = start({"--device", device(), "--password-stdin", "get", kFileName, "--to",
                           (work_ / "got").string()},
                          work_ / "cache");
        long peak = finish(airh, "airh get");
        return {std::chrono::duration<double>(Clock::now() - begin).count(), peak};
    }

    Timed put() {
        auto begin = Clock::now();
        Airh airh = start({"--device", device(), "--password-stdin", "put", "--replace",
                           (work_ / "local" / kFileName).string()},
                          work_ / "cache");
        long peak = finish(airh, "airh put");
        double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        settle();
        return {seconds, peak};
    }

    // One mount: the handset's file read whole, a local file of the same size written, unmounted.
    // The times run from the open to the last read, and from the open to the close that sends.
    void mount(std::size_t size, Timed& read, Timed& written) {
        fs::path point = work_ / "mount";
        Airh airh = start({"--device", device(), "--password-stdin", "mount", point.string()},
                          work_ / "cache");
        std::string said;
        char c;
        while (said.find('\n') == std::string::npos && ::read(airh.out, &c, 1) == 1) said += c;
        if (said.find("is mounted on") == std::string::npos) die("airh mount did not mount");

        std::vector<char> block(kCopyBlock);
        auto begin = Clock::now();
        int fd = ::open((point / kFileName).c_str(), O_RDONLY);
        if (fd < 0) die(std::string("open for reading: ") + std::strerror(errno));
        std::size_t total = 0;
        for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) total += std::size_t(n);
        ::close(fd);
        read.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        if (total != size) die("the mount gave another size");

        begin = Clock::now();
        int source = ::open((work_ / "local" / kFileName).c_str(), O_RDONLY);
        int target = ::open((point / kWrittenName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (source < 0 || target < 0) die(std::string("open for writing: ") + std::strerror(errno));
        for (ssize_t n; (n = ::read(source, block.data(), block.size())) > 0;) {
            if (::write(target, block.data(), std::size_t(n)) != n) die("write through the mount");
        }
        ::close(source);
        if (::close(target) != 0) die(std::string("close: ") + std::strerror(errno));
        written.seconds = std::chrono::duration<double>(Clock::now() - begin).count();

        run({"fusermount3", "-u", point.string()});
        read.peakKiB = written.peakKiB = finish(airh, "airh mount");
        settle();
        if (fs::file_size(work_ / "handset" / kWrittenName) != size) die("the upload is short");
        fs::remove(work_ / "handset" / kWrittenName);
    }

private:
    std::string device() const { return emulator_->devicePath(); }

    fs::path work_;
    std::unique_ptr<airh::emu::HandsetEmulator> emulator_;
};

std::string rate(std::size_t size, double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f MiB/s", double(size) / kMiB / seconds);
    return text;
}

std::string ratio(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 && std::strcmp(argv[1], "--quick") == 0 ? 1 : 3;
    std::signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/airh-bench-mount-XXXXXX";
    if (!::mkdtemp(pattern)) die("mkdtemp");
    const fs::path work = pattern;
    long peakMount[2] = {0, 0};
    long peakGet = 0;

    std::printf("| measure | through the mount | reference | ratio |\n|---|---|---|---|\n");
    {
        Bench bench(work);
        int index = 0;
        for (std::size_t mib : {1, 64}) {
            const std::size_t size = mib * kMiB;
            const std::string label = std::to_string(mib) + " MiB";
            writePattern(work / "handset" / kFileName, size);
            writePattern(work / "local" / kFileName, size);
            // Best of the runs, interleaved so that a busy moment weighs on both sides alike.
            Timed get{1e300, 0}, put{1e300, 0}, read{1e300, 0}, written{1e300, 0};
            for (int i = 0; i < runs; ++i) {
                Timed g = bench.get(), p = bench.put(), r, w;
                bench.mount(size, r, w);
                get.seconds = std::min(get.seconds, g.seconds);
                put.seconds = std::min(put.seconds, p.seconds);
                read.seconds = std::min(read.seconds, r.seconds);
                written.seconds = std::min(written.seconds, w.seconds);
                peakMount[index] = std::max(peakMount[index], r.peakKiB);
                if (mib == 64) peakGet = std::max(peakGet, g.peakKiB);
            }
            std::printf("| read %s vs airh get | %s | %s | %s |\n", label.c_str(),
                        rate(size, read.seconds).c_str(), rate(size, get.seconds).c_str(),
                        ratio(get.seconds / read.seconds).c_str());
            std::printf("| write %s vs airh put | %s | %s | %s |\n", label.c_str(),
                        rate(size, written.seconds).c_str(), rate(size, put.seconds).c_str(),
                        ratio(put.seconds / written.seconds).c_str());
            ++index;
        }
    }
    long growth = peakMount[1] - peakMount[0];
    std::printf("| peak RSS of airh mount, 64 MiB read and written vs 1 MiB | %ld KiB | %ld KiB | "
                "%s%ld KiB |\n",
                peakMount[1], peakMount[0], growth >= 0 ? "+" : "", growth);
    std::printf("| peak RSS of airh mount vs airh get, 64 MiB | %ld KiB | %ld KiB | %s |\n",
                peakMount[1], peakGet, ratio(double(peakMount[1]) / double(peakGet)).c_str());
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
