// The transfers measured against what bounds them and against what a user would use instead:
//
//   throughput  download and upload of 1 MiB and 64 MiB through the emulated handset on a pty,
//               against the fastest plain copy of the same bytes through a pty pair with the
//               same terminal settings (the best of a few block sizes, in each direction: the
//               limit), and against ZMODEM (sz/rz) through the same kind of pty pair;
//   listing     1000 entries listed, against 1000 raw one-frame round trips of the same sizes
//               (each entry waits for its acknowledgement, so the listing is latency-bound);
//   fixed cost  each step of a transaction that moves no data (open, the login's two round
//               trips, logout, close), timed on its own, against a raw round trip;
//   memory      peak resident size of a 64 MiB transfer against a 1 MiB one, each in a fresh
//               process (nothing may grow with the file);
//   CPU         user-space instructions per transferred byte of a 16 MiB download, counted with
//               callgrind (repeatable on a busy machine), with the cost of an empty download
//               taken off.
//
// Every figure is printed beside its reference measured in the same run. Times are the best of a
// few runs, as other programs share the machine.
//
//   airh-bench [--quick] [--only throughput|memory|listing|fixed|cpu]
//                                  run everything (or one part), print the table (markdown)
//   airh-bench --child MODE DEVICE NAME PATH
//                                  one transaction as its own process (memory and CPU figures)
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AirHPhone.h"
#include "HandsetEmulator.h"
#include "PatternFile.h"
#include "PhoneLink.h"
#include "WireFormat.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kPassword[] = "1234";
constexpr std::size_t kMiB = 1 << 20;
constexpr std::size_t kBlock = airh::wire::kBlockSize;
constexpr int kListingEntries = 1000;
constexpr std::size_t kCpuBytes = 16 * kMiB;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "airh-bench: %s\n", what.c_str());
    std::exit(1);
}

void writePattern(const fs::path& path, std::size_t size) {
    if (!writePatternFile(path, size)) die("cannot write " + path.string());
}

// The settings the phone object gives its line.
void applyPhoneSettings(int fd) {
    termios found{};
    if (::tcgetattr(fd, &found) != 0) die("tcgetattr");
    termios options = airh::PhoneLink::lineSettings(found);
    if (::tcsetattr(fd, TCSANOW, &options) != 0) die("tcsetattr");
}

struct Pty {
    int master = -1;
    int slave = -1;
    Pty() {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) die("openpty");
        // As the emulator leaves its slave between transactions, then as the phone sets it.
        termios raw{};
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        applyPhoneSettings(slave);
    }
    ~Pty() {
        ::close(master);
        ::close(slave);
    }
};

void writeAll(int fd, const std::uint8_t* data, std::size_t size, std::size_t block) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, std::min(size, block));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) die(std::string("write: ") + std::strerror(errno));
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void readAll(int fd, std::size_t size, std::uint8_t* buffer, std::size_t block) {
    while (size > 0) {
        ssize_t n = ::read(fd, buffer, std::min(size, block));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) die(std::string("read: ") + std::strerror(errno));
        size -= static_cast<std::size_t>(n);
    }
}

double secondsOf(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A plain copy of `size` bytes through a pty pair, written and read in blocks of `block` bytes,
// from the master to the slave (as a download travels) or back (an upload).
//
// With `sameWaits` the two sides wait as the transfer's do: the reader polls before each read
// (the phone's silence limit, the emulator's stop request), and a writer on the master writes
// without blocking and polls for room (the emulator). That shows what those waits cost on this
// machine, apart from any work of the program.
double rawCopy(std::size_t size, bool towardsSlave, std::size_t block = kBlock,
               bool sameWaits = false) {
    Pty pty;
    std::vector<std::uint8_t> data(size, 0x5A);
    int from = towardsSlave ? pty.master : pty.slave;
    int to = towardsSlave ? pty.slave : pty.master;
    if (sameWaits && from == pty.master) ::fcntl(from, F_SETFL, ::fcntl(from, F_GETFL) | O_NONBLOCK);
    return secondsOf([&] {
        std::thread writer([&] {
            const std::uint8_t* next = data.data();
            std::size_t left = data.size();
            while (left > 0) {
                ssize_t n = ::write(from, next, std::min(left, block));
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                    pollfd room{from, POLLOUT, 0};
                    ::poll(&room, 1, 2000);
                    continue;
                }
                if (n <= 0) die(std::string("write: ") + std::strerror(errno));
                next += n;
                left -= static_cast<std::size_t>(n);
            }
        });
        std::vector<std::uint8_t> buffer(block);
        std::size_t left = size;
        while (left > 0) {
            if (sameWaits) {
                pollfd ready{to, POLLIN, 0};
                ::poll(&ready, 1, 30000);
            }
            ssize_t n = ::read(to, buffer.data(), std::min(left, block));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) die(std::string("read: ") + std::strerror(errno));
            left -= static_cast<std::size_t>(n);
        }
        writer.join();
    });
}

