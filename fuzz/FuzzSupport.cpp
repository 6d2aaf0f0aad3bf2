/*
 * Plays a handset's side of the line from a prepared byte stream, within a single thread. load()
 * writes the bytes to the master and waits until the slave's queue holds them; configure() then
 * points a phone object at the slave, where it finds them all. loadAfterLogin() puts the login
 * answers in front and must have returned true before runAfterLogin() starts an operation. Trouble
 * with the terminal itself aborts, so that it is not taken for an ordinary failed read.
 */
#include "FuzzSupport.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "AirHPhone.h"
#include "PhoneLink.h"
#include "Sleeper.h"
#include "WireFormat.h"

namespace airh::fuzz {

namespace {

// Reads errno, so it must be called directly after the call that failed.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz harness: %s: %s\n", what, std::strerror(errno));
    std::abort();
}

std::vector<std::uint8_t> frame(std::uint16_t command, std::uint16_t subCommand,
                                const char* payload) {
    // The terminating zero is neither counted nor sent: a payload of 3 characters gives a frame of
    // kHeaderSize + 3 bytes.
    std::size_t length = std::strlen(payload);
    std::vector<std::uint8_t> bytes(wire::kHeaderSize + length);
    wire::writeHeader(bytes.data(), wire::kDirectionFromHandset, command, subCommand,
                      static_cast<std::uint32_t>(length));
    std::memcpy(bytes.data() + wire::kHeaderSize, payload, length);
    return bytes;
}

}  // namespace

ScriptedLine::ScriptedLine() {
    char name[256];
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) fail("openpty");
    slavePath_ = name;
    termios raw{};
    if (::tcgetattr(slave_, &raw) != 0) fail("tcgetattr");
    ::cfmakeraw(&raw);
    // Without raw mode the terminal would hold input back until a line end and could change or
    // swallow control bytes of the stream.
    if (::tcsetattr(slave_, TCSANOW, &raw) != 0) fail("tcsetattr");
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

ScriptedLine::~ScriptedLine() {
    ::close(master_);
    ::close(slave_);
}

void ScriptedLine::load(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxStream) std::abort();
    // What the phone object wrote last time, and what it left unread.
    ::tcflush(slave_, TCIOFLUSH);
    ::tcflush(master_, TCIOFLUSH);
    // The master is non-blocking, so this loop ends when nothing is left instead of waiting for
    // more.
    std::uint8_t sink[4096];
    while (::read(master_, sink, sizeof sink) > 0) {
    }

    std::size_t done = 0;
    while (done < size) {
        // A write may take only part: if 1500 of 4000 bytes go, the next one starts at byte 1500.
        ssize_t n = ::write(master_, data + done, size - done);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) fail("write to the pty master");
        done += static_cast<std::size_t>(n);
    }
    // The terminal moves the bytes to the slave's queue a moment after the write.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (true) {
        int queued = 0;
        if (::ioctl(slave_, FIONREAD, &queued) != 0) fail("FIONREAD");
        // An empty stream returns here at once, with nothing queued.
        if (static_cast<std::size_t>(queued) >= size) return;
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "fuzz harness: only %d of %zu bytes reached the slave\n", queued,
                         size);
            std::abort();
        }
        // Woken by the first arrival; the rest usually comes with it.
        pollfd arrival{slave_, POLLIN, 0};
        // Once a byte is queued, poll would return immediately, so from then on the loop only
        // yields the processor. The 100 ms limit lets the deadline be checked even when nothing
        // arrives.
        if (queued == 0) ::poll(&arrival, 1, 100);
        else ::sched_yield();
    }
}

void ScriptedLine::configure(AirHPhone& phone) const {
    phone.setDevicePath(slavePath_);
    phone.setSilenceLimit(std::chrono::milliseconds(0));
}

void ScriptedLine::configure(PhoneLink& link) const {
    link.setDevicePath(slavePath_);
    link.setSilenceLimit(std::chrono::milliseconds(0));
}

std::vector<std::uint8_t> loginReplies() {
    auto bytes = frame(wire::kCommandTopScreen, wire::kSubTopScreen, wire::kReplyOK);
    auto password = frame(wire::kCommandPassword, wire::kSubPassword, wire::kReplyOK);
    bytes.insert(bytes.end(), password.begin(), password.end());
    return bytes;
}

bool ScriptedLine::loadAfterLogin(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> login = loginReplies();
    // The comma gives the void call a value, so that a static can run it once, on the first call.
    static const bool sleepingDisabled = (disableSleeping(), true);
    (void)sleepingDisabled;
    // Subtracting from the limit avoids the overflow that size + login.size() could have. If the
    // login took 40 bytes, 3960 more would pass and 3961 would not.
    if (size > kMaxStream - login.size()) return false;
    std::vector<std::uint8_t> stream = login;
    stream.insert(stream.end(), data, data + size);
    load(stream.data(), stream.size());
    return true;
}

void disableSleeping() {
    setSleepFunction([](std::chrono::milliseconds) {});
}

bool runAfterLogin(const ScriptedLine& line,
                   const std::function<bool(AirHPhone&, ProgressProtocol&)>& operation) {
    AirHPhone phone;
    line.configure(phone);
    NullProgress progress;
    bool completed = false;
    // Only the library's own exception counts as a failed operation; any other leaves this
    // function. The descriptor check stands after the try block so that it covers completed and
    // failed operations alike.
    try {
        if (!operation(phone, progress)) std::abort();  // the login was given
        completed = true;
    } catch (const AirHPhoneException&) {
    }
    if (linkOf(phone).fileDescriptor() != -1) std::abort();  // the clean-up always closes the device
    return completed;
}

}  // namespace airh::fuzz
