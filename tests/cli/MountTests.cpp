// airh mount for real: the built program mounts the emulated handset through FUSE, and the
// ordinary tools (ls, stat, cmp, cp, rm) work on the folder it serves. Skipped, with the reason,
// where this machine cannot make a FUSE mount.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "CliTestSupport.h"
#include "FuseMount.h"

using namespace airh::test;
namespace fs = std::filesystem;
namespace wire = airh::wire;

namespace {

std::string pattern(std::size_t size, int seed) {
    std::string data(size, '\0');
    unsigned state = static_cast<unsigned>(seed);
    for (char& c : data) c = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
    return data;
}

// A program writing a file of the mount, forked from the test: it opens the file (made or cut),
// writes data, says so, and then waits to be killed, or closes the file and tells what the
// close gave. A signal it is sent while it closes (SIGUSR2) is caught, so that the close can
// report being interrupted. Only async-signal-safe calls run in the child.
class Writer {
public:
    enum class Then { WaitToBeKilled, Close };

    Writer(const std::string& path, const std::string& data, Then then) {
        int progress[2];
        if (::pipe2(progress, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(progress[0]);
            struct sigaction caught {};
            caught.sa_handler = [](int) {};
            ::sigaction(SIGUSR2, &caught, nullptr);  // no SA_RESTART: the close is interrupted
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(2);
            for (std::size_t done = 0; done < data.size();) {
                ssize_t count = ::write(fd, data.data() + done, data.size() - done);
                if (count <= 0) _exit(3);
                done += static_cast<std::size_t>(count);
            }
            int written = 0;
            if (::write(progress[1], &written, sizeof written) != sizeof written) _exit(4);
            if (then == Then::WaitToBeKilled) {
                while (true) ::pause();
            }
            int closed = ::close(fd) == 0 ? 0 : errno;
            if (::write(progress[1], &closed, sizeof closed) != sizeof closed) _exit(4);
            _exit(0);
        }
        ::close(progress[1]);
        progress_ = progress[0];
    }
    ~Writer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (progress_ >= 0) ::close(progress_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The next report: 0 once everything is written, then what the close gave (0 or an errno).
    // No value when the program ended without one, or on the deadline.
    std::optional<int> report(std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
        int value = 0;
        std::size_t got = 0;
        auto end = std::chrono::steady_clock::now() + deadline;
        while (got < sizeof value) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd readable{progress_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            ssize_t count = ::read(progress_, reinterpret_cast<char*>(&value) + got, sizeof value - got);
            if (count <= 0) return std::nullopt;
            got += static_cast<std::size_t>(count);
        }
        return value;
    }
    void signal(int number) { ::kill(pid_, number); }
    // True once the program has ended (its end of the pipe closed), within the deadline.
    bool endedWithin(std::chrono::milliseconds deadline) {
        while (report(deadline)) {
        }
        pollfd readable{progress_, POLLIN, 0};
        char byte;
        return ::poll(&readable, 1, 0) == 1 && ::read(progress_, &byte, 1) == 0;
    }

private:
    pid_t pid_ = -1;
    int progress_ = -1;
};

// The handset's device link of one test: a name of its own, since tests run side by side.
airh::emu::Options pluggedAtNewLink() {
    static std::atomic<int> count{0};
    airh::emu::Options options;
    options.linkPath = fs::temp_directory_path() / ("airh-mount-test-" + std::to_string(::getpid()) +
                                                    "-" + std::to_string(count++));
    return options;
}

class AirhMount : public AirhAgainstHandset {
protected:
    AirhMount() : AirhAgainstHandset(pluggedAtNewLink()) {}

    void SetUp() override {
        if (auto missing = airh::folder::fuseUnavailableReason(airh::folder::FuseEnvironment::system()))
            GTEST_SKIP() << "no FUSE mount can be made here: " << *missing;
        mountPoint = work.path() / "phone";
        fs::create_directory(mountPoint);
    }

    void TearDown() override {
        if (mounted()) run({"fusermount3", "-u", "-z", mountPoint});
        if (program) program->finish(std::chrono::seconds(20));
    }

    RunOptions options() const {
        RunOptions options;
        options.environment = {{"LC_ALL", "C.UTF-8"},
                               {"XDG_CACHE_HOME", (work.path() / "cache").string()}};
        return options;
    }

    // airh mount on a terminal, as a person starts it; returns once it says it has mounted.
    // device: where the mount finds the handset, by default the emulator's own device.
    void mount(std::vector<std::string> extra = {}, std::string device = {}) {
        if (device.empty()) device = handset.devicePath();
        std::vector<std::string> args = {"--device", device, "--password-stdin", "mount",
                                         mountPoint.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        program = std::make_unique<TerminalRun>(args, options());
        program->type(std::string(kHandsetPassword) + "\n");
        ASSERT_TRUE(program->waitFor("is mounted on " + mountPoint.string()))
            << program->transcript();
        ASSERT_TRUE(mounted());
    }

    bool mounted() const {
        std::ifstream table("/proc/self/mountinfo");
        std::string line;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string id, parent, device, root, point;
            fields >> id >> parent >> device >> root >> point;
            if (point == mountPoint.string()) return true;
        }
        return false;
    }

    // Waits for the mount table to lose the mount point; the kernel marks its file at each change.
    bool unmountedWithin(std::chrono::milliseconds deadline) const {
        int table = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        auto end = std::chrono::steady_clock::now() + deadline;
        bool gone = !mounted();
        while (!gone) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd changed{table, POLLPRI, 0};
            ::poll(&changed, 1, static_cast<int>(left.count()));
            char buffer[4096];
            ::lseek(table, 0, SEEK_SET);  // read to the end, or the mark stays
            while (::read(table, buffer, sizeof buffer) > 0) {
            }
            gone = !mounted();
        }
        ::close(table);
        return gone;
    }

    RunResult run(std::vector<std::string> argv) { return runProgram(argv, options()); }
    std::string inMount(const std::string& name) const { return (mountPoint / name).string(); }
    std::string inStorage(const std::string& name) const { return (handset.storage() / name).string(); }

    std::size_t listings() { return requestsFor(wire::kCommandCount, wire::kSubDirectoryCount); }
    std::size_t uploads() { return requestsFor(wire::kCommandTransfer, wire::kSubFileWrite); }

    // The folder's names as `ls` gives them; a listing read through the mount is answered only
    // after the handset has stored every upload before it.
    std::vector<std::string> ls() {
        RunResult listed = run({"ls", "-1", mountPoint});
        EXPECT_EQ(listed.exitStatus, 0) << listed.err;
        std::vector<std::string> names;
        std::istringstream lines(listed.out);
        for (std::string name; std::getline(lines, name);) names.push_back(name);
        return names;
    }

    void hangUpAfter(std::uint64_t bytes) {
        airh::emu::Faults faults;
        faults.hangUpAfterBytesSent = handset.emulator().bytesSent() + bytes;
        handset.emulator().setFaults(faults);
    }

    fs::path mountPoint;
    std::unique_ptr<TerminalRun> program;
};

TEST_F(AirhMount, LsShowsTheHandsetsNamesSizesAndDatesAndLooksCostNoTransaction) {
    handset.putFile("memo.txt", "hello world\n", localTime(2006, 1, 31, 18, 45));
    handset.putFile("写真.jpg", pattern(20480, 1), localTime(2010, 12, 1, 9, 5));
    mount();

    RunResult listed = run({"ls", "-ln", "--time-style=+%Y-%m-%d.%H:%M", mountPoint});
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    std::string owner = std::to_string(::getuid()) + " " + std::to_string(::getgid());
    EXPECT_NE(listed.out.find("-rw-r--r-- 1 " + owner + "    12 2006-01-31.18:45 memo.txt\n"),
              std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("-rw-r--r-- 1 " + owner + " 20480 2010-12-01.09:05 写真.jpg\n"),
              std::string::npos) << listed.out;

    // A file manager looks at every file again and again.
    std::size_t before = listings();
    std::vector<std::string> looks = {"stat", "-c", "%s"};
    for (int i = 0; i < 50; ++i) {
        looks.push_back(inMount("memo.txt"));
        looks.push_back(inMount("写真.jpg"));
    }
    RunResult looked = run(looks);
    ASSERT_EQ(looked.exitStatus, 0) << looked.err;
    EXPECT_EQ(looked.out.substr(0, 9), "12\n20480\n");
    EXPECT_EQ(listings(), before);
}

TEST_F(AirhMount, EveryFileReadsBackAsTheHandsetHoldsIt) {
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},           {"one.txt", "x"},
        {"block.bin", pattern(4096, 2)}, {"block+1.bin", pattern(4097, 3)},
        {"large.bin", pattern(300000, 4)}, {"日本語の名前.txt", "本文"},
    };
    for (const auto& [name, contents] : files) handset.putFile(name, contents);
    mount();
    for (const auto& [name, contents] : files) {
        SCOPED_TRACE(name);
        RunResult compared = run({"cmp", inMount(name), inStorage(name)});
        EXPECT_EQ(compared.exitStatus, 0) << compared.out << compared.err;
    }
}