// The block sizes the plain copy is tried with: the transfer's own and larger ones, which save
// system calls. The fastest is the reference, whichever it is.
constexpr std::size_t kRawBlocks[] = {kBlock, 4 * kBlock, 16 * kBlock};

struct BestCopy {
    double seconds = 1e300;
    std::size_t block = 0;
    void offer(double candidate, std::size_t candidateBlock) {
        if (candidate < seconds) {
            seconds = candidate;
            block = candidateBlock;
        }
    }
};

// What a user would use instead: ZMODEM, sz on one side of a pty pair and rz on the other.
double zmodem(const fs::path& file, const fs::path& receiveFolder, bool towardsSlave) {
    Pty pty;
    fs::remove(receiveFolder / file.filename());
    int senderEnd = towardsSlave ? pty.master : pty.slave;
    int receiverEnd = towardsSlave ? pty.slave : pty.master;
    auto spawn = [&](int end, const std::vector<std::string>& args, const fs::path& folder) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(end, 0);
            ::dup2(end, 1);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::close(pty.master);
            ::close(pty.slave);
            if (::chdir(folder.c_str()) != 0) std::_Exit(126);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            std::_Exit(127);
        }
        if (pid < 0) die("fork");
        return pid;
    };
    double seconds = secondsOf([&] {
        pid_t receiver = spawn(receiverEnd, {"rz", "-q", "-y", "-b"}, receiveFolder);
        pid_t sender = spawn(senderEnd, {"sz", "-q", "-b", file.string()}, file.parent_path());
        int status = 0;
        ::waitpid(sender, &status, 0);
        int receiverStatus = 0;
        ::waitpid(receiver, &receiverStatus, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !WIFEXITED(receiverStatus) ||
            WEXITSTATUS(receiverStatus) != 0)
            die("sz/rz failed (are they installed? the lrzsz package)");
    });
    std::error_code error;
    if (fs::file_size(receiveFolder / file.filename(), error) != fs::file_size(file))
        die("rz did not receive the whole file");
    fs::remove(receiveFolder / file.filename());
    return seconds;
}

// The phone's side of one transaction.
bool transaction(const std::string& mode, const std::string& device, const std::string& name,
                 const std::string& path) {
    AirHPhone phone;
    phone.setDevicePath(device);
    NullProgress progress;
    if (mode == "download") {
        AirHFile file;
        file.setFileName(name);
        file.setFileType(std::string("other"));
        std::vector<std::string> destinations{path};
        return phone.readFileFrom({file}, destinations, kPassword, progress);
    }
    if (mode == "upload") return phone.writeFileFrom({path}, kPassword, progress);
    if (mode == "list") {
        std::vector<AirHFile> files;
        bool done = phone.readDirectory(files, kPassword, progress);
        if (done && files.size() != static_cast<std::size_t>(std::atoi(name.c_str())))
            die("the listing has " + std::to_string(files.size()) + " entries, not " + name);
        return done;
    }
    die("unknown mode " + mode);
}

int runChild(int argc, char** argv) {
    if (argc != 6) die("--child MODE DEVICE NAME PATH");
    try {
        return transaction(argv[2], argv[3], argv[4], argv[5]) ? 0 : 2;
    } catch (const AirHPhoneException& failure) {
        std::fprintf(stderr, "airh-bench: %s %s\n", failure.what(), failure.detail().c_str());
        return 1;
    }
}

struct ChildRun {
    long peakKiB = 0;
};

