// The airh-emulator program: what it prints, that a phone object can use the device it publishes,
// and that it cleans up when told to stop.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EmulatorFixture.h"
#include "EmulatorTestSupport.h"

// Runs the emulator as a child process and judges it from outside, by its printed text, its exit
// status and the device link it publishes. Program starts the child with this process's
// environment and joins its standard output and error in one pipe. readLines and waitForExit both
// collect text through readMore, which also reaps the child once the pipe closes. A test waits for
// the startup lines before using the link, then signals the child and waits for its exit.
extern char** environ;

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

namespace {

// The program as a child process whose standard output and error the test reads.
class Program {
public:
    explicit Program(std::vector<std::string> arguments) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // O_CLOEXEC closes both pipe ends in the child at exec, but the copies made by dup2 do not
        // inherit the flag and stay open. This process closes its own write end after the spawn,
        // since otherwise a read would never see the end of the output.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        arguments.insert(arguments.begin(), AIRH_EMULATOR_PROGRAM);
        // The pointers refer to the strings in arguments, so the program's path has to be inserted
        // first: a later insertion could move the strings. The list must end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number and may leave pid_ unspecified on failure, so pid_
        // is put back to -1, which the destructor leaves alone.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        output_ = out[0];
        EXPECT_NE(pid_, -1) << "cannot start " << argv[0];
    }
    ~Program() {
        // A child that has been reaped must not be signalled, because its process id may already
        // belong to another process. One still running is killed and waited for, so that no zombie
        // remains.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ != -1) ::close(output_);
    }

    // Reads output until it holds `count` lines or the program closes its output; bounded.
    std::string readLines(std::size_t count) {
        auto end = std::chrono::steady_clock::now() + kEventDeadline;
        // Lines are counted from the start of the output, not from the previous call. One deadline
        // covers the whole loop, and when it passes the caller gets the text so far.
        while (std::count(text_.begin(), text_.end(), '\n') < static_cast<long>(count)) {
            if (!readMore(end)) break;
        }
        return text_;
    }
    // Waits for the program to end (its output closes), then returns its exit status.
    int waitForExit() {
        auto end = std::chrono::steady_clock::now() + kEventDeadline;
        // Draining the pipe also keeps the child from blocking on a full one. readMore returns
        // false at the deadline as well as at the end of output, so exited_ decides which it was.
        while (readMore(end)) {
        }
        if (!exited_) {
            ADD_FAILURE() << "the program did not end";
            return -1;
        }
        // Death by a signal is reported as the shell does it: an unhandled SIGTERM gives 128 + 15
        // = 143, which cannot pass for a normal exit with 0.
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    // Call this before the child is reaped, since readMore then sets pid_ to -1.
    void signal(int number) { ::kill(pid_, number); }
    const std::string& output() const { return text_; }

private:
    bool readMore(std::chrono::steady_clock::time_point end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{output_, POLLIN, 0};
        // poll also wakes when the write end closes, and the read below then returns 0.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[1024];
        ssize_t n = ::read(output_, chunk, sizeof chunk);
        if (n <= 0) {
            // End of output: the program has exited (or is exiting); reap it within the deadline.
            while (!exited_ && std::chrono::steady_clock::now() < end) {
                // The output can close slightly before the child can be reaped, so this asks
                // without blocking and tries again until the deadline.
                if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                    exited_ = true;
                    pid_ = -1;
                    break;
                }
                // poll ignores a negative descriptor, which makes the call a plain pause of 5
                // milliseconds.
                pollfd none{-1, 0, 0};
                ::poll(&none, 1, 5);
            }
            return false;
        }
        text_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    std::string text_;
    bool exited_ = false;
    // Holds the raw waitpid status and means something only once exited_ is true.
    int status_ = 0;
};

TEST(EmulatorProgram, ServesOnThePrintedDeviceAndRemovesItsLinkWhenStopped) {
    NoSleep noSleep;
    TempDir dir;
    fs::create_directory(dir.path() / "storage");
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the program starts.
        std::ofstream(dir.path() / "storage" / "hello.txt") << "hi";
    }
    auto link = dir.path() / "cu.handset";
    Program program({"--storage", (dir.path() / "storage").string(), "--password", "42",
                     "--link", link.string()});
    std::string printed = program.readLines(2);
    EXPECT_NE(printed.find("airh-emulator: serving on /dev/pts/"), std::string::npos) << printed;
    EXPECT_NE(printed.find("password: 42\n"), std::string::npos) << printed;
    ASSERT_TRUE(fs::is_symlink(link));

    AirHPhone phone;
    phone.setDevicePath(link.string());
    phone.setSilenceLimit(kEventDeadline);
    std::vector<AirHFile> files;
    RecordingProgress progress;
    ASSERT_TRUE(phone.readDirectory(files, "42", progress));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].fileName(), "hello.txt");

    program.signal(SIGTERM);
    // Exit status 0 shows that the program handled SIGTERM and ended by itself.
    EXPECT_EQ(program.waitForExit(), 0) << program.output();
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST(EmulatorProgram, ALatencyBeyondThePhonesPatienceIsSilenceAndAStopEndsTheDelay) {
    TempDir dir;
    auto link = dir.path() / "cu.handset";
    // The handset's delay of 60 seconds is far longer than the 300 milliseconds the phone waits,
    // so the exchange below must fail.
    Program program({"--latency-ms", "60000", "--link", link.string()});
    program.readLines(2);
    ASSERT_TRUE(fs::is_symlink(link));

    PhoneLink phone;
    phone.setDevicePath(link.string());
    phone.setSilenceLimit(kSilenceLimit);
    phone.open();
    EXPECT_EQ(failureOf([&] {
                  exchange(phone, wire::kCommandTopScreen, wire::kSubTopScreen,
                           wire::kTopScreenParameter);
              }),
              "Couldn't read the serial port.");
    phone.close();
    // The handset is in the middle of its delay: stopped, it does not wait it out.
    program.signal(SIGTERM);
    // waitForExit gives up after 10 seconds, so success proves that the 60-second delay was cut
    // short.
    EXPECT_EQ(program.waitForExit(), 0) << program.output();
}

TEST(EmulatorProgram, RefusesBadOptionsWithAMessage) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // "5ms" shows that a leading number is not enough, and 60001 is one past the largest latency
    // accepted.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--storage"}, "--storage needs a value"},
        {{"--hang-up-after", "ten"}, "--hang-up-after needs a number"},
        {{"--bytes-per-second", "-5"}, "--bytes-per-second needs a number"},
        {{"--latency-ms", "5ms"}, "--latency-ms needs a number"},
        {{"--latency-ms", "60001"}, "--latency-ms needs a number up to 60000"},
        {{"--stall-after", "3"}, "--stall-after needs CMD:SUB"},
        {{"--storage", "/nonexistent/airh-storage"}, "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Program program(c.arguments);
        // Waiting comes first because it also gathers the output searched below.
        int status = program.waitForExit();
        EXPECT_NE(status, 0);
        EXPECT_NE(program.output().find(c.message), std::string::npos) << program.output();
    }
}

TEST(EmulatorProgram, HelpListsTheFaultOptions) {
    Program program({"--help"});
    EXPECT_EQ(program.waitForExit(), 0);
    for (const char* option : {"--storage", "--noise", "--split", "--top-screen-failures",
                               "--stall-after", "--hang-up-after", "--stop-reading-after",
                               "--bookmark-reply-code",
                               "--bytes-per-second", "--latency-ms"})
        EXPECT_NE(program.output().find(option), std::string::npos) << option;
}

}  // namespace