TEST_F(AirhMount, CpCopiesFilesInAndReplacesThem) {
    handset.putFile("memo.txt", "an old and longer text");
    std::string small = handset.makeLocalFile("新しい.txt", "新しいファイル").string();
    std::string large = handset.makeLocalFile("big.bin", pattern(1 << 20, 5)).string();
    std::string replacement = handset.makeLocalFile("memo.txt", "new").string();
    mount();

    RunResult copied = run({"cp", small, large, mountPoint});
    ASSERT_EQ(copied.exitStatus, 0) << copied.err;
    RunResult replaced = run({"cp", replacement, inMount("memo.txt")});
    ASSERT_EQ(replaced.exitStatus, 0) << replaced.err;

    EXPECT_EQ(ls(), (std::vector<std::string>{"big.bin", "memo.txt", "新しい.txt"}));
    // Each file is sent once, whole: the replaced one is never sent cut to nothing first.
    EXPECT_EQ(uploads(), 3u);
    for (std::string name : {"新しい.txt", "big.bin", "memo.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run({"cmp", inStorage(name), (handset.scratch() / name).string()}).exitStatus, 0);
        EXPECT_EQ(run({"cmp", inMount(name), (handset.scratch() / name).string()}).exitStatus, 0);
    }
    // One line per transfer on standard error.
    EXPECT_TRUE(program->waitFor("airh: big.bin: copied in, 1048576 bytes"));
}

TEST_F(AirhMount, GioCopiesInAndReplacesAsFileManagersDo) {
    // GIO writes a new file in place, and replaces one through a temporary renamed over it.
    handset.putFile("memo.txt", "an old and longer text");
    std::string added = handset.makeLocalFile("photo.jpg", pattern(10000, 7)).string();
    std::string replacement = handset.makeLocalFile("memo.txt", "new").string();
    mount();
    RunResult copied = run({"gio", "copy", added, mountPoint});
    EXPECT_EQ(copied.exitStatus, 0) << copied.err;
    RunResult replaced = run({"gio", "copy", replacement, inMount("memo.txt")});
    EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;

    EXPECT_EQ(ls(), (std::vector<std::string>{"memo.txt", "photo.jpg"}));
    EXPECT_EQ(entriesOf(handset.storage()), (std::vector<std::string>{"memo.txt", "photo.jpg"}));
    EXPECT_EQ(uploads(), 2u);
    EXPECT_EQ(run({"cmp", inStorage("photo.jpg"), added}).exitStatus, 0);
    EXPECT_EQ(EmulatorFixture::readFile(inStorage("memo.txt")), "new");
}

TEST_F(AirhMount, RmIsRefusedAndTheFileStays) {
    handset.putFile("memo.txt", "kept");
    mount();
    RunResult removed = run({"rm", "-f", inMount("memo.txt")});
    EXPECT_NE(removed.exitStatus, 0);
    EXPECT_NE(removed.err.find("Operation not permitted"), std::string::npos) << removed.err;
    EXPECT_EQ(ls(), std::vector<std::string>{"memo.txt"});
    EXPECT_EQ(EmulatorFixture::readFile(inStorage("memo.txt")), "kept");
}

TEST_F(AirhMount, ReadOnlyRefusesWritesAndStillReads) {
    handset.putFile("memo.txt", "kept");
    std::string local = handset.makeLocalFile("new.txt", "new").string();
    mount({"--read-only"});
    EXPECT_NE(program->transcript().find("(read-only)"), std::string::npos);
    RunResult copied = run({"cp", local, mountPoint});
    EXPECT_NE(copied.exitStatus, 0);
    EXPECT_NE(copied.err.find("Read-only file system"), std::string::npos) << copied.err;
    EXPECT_EQ(run({"cmp", inMount("memo.txt"), inStorage("memo.txt")}).exitStatus, 0);
    EXPECT_EQ(uploads(), 0u);
}

TEST_F(AirhMount, AHandsetUnpluggedMidCopyFailsThatCallWithEIOAndTheMountGoesOn) {
    handset.putFile("long.bin", pattern(256 * 1024, 6));
    std::string local = handset.makeLocalFile("new.txt", "new").string();
    mount();

    hangUpAfter(50000);
    RunResult broken = run({"cmp", inMount("long.bin"), inStorage("long.bin")});
    EXPECT_NE(broken.exitStatus, 0);
    EXPECT_NE(broken.err.find("Input/output error"), std::string::npos) << broken.err;
    handset.replug();
    RunResult compared = run({"cmp", inMount("long.bin"), inStorage("long.bin")});
    EXPECT_EQ(compared.exitStatus, 0) << compared.out << compared.err;

    // Unplugged when a copy in begins: it fails, and the file is not there.
    hangUpAfter(1);
    RunResult refused = run({"cp", local, mountPoint});
    EXPECT_NE(refused.exitStatus, 0);
    EXPECT_NE(refused.err.find("Input/output error"), std::string::npos) << refused.err;
    EXPECT_TRUE(program->waitFor("new.txt: not opened for writing: "));
    handset.replug();
    RunResult copied = run({"cp", local, mountPoint});
    EXPECT_EQ(copied.exitStatus, 0) << copied.err;
    EXPECT_EQ(ls(), (std::vector<std::string>{"long.bin", "new.txt"}));
    EXPECT_EQ(EmulatorFixture::readFile(inStorage("new.txt")), "new");
}

TEST_F(AirhMount, AWedgedHandsetFailsTheCallAfterTheSilenceLimitAndTheMountGoesOn) {
    handset.putFile("long.bin", pattern(64 * 1024, 8));
    std::string local = handset.makeLocalFile("big.bin", pattern(1 << 20, 9)).string();
    mount({"--silence-limit", "1"});
    // The calls must end on the limit given, long before the phone's own of 30 seconds.
    RunOptions limited = options();
    limited.deadline = std::chrono::seconds(20);

    // Silent after the request for the file.
    airh::emu::Faults faults;
    faults.stallAfterRequest = {wire::kCommandTransfer, wire::kSubFileRead};
    handset.emulator().setFaults(faults);
    RunResult silent = runProgram({"cmp", inMount("long.bin"), inStorage("long.bin")}, limited);
    EXPECT_NE(silent.err.find("Input/output error"), std::string::npos) << silent.err;
    EXPECT_TRUE(program->waitFor(std::string("long.bin: couldn't copy out: ") +
                                 airh::msg::kCannotReadPort));

    // Taking nothing more in the middle of an upload.
    faults = {};
    faults.stopReadingAfterBytesReceived = handset.emulator().bytesReceived() + 100000;
    handset.emulator().setFaults(faults);
    RunResult stuck = runProgram({"cp", local, mountPoint}, limited);
    EXPECT_NE(stuck.err.find("Input/output error"), std::string::npos) << stuck.err;
    EXPECT_TRUE(program->waitFor(std::string("big.bin: couldn't copy in: ") +
                                 airh::msg::kCannotWritePort));

    handset.emulator().setFaults({});
    EXPECT_EQ(run({"cmp", inMount("long.bin"), inStorage("long.bin")}).exitStatus, 0);
    EXPECT_EQ(run({"cp", local, mountPoint}).exitStatus, 0);
    ls();
    EXPECT_EQ(run({"cmp", inStorage("big.bin"), local}).exitStatus, 0);
}

TEST_F(AirhMount, EveryWayOfWritingAFileFailsWhenTheHandsetIsGoneAndWorksWhenItIsBack) {
    handset.putFile("memo.txt", "old memo");
    std::string empty = handset.makeLocalFile("zero.txt", "").string();
    // Unplugged, the handset's device is gone (rather than hung up, whose pseudo-terminal number
    // another program may be given meanwhile).
    fs::path plug = work.path() / "plug";
    fs::create_symlink(handset.devicePath(), plug);
    mount({}, plug.string());
    // The shell looks at no close of a redirection, touch and cp at theirs: all of them see a
    // handset that is not there when they open the file.
    std::vector<std::pair<std::string, std::string>> ways = {
        {"touch " + inMount("empty.txt"), ""},
        {"cp " + empty + " " + inMount("zero.txt"), ""},
        {": > " + inMount("memo.txt"), ""},
        {"echo hello > " + inMount("new2.txt"), "hello\n"},
    };
    fs::remove(plug);
    for (const auto& [command, contents] : ways) {
        SCOPED_TRACE(command);
        RunResult failed = run({"bash", "-c", command});
        EXPECT_NE(failed.exitStatus, 0);
        EXPECT_NE(failed.err.find("Input/output error"), std::string::npos) << failed.err;
    }
    EXPECT_EQ(EmulatorFixture::readFile(inStorage("memo.txt")), "old memo");
    EXPECT_EQ(entriesOf(handset.storage()), std::vector<std::string>{"memo.txt"});

    fs::create_symlink(handset.devicePath(), plug);
    for (const auto& [command, contents] : ways) {
        SCOPED_TRACE(command);
        RunResult done = run({"bash", "-c", command});
        EXPECT_EQ(done.exitStatus, 0) << done.err;
    }
    // Each is sent by the close that ends its writing, before that close returns.
    EXPECT_EQ(entriesOf(handset.storage()),
              (std::vector<std::string>{"empty.txt", "memo.txt", "new2.txt", "zero.txt"}));
    for (const auto& [command, contents] : ways) {
        std::string name = command.substr(command.rfind('/') + 1);
        EXPECT_EQ(EmulatorFixture::readFile(inStorage(name)), contents) << name;
    }
    EXPECT_EQ(uploads(), 4u);
}

TEST_F(AirhMount, AnUploadTheListingDoesNotShowWholeFailsTheCloseThatSentIt) {
    std::string empty = handset.makeLocalFile("zero.txt", "").string();
    std::string data = handset.makeLocalFile("data.txt", pattern(5000, 11)).string();
    // Something the handset cannot replace stands under each name: nothing is stored.
    std::vector<std::string> commands = {
        "touch " + inMount("touched.txt"),
        "cp " + empty + " " + inMount("copied.txt"),
        "cat " + data + " > " + inMount("written.txt"),
    };
    for (const char* name : {"touched.txt", "copied.txt", "written.txt"})
        fs::create_directory(handset.storage() / name);
    mount();
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        RunResult failed = run({"bash", "-c", command});
        EXPECT_NE(failed.exitStatus, 0);
        EXPECT_NE(failed.err.find("Input/output error"), std::string::npos) << failed.err;
    }
    for (const char* name : {"touched.txt", "copied.txt", "written.txt"}) {
        EXPECT_TRUE(program->waitFor(std::string(name) + ": " + airh::msg::kNotStoredWhole));
        EXPECT_EQ(program->transcript().find(std::string(name) + ": copied in"), std::string::npos);
    }
}