ChildRun runAsChild(const std::vector<std::string>& prefix, const std::string& mode,
                    const std::string& device, const std::string& name, const std::string& path) {
    std::vector<std::string> args = prefix;
    for (const auto& a : {std::string("/proc/self/exe"), std::string("--child"), mode, device, name,
                          path})
        args.push_back(a);
    if (!prefix.empty()) args[prefix.size()] = fs::read_symlink("/proc/self/exe").string();
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        die(mode + " in a child process failed");
    return {usage.ru_maxrss};
}

// Instructions the phone's process executes in user space for one download, from callgrind.
std::uint64_t instructionsOfDownload(const std::string& device, const std::string& name,
                                     const fs::path& work) {
    fs::path out = work / "callgrind.out";
    fs::path destination = work / "local" / "cpu.bin";
    runAsChild({"valgrind", "--tool=callgrind", "--log-file=" + (work / "valgrind.log").string(),
                "--callgrind-out-file=" + out.string()},
               "download", device, name, destination.string());
    fs::remove(destination);
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
            return std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 10);
    }
    die("no instruction count in " + out.string());
}

// Latency is measured with every thread of the measurement on one CPU. A round trip through a pty
// otherwise takes 8 or 40 microseconds depending on whether the scheduler wakes the other side on
// the same CPU or across, which it decides afresh from run to run (1000 raw round trips measured
// 8.6 ms in one run and 90 ms in the next on this machine); on one CPU the program and its
// reference are timed alike. The threads that `work` starts inherit the CPU.
void onOneCpu(const std::function<void()>& work) {
    cpu_set_t before;
    if (::sched_getaffinity(0, sizeof before, &before) != 0) die("sched_getaffinity");
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &before)) continue;
        CPU_SET(cpu, &one);
        break;
    }
    if (::sched_setaffinity(0, sizeof one, &one) != 0) die("sched_setaffinity");
    work();
    ::sched_setaffinity(0, sizeof before, &before);
}

// The steps of a transaction that moves no data, each timed on its own many times against the
// emulated handset, with the whole transaction and a raw round trip of the same frame sizes as
// references. Printed as a table of medians and minima in microseconds.
struct Step {
    std::string name;
    std::vector<double> micros;
};

double microsOf(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct FixedCost {
    std::vector<Step> steps;  // open to close, in order
    Step whole;
    Step rawRoundTrip;
};

FixedCost fixedCost(const std::string& device, const std::string& emptyName,
                    const fs::path& destination, int repeats) {
    using namespace airh::wire;
    Step open{"open: open, lock and configure the line", {}};
    Step topScreen{"login: top-screen check (one round trip)", {}};
    Step password{"login: password (one round trip)", {}};
    Step logout{"logout frame", {}};
    Step close{"close: drain, restore the settings, close", {}};
    Step whole{"whole transaction: an empty file copied out", {}};
    Step raw{"reference: one raw round trip, 13 bytes out and 14 back", {}};
    for (int i = 0; i < repeats; ++i) {
        airh::PhoneLink link;
        link.setDevicePath(device);
        open.micros.push_back(microsOf([&] { link.open(); }));
        topScreen.micros.push_back(microsOf([&] {
            if (!link.checkTopScreen()) die("the emulated handset is not at its top screen");
        }));
        password.micros.push_back(microsOf([&] {
            std::uint8_t buffer[kBufferSize];
            link.sendCommand(kCommandPassword, kSubPassword, kPassword);
            link.receiveData(buffer, kBufferSize, true);
        }));
        logout.micros.push_back(microsOf([&] { link.logout(); }));
        close.micros.push_back(microsOf([&] { link.close(); }));
        whole.micros.push_back(microsOf([&] {
            if (!transaction("download", device, emptyName, destination.string()))
                die("download refused");
        }));
        fs::remove(destination);
    }
    {
        Pty pty;
        constexpr std::size_t kRequest = 13, kReply = 14;
        std::vector<std::uint8_t> request(kRequest, 'q'), reply(kReply, 'r');
        std::thread handsetSide([&] {
            std::uint8_t buffer[kBlock];
            for (int i = 0; i < repeats; ++i) {
                readAll(pty.master, kRequest, buffer, kBlock);
                writeAll(pty.master, reply.data(), reply.size(), kBlock);
            }
        });
        std::uint8_t buffer[kBlock];
        for (int i = 0; i < repeats; ++i) {
            raw.micros.push_back(microsOf([&] {
                writeAll(pty.slave, request.data(), request.size(), kBlock);
                readAll(pty.slave, kReply, buffer, kBlock);
            }));
        }
        handsetSide.join();
    }
    return {{open, topScreen, password, logout, close}, whole, raw};
}

struct Row {
    std::string measure;
    std::string value;
    std::string reference;
    std::string ratio;
    std::string target;
    bool met;
};

std::string format(const char* fmt, double value) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
}

