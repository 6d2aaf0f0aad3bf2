#include "AirhRunner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace airh::test {

namespace {

// A keyring the tests never reach: a bus address with nothing behind it, so that a lookup fails
// at once instead of touching the user's own keyring.
constexpr char kNoSessionBus[] = "unix:path=/nonexistent/airh-test-bus";

// The variables a program's language is chosen from.
bool isLocaleVariable(const std::string& name) {
    return name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0;
}

std::vector<std::string> environmentFor(const RunOptions& options) {
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::size_t equals = entry.find('=');
        if (equals == std::string::npos) continue;
        std::string name = entry.substr(0, equals);
        // The tester's own language never reaches the program: it speaks English unless the test
        // gives it a locale of its own.
        if (!isLocaleVariable(name)) variables[name] = entry.substr(equals + 1);
    }
    variables["DBUS_SESSION_BUS_ADDRESS"] = kNoSessionBus;
    if (std::none_of(options.environment.begin(), options.environment.end(),
                     [](const auto& variable) { return isLocaleVariable(variable.first); })) {
        variables["LC_ALL"] = "C";
    }
    for (const auto& [name, value] : options.environment) variables[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

int remainingMs(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// In the child before exec: descriptors 0 to 2, plus fd as descriptor 3 without close-on-exec
// (it closes when the program ends). Everything else the test process holds, such as the
// emulator's side of its terminal, must not stay open in the program.
void keepOnlyStandardStreamsAnd(int fd) {
    if (fd == 3) ::fcntl(fd, F_SETFD, 0);
    else ::dup2(fd, 3);
    ::close_range(4, ~0U, 0);
}

// In the child: a new session without a controlling terminal, so /dev/tty cannot be opened, as
// under cron or a service manager. The program itself runs one process further down, as a shell's
// command would, so that it is no session leader: a session leader that opens a terminal (the
// handset's device) without O_NOCTTY would make it its controlling terminal and be sent SIGHUP
// when the handset hangs up. This process passes the program's end on as its own.
[[noreturn]] void runWithoutTerminal(std::vector<char*>& argp, std::vector<char*>& envp) {
    ::setsid();
    pid_t program = ::fork();
    if (program == 0) {
        ::execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    ::close(0);
    ::close(1);
    ::close(2);
    int status = 0;
    while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

// The program of that name on the PATH, as a shell would find it; the name itself when none is.
std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return name;
}

RunResult statusOf(int status) {
    RunResult result;
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// Waits for the child with a deadline: its exit is seen on a pipe that only it holds open.
RunResult reap(int pid, int exitedFd, std::chrono::steady_clock::time_point deadline) {
    pollfd p{exitedFd, POLLIN, 0};
    while (true) {
        int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            ADD_FAILURE() << "the program did not end before the deadline; killed";
            ::kill(-pid, SIGKILL);  // the program's whole session (its group has pid as id)
            ::kill(pid, SIGKILL);
        }
        break;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return statusOf(status);
}

// A program may end before it has read all its input (a refusal that comes before the password
// is read). The write into its closed pipe then raises SIGPIPE, even a write that got part of its
// bytes in before the program ended, and fails with EPIPE if it got none in. The signal is blocked
// and taken here, so that it never ends the test process itself.
ssize_t writeToProgram(int fd, const char* data, std::size_t size) {
    sigset_t pipeSignal, previous;
    ::sigemptyset(&pipeSignal);
    ::sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t n = ::write(fd, data, size);
    const int writeError = errno;
    const timespec none{};
    while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = writeError;
    return n;
}

}  // namespace

std::string airhPath() { return AIRH_CLI_PATH; }

RunResult runAirh(const std::vector<std::string>& args, const RunOptions& options) {
    std::vector<std::string> argv = {airhPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, options);
}

RunResult runProgram(const std::vector<std::string>& programArgv, const RunOptions& options) {
    int in[2], out[2], err[2], exited[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC) ||
        ::pipe2(exited, O_CLOEXEC)) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    std::vector<std::string> argv = programArgv;
    if (argv[0].find('/') == std::string::npos) argv[0] = onPath(argv[0]);
    std::vector<std::string> env = environmentFor(options);
    auto argp = pointers(argv);
    auto envp = pointers(env);

    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        keepOnlyStandardStreamsAnd(exited[1]);
        if (options.workingDirectory && ::chdir(options.workingDirectory->c_str()) != 0) _exit(126);
        runWithoutTerminal(argp, envp);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::close(exited[1]);

    auto deadline = std::chrono::steady_clock::now() + options.deadline;
    RunResult collected;
    std::size_t written = 0;
    int inFd = in[1];
    if (options.input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        std::vector<pollfd> fds;
        if (outOpen) fds.push_back({out[0], POLLIN, 0});
        if (errOpen) fds.push_back({err[0], POLLIN, 0});
        if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
        int ready = ::poll(fds.data(), fds.size(), remainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            ADD_FAILURE() << "the program did not end before the deadline; killed";
            ::kill(-pid, SIGKILL);
            break;
        }
        for (const pollfd& p : fds) {
            if (!p.revents) continue;
            if (p.fd == inFd) {
                ssize_t n = writeToProgram(inFd, options.input.data() + written,
                                           options.input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                if (n < 0 || written == options.input.size()) {
                    ::close(inFd);
                    inFd = -1;
                }
                continue;
            }
            char buffer[4096];
            ssize_t n = ::read(p.fd, buffer, sizeof buffer);
            if (n <= 0) {
                (p.fd == out[0] ? outOpen : errOpen) = false;
                continue;
            }
            (p.fd == out[0] ? collected.out : collected.err).append(buffer, static_cast<std::size_t>(n));
        }
    }
    if (inFd >= 0) ::close(inFd);
    ::close(out[0]);
    ::close(err[0]);
    RunResult result = reap(pid, exited[0], deadline);
    ::close(exited[0]);
    result.out = std::move(collected.out);
    result.err = std::move(collected.err);
    return result;
}

// ---------------------------------------------------------------------------------------------

TerminalRun::TerminalRun(const std::vector<std::string>& args, const RunOptions& options) {
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 24;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return;
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    int exited[2];
    if (::pipe2(exited, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    std::vector<std::string> argv = {airhPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = environmentFor(options);
    auto argp = pointers(argv);
    auto envp = pointers(env);

    pid_ = ::fork();
    if (pid_ == 0) {
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        ::dup2(slave_, 0);
        ::dup2(slave_, 1);
        ::dup2(slave_, 2);
        keepOnlyStandardStreamsAnd(exited[1]);
        if (options.workingDirectory && ::chdir(options.workingDirectory->c_str()) != 0) _exit(126);
        ::execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    ::close(exited[1]);
    exited_ = exited[0];
}

TerminalRun::~TerminalRun() {
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    if (exited_ >= 0) ::close(exited_);
}

bool TerminalRun::pump(std::chrono::steady_clock::time_point deadline) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {exited_, POLLIN, 0}};
    int ready = ::poll(fds, 2, remainingMs(deadline));
    if (ready <= 0) return true;
    if (fds[0].revents & POLLIN) {
        char buffer[4096];
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) transcript_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    if (fds[1].revents) {
        // The program has ended; take what is still in the terminal's buffer.
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(master_, buffer, sizeof buffer)) > 0) {
            transcript_.append(buffer, static_cast<std::size_t>(n));
        }
        return false;
    }
    return true;
}

bool TerminalRun::waitFor(const std::string& text, std::chrono::milliseconds deadline,
                          int occurrences) {
    auto count = [&] {
        int found = 0;
        for (std::size_t at = transcript_.find(text); at != std::string::npos;
             at = transcript_.find(text, at + text.size())) {
            ++found;
        }
        return found;
    };
    auto end = std::chrono::steady_clock::now() + deadline;
    while (count() < occurrences) {
        if (std::chrono::steady_clock::now() >= end) return false;
        if (!pump(end)) return count() >= occurrences;
    }
    return true;
}

void TerminalRun::type(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(master_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ADD_FAILURE() << "cannot type on the terminal: " << std::strerror(errno);
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

RunResult TerminalRun::finish(std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end && pump(end)) {
    }
    RunResult result = reap(pid_, exited_, end);
    ended_ = true;
    result.out = transcript_;
    return result;
}

unsigned TerminalRun::localFlags() const {
    termios settings{};
    ::tcgetattr(slave_, &settings);
    return settings.c_lflag;
}

}  // namespace airh::test