TEST_F(AirhMount, AFileWhoseWriterIsKilledIsNotSent) {
    handset.putFile("memo.txt", "old memo");
    mount();
    std::string part = pattern(100 * 1024, 12);
    struct Case {
        const char* name;
        int signal;
    } cases[] = {{"dd.bin", SIGKILL}, {"memo.txt", SIGTERM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer writer(inMount(c.name), part, Writer::Then::WaitToBeKilled);
        ASSERT_EQ(writer.report(), 0);
        writer.signal(c.signal);
        EXPECT_TRUE(writer.endedWithin(std::chrono::seconds(20)));
        // The log names the signal when the close of the dying program reached the mount; the
        // kernel may also drop that close of a killed program, and the release then says it.
        EXPECT_TRUE(program->waitFor(std::string(c.name) + ": not copied in"));
    }
    EXPECT_EQ(uploads(), 0u);
    EXPECT_EQ(EmulatorFixture::readFile(inStorage("memo.txt")), "old memo");
    EXPECT_EQ(entriesOf(handset.storage()), std::vector<std::string>{"memo.txt"});
}

TEST_F(AirhMount, ASignalEndsACloseThatWaitsForAnUploadAndTheUploadStops) {
    std::string data = pattern(1 << 20, 13);
    // A silence limit far beyond the test's deadlines: only the interrupt can end the waits.
    mount({"--silence-limit", "300"});
    airh::emu::Faults held;
    held.holdFileRequests = true;
    handset.emulator().setFaults(held);
    struct Case {
        const char* what;
        const char* name;
        int signal;
    } cases[] = {
        {"a caught signal: the close fails with EINTR", "caught.bin", SIGUSR2},
        {"SIGKILL: the program ends", "killed.bin", SIGKILL},
    };
    std::size_t requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Writer writer(inMount(c.name), data, Writer::Then::Close);
        ASSERT_EQ(writer.report(), 0);
        // The close is sending: the upload stands still at its request.
        ASSERT_TRUE(handset.emulator().waitForHeldFileRequests(++requests, std::chrono::seconds(20)));
        writer.signal(c.signal);
        if (c.signal == SIGKILL) {
            EXPECT_TRUE(writer.endedWithin(std::chrono::seconds(20)));
        } else {
            EXPECT_EQ(writer.report(), EINTR);
        }
        // The upload goes on only to complete its request with zero bytes.
        handset.emulator().releaseFileRequest();
        EXPECT_TRUE(program->waitFor(std::string(c.name) + ": " + airh::msg::kUploadStopped));
    }
    handset.emulator().setFaults({});
    // The handset is usable, and holds the files incomplete.
    EXPECT_EQ(ls(), (std::vector<std::string>{"caught.bin", "killed.bin"}));
    for (const char* name : {"caught.bin", "killed.bin"}) {
        std::string stored = EmulatorFixture::readFile(inStorage(name));
        EXPECT_EQ(stored.size(), data.size()) << name;
        EXPECT_EQ(stored.back(), '\0') << name;
    }
}