std::string rate(std::size_t bytes, double seconds) {
    return format("%.1f MiB/s", static_cast<double>(bytes) / kMiB / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return runChild(argc, argv);
    bool quick = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = argv[++i];
        else die(std::string("unknown argument ") + argv[i]);
    }
    auto part = [&](const char* name) { return only.empty() || only == name; };
    const int listingRuns = quick ? 1 : 9;
    const int throughputRuns = quick ? 1 : 5;

    // Files live in memory where possible, so that the disk bounds nothing here.
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "airh-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) die("mkdtemp");
    const fs::path work = pattern;
    for (const char* folder : {"handset", "local", "listing", "zmodem"})
        fs::create_directories(work / folder);

    airh::emu::Options options;
    options.password = kPassword;
    options.storage = work / "handset";
    options.recordPayloadLimit = 64;  // the emulator's own record must not weigh on the figures
    airh::emu::HandsetEmulator handset(options);
    handset.start();
    const std::string device = handset.devicePath();

    std::vector<Row> rows;
    std::vector<std::size_t> sizes = {1 * kMiB, 64 * kMiB};

    for (std::size_t size : sizes) {
        const std::string name = "bench" + std::to_string(size / kMiB) + ".bin";
        writePattern(work / "handset" / name, size);
        writePattern(work / "local" / name, size);
    }
    writePattern(work / "handset" / "empty.bin", 0);

    for (std::size_t size : sizes) {
        if (!part("throughput")) break;
        const std::string label = std::to_string(size / kMiB) + " MiB";
        const std::string name = "bench" + std::to_string(size / kMiB) + ".bin";
        const std::string copy = (work / "local" / "copy.bin").string();

        // Interleaved, so that a busy moment of the machine weighs on every figure alike; the
        // best of the runs counts.
        double download = 1e300, upload = 1e300;
        double waitsDown = 1e300, waitsUp = 1e300, zDown = 1e300, zUp = 1e300;
        BestCopy bestDown, bestUp;
        for (int run = 0; run < throughputRuns; ++run) {
            download = std::min(download, secondsOf([&] {
                fs::remove(copy);
                if (!transaction("download", device, name, copy)) die("download refused");
            }));
            if (fs::file_size(copy) != size) die("the download is incomplete");
            fs::remove(copy);
            for (std::size_t block : kRawBlocks) bestDown.offer(rawCopy(size, true, block), block);
            waitsDown = std::min(waitsDown, rawCopy(size, true, kBlock, true));
            upload = std::min(upload, secondsOf([&] {
                if (!transaction("upload", device, name, (work / "local" / name).string()))
                    die("upload refused");
            }));
            for (std::size_t block : kRawBlocks) bestUp.offer(rawCopy(size, false, block), block);
            waitsUp = std::min(waitsUp, rawCopy(size, false, kBlock, true));
            zDown = std::min(zDown, zmodem(work / "local" / name, work / "zmodem", true));
            zUp = std::min(zUp, zmodem(work / "local" / name, work / "zmodem", false));
        }

        const double rawDown = bestDown.seconds, rawUp = bestUp.seconds;
        auto blocks = [](const BestCopy& best) {
            return " (" + std::to_string(best.block) + "-byte blocks)";
        };
        rows.push_back({"download " + label + " vs fastest raw pty copy", rate(size, download),
                        rate(size, rawDown) + blocks(bestDown), format("%.2f", rawDown / download),
                        ">= 0.90", rawDown / download >= 0.9});
        rows.push_back({"upload " + label + " vs fastest raw pty copy", rate(size, upload),
                        rate(size, rawUp) + blocks(bestUp), format("%.2f", rawUp / upload),
                        ">= 0.90", rawUp / upload >= 0.9});
        rows.push_back({"download " + label + " vs pty copy with the same waits",
                        rate(size, download), rate(size, waitsDown),
                        format("%.2f", waitsDown / download), "(what bounds it)", true});
        rows.push_back({"upload " + label + " vs pty copy with the same waits",
                        rate(size, upload), rate(size, waitsUp), format("%.2f", waitsUp / upload),
                        "(what bounds it)", true});
        rows.push_back({"download " + label + " vs ZMODEM", rate(size, download),
                        rate(size, zDown), format("%.2f", zDown / download), "> 1",
                        zDown / download > 1});
        rows.push_back({"upload " + label + " vs ZMODEM", rate(size, upload), rate(size, zUp),
                        format("%.2f", zUp / upload), "> 1", zUp / upload > 1});
    }

    // Memory: each transfer in a process of its own.
    if (part("memory")) {
        long peak[2][2] = {};
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::string name = "bench" + std::to_string(sizes[i] / kMiB) + ".bin";
            peak[0][i] = runAsChild({}, "download", device, name,
                                    (work / "local" / "copy.bin").string())
                             .peakKiB;
            fs::remove(work / "local" / "copy.bin");
            peak[1][i] =
                runAsChild({}, "upload", device, name, (work / "local" / name).string()).peakKiB;
        }
        const char* names[] = {"download", "upload"};
        for (int d = 0; d < 2; ++d) {
            long growth = peak[d][1] - peak[d][0];
            rows.push_back({std::string("peak RSS, ") + names[d] + " 64 MiB vs 1 MiB",
                            std::to_string(peak[d][1]) + " KiB",
                            std::to_string(peak[d][0]) + " KiB",
                            (growth >= 0 ? "+" : "") + std::to_string(growth) + " KiB",
                            "<= +1024 KiB", growth <= 1024});
        }
    }

    // Listing: 1000 entries against 1000 raw round trips of the same frame sizes.
    if (part("listing")) onOneCpu([&] {
        airh::emu::Options listOptions = options;
        listOptions.storage = work / "listing";
        for (int i = 0; i < kListingEntries; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "entry%04d.txt", i);
            std::ofstream(work / "listing" / name) << "x";
        }
        airh::emu::HandsetEmulator lister(listOptions);
        lister.start();
        // The entry frame as the handset sends it, and the acknowledgement.
        const std::size_t entryBytes = airh::wire::kHeaderSize +
                                       std::string("entry0000.txt\tother\t1\t2026/12/15/12/00").size();
        const std::size_t ackBytes = airh::wire::kHeaderSize + 1;
        // 1000 round trips on a fresh pty pair: the phone's side sends an acknowledgement and
        // receives an entry, the handset's side the other way round.
        auto roundTrips = [&](const std::function<void(int, const std::vector<std::uint8_t>&)>& send,
                              const std::function<void(int, std::size_t)>& receive) {
            Pty pty;
            std::vector<std::uint8_t> entry(entryBytes, 'e'), ack(ackBytes, 'a');
            return secondsOf([&] {
                std::thread handsetSide([&] {
                    for (int i = 0; i < kListingEntries; ++i) {
                        receive(pty.master, ackBytes);
                        send(pty.master, entry);
                    }
                });
                for (int i = 0; i < kListingEntries; ++i) {
                    send(pty.slave, ack);
                    receive(pty.slave, entryBytes);
                }
                handsetSide.join();
            });
        };
        auto sendWhole = [](int fd, const std::vector<std::uint8_t>& frame) {
            writeAll(fd, frame.data(), frame.size(), kBlock);
        };
        auto receiveWhole = [](int fd, std::size_t size) {
            std::uint8_t buffer[kBlock];
            readAll(fd, size, buffer, kBlock);
        };
        // The frame discipline both sides keep: a frame is read as its header and then the rest,
        // so that a reader never takes bytes of the next frame.
        auto receiveHeaderFirst = [](int fd, std::size_t size) {
            std::uint8_t buffer[kBlock];
            readAll(fd, airh::wire::kHeaderSize, buffer, kBlock);
            readAll(fd, size - airh::wire::kHeaderSize, buffer, kBlock);
        };
        // A round trip's time depends much on whether the two sides run on one CPU or wake each
        // other across two, which the scheduler decides afresh: many interleaved runs, the best
        // of each counting.
        double listing = 1e300, raw = 1e300, headerFirst = 1e300;
        for (int run = 0; run < listingRuns; ++run) {
            listing = std::min(listing, secondsOf([&] {
                if (!transaction("list", lister.devicePath(), std::to_string(kListingEntries), ""))
                    die("listing refused");
            }));
            raw = std::min(raw, roundTrips(sendWhole, receiveWhole));
            headerFirst = std::min(headerFirst, roundTrips(sendWhole, receiveHeaderFirst));
        }
        rows.push_back({"listing 1000 entries vs 1000 raw round trips",
                        format("%.1f ms", listing * 1000), format("%.1f ms", raw * 1000),
                        format("%.2f", listing / raw), "<= 1.20", listing / raw <= 1.2});
        rows.push_back({"listing 1000 entries vs 1000 round trips read header first",
                        format("%.1f ms", listing * 1000), format("%.1f ms", headerFirst * 1000),
                        format("%.2f", listing / headerFirst), "(what bounds it)", true});
        lister.stop();
    });

    // The fixed cost of a transaction, step by step.
    std::optional<FixedCost> fixed;
    if (part("fixed")) onOneCpu([&] {
        // A handset of its own, whose thread shares the CPU.
        airh::emu::HandsetEmulator pinned(options);
        pinned.start();
        fixed = fixedCost(pinned.devicePath(), "empty.bin", work / "local" / "empty.bin",
                          quick ? 50 : 500);
        pinned.stop();
    });

    // CPU: instructions per byte of a 16 MiB download, an empty download's cost taken off.
    if (part("cpu") && !quick) {
        if (std::system("valgrind --version >/dev/null 2>&1") == 0) {
            writePattern(work / "handset" / "cpu.bin", kCpuBytes);
            std::uint64_t full = instructionsOfDownload(device, "cpu.bin", work);
            std::uint64_t empty = instructionsOfDownload(device, "empty.bin", work);
            double perByte = static_cast<double>(full - std::min(full, empty)) / kCpuBytes;
            rows.push_back({"CPU, 16 MiB download (callgrind)",
                            format("%.2f instructions/byte", perByte),
                            std::to_string(empty) + " instructions for an empty file", "-",
                            "low: no per-byte work", perByte < 2.0});
        } else {
            std::fprintf(stderr, "airh-bench: valgrind is missing; no CPU figure\n");
        }
    }

    handset.stop();
    std::error_code ignored;
    fs::remove_all(work, ignored);

    std::printf("| measure | this program | reference | ratio | target | |\n");
    std::printf("|---|---|---|---|---|---|\n");
    bool allMet = true;
    for (const Row& row : rows) {
        std::printf("| %s | %s | %s | %s | %s | %s |\n", row.measure.c_str(), row.value.c_str(),
                    row.reference.c_str(), row.ratio.c_str(), row.target.c_str(),
                    row.met ? "met" : "MISSED");
        allMet = allMet && row.met;
    }

    if (!fixed) return 0;
    std::printf("\n### Where the fixed cost of a transaction goes\n\n");
    std::printf("Each step of a transaction that moves no data, timed on its own %zu times "
                "(microseconds).\n\n",
                fixed->whole.micros.size());
    std::printf("| step | median | minimum |\n|---|---|---|\n");
    auto printStep = [](const Step& step) {
        std::printf("| %s | %.1f | %.1f |\n", step.name.c_str(), median(step.micros),
                    *std::min_element(step.micros.begin(), step.micros.end()));
    };
    double stepsTotal = 0;
    for (const Step& step : fixed->steps) {
        printStep(step);
        stepsTotal += median(step.micros);
    }
    std::printf("| open to close (sum of the medians above) | %.1f | |\n", stepsTotal);
    printStep(fixed->whole);
    std::printf("| the rest of it: the download's own request and reply, the destination file "
                "made and dated | %.1f | |\n",
                median(fixed->whole.micros) - stepsTotal);
    printStep(fixed->rawRoundTrip);
    return 0;
}
