// Reading a line, or a password without echo, from the controlling terminal.
#include "TerminalPrompt.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace airh::cli {

namespace {

// The settings to put back if a signal ends the process while echo is off. Only the handler
// reads them, and only while echoOff is set.
int gTerminalFd = -1;
termios gSavedSettings{};
volatile std::sig_atomic_t gEchoOff = 0;

constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restoreTerminalAndDie(int signalNumber) {
    if (gEchoOff) {
        ::tcsetattr(gTerminalFd, TCSANOW, &gSavedSettings);
        // The user's Enter was never echoed; end the prompt's line so the shell starts clean.
        (void)!::write(gTerminalFd, "\n", 1);
        gEchoOff = 0;
    }
    // Die of the same signal, so that the shell sees what happened.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Echo off for the lifetime of the object, with the signal handlers above in place.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (::tcgetattr(fd, &saved_) != 0) return;
        gTerminalFd = fd;
        gSavedSettings = saved_;
        struct sigaction action{};
        action.sa_handler = restoreTerminalAndDie;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
            ::sigaction(kRestoringSignals[i], &action, &previous_[i]);
        }
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
        quiet.c_lflag |= ECHONL;  // the Enter still moves to the next line
        gEchoOff = 1;
        active_ = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
        if (!active_) restoreHandlers();
    }

    ~EchoOff() {
        if (!active_) return;
        while (::tcsetattr(fd_, TCSADRAIN, &saved_) != 0 && errno == EINTR) {
        }
        restoreHandlers();
    }

    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    void restoreHandlers() {
        gEchoOff = 0;
        for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
            ::sigaction(kRestoringSignals[i], &previous_[i], nullptr);
        }
    }

    int fd_;
    termios saved_{};
    struct sigaction previous_[std::size(kRestoringSignals)]{};
    bool active_ = false;
};

}  // namespace

std::unique_ptr<TerminalPrompt> TerminalPrompt::open() {
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::unique_ptr<TerminalPrompt>(new TerminalPrompt(fd));
}

TerminalPrompt::~TerminalPrompt() { ::close(fd_); }

void TerminalPrompt::write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void TerminalPrompt::say(const std::string& text) { write(text + "\n"); }

std::optional<std::string> TerminalPrompt::readLineFromTerminal() {
    std::string line;
    while (true) {
        char c;
        ssize_t n = ::read(fd_, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (line.empty()) return std::nullopt;
            return line;
        }
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::optional<std::string> TerminalPrompt::readSecret(const std::string& prompt) {
    // Echo goes off before the prompt shows, so nothing typed in answer to it is ever echoed.
    EchoOff quiet(fd_);
    write(prompt);
    return readLineFromTerminal();
}

std::optional<std::string> TerminalPrompt::readLine(const std::string& prompt) {
    write(prompt);
    return readLineFromTerminal();
}

}  // namespace airh::cli