TEST_F(AirhMount, CtrlCDuringAnUploadStopsItAndUnmounts) {
    std::string data = pattern(1 << 20, 14);
    mount({"--silence-limit", "300"});
    airh::emu::Faults held;
    held.holdFileRequests = true;
    handset.emulator().setFaults(held);
    Writer writer(inMount("big.bin"), data, Writer::Then::Close);
    ASSERT_EQ(writer.report(), 0);
    ASSERT_TRUE(handset.emulator().waitForHeldFileRequests(1, std::chrono::seconds(20)));
    program->type("\x03");
    handset.emulator().setFaults({});
    RunResult ended = program->finish(std::chrono::seconds(30));
    EXPECT_EQ(ended.exitStatus, 0) << ended.out;
    EXPECT_NE(ended.out.find(std::string("big.bin: ") + airh::msg::kUploadStopped), std::string::npos)
        << ended.out;
    EXPECT_TRUE(unmountedWithin(std::chrono::seconds(20)));
    program.reset();
    EXPECT_NE(writer.report(), 0);  // the close did not succeed

    // The handset was left usable, holding the file incomplete.
    RunResult listed = airh({"list"});
    EXPECT_EQ(listed.exitStatus, 0) << listed.err;
    std::string stored = EmulatorFixture::readFile(inStorage("big.bin"));
    EXPECT_EQ(stored.size(), data.size());
    EXPECT_NE(stored, data);
}

TEST_F(AirhMount, CtrlCOrFusermountEndsTheProgramAndTheMount) {
    struct Way {
        const char* what;
        std::function<void()> end;
        int status;
    } ways[] = {
        {"Ctrl-C on its terminal", [&] { program->type("\x03"); }, 0},
        {"fusermount3 -u", [&] { EXPECT_EQ(run({"fusermount3", "-u", mountPoint}).exitStatus, 0); },
         0},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        mount();
        way.end();
        RunResult ended = program->finish();
        EXPECT_EQ(ended.exitStatus, way.status) << ended.out;
        EXPECT_TRUE(unmountedWithin(std::chrono::seconds(20)));
        program.reset();
    }
    // Nothing of the runs is left in the cache.
    EXPECT_TRUE(fs::is_empty(work.path() / "cache" / "airh"));
}

TEST_F(AirhMount, PasswordHandsetAndFolderAreCheckedBeforeMounting) {
    std::string file = handset.makeLocalFile("file", "").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string password;
        int status;
        std::string message;
    } cases[] = {
        {"a refused password", {"--device", handset.devicePath()}, "9999", 3, "refused the password"},
        {"no handset", {"--device", (work.path() / "nothing").string()}, kHandsetPassword, 1,
         "The AIR-EDGE PHONE wasn't connected."},
        {"a file to mount on", {"--device", handset.devicePath()}, kHandsetPassword, 1, ": not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--password-stdin", "mount",
                                 c.message == ": not a folder" ? file : mountPoint.string()});
        RunOptions runOptions = options();
        runOptions.input = c.password + "\n";
        RunResult result = runAirh(args, runOptions);
        EXPECT_EQ(result.exitStatus, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(mounted());
    }
}

}  // namespace
