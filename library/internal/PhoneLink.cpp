// The link to the handset: the serial device, raw input and output, command frames, login and
// logout.
#include "PhoneLink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "OutputDrain.h"
#include "PendingWrite.h"
#include "ShiftJISCodec.h"
#include "Sleeper.h"
#include "WireFormat.h"

namespace airh {

using namespace airh::wire;
using Kind = AirHPhoneException::Kind;

PhoneLink::~PhoneLink() { close(); }

// ---------------------------------------------------------------------------------------------
// Serial connection

termios PhoneLink::lineSettings(const termios& found) {
    termios options = found;
    options.c_iflag = IGNBRK | IGNPAR;
    options.c_oflag = 0;
    options.c_cflag = CS8 | CREAD | HUPCL | CLOCAL | CRTSCTS;
    options.c_lflag = 0;
    std::memset(options.c_cc, 0, sizeof options.c_cc);
    options.c_cc[VMIN] = 1;
    options.c_cc[VTIME] = 0;
    // The speeds stay as found: on Linux they live in c_cflag's CBAUD bits (and the separate
    // speed fields), so copy them back over the new control modes.
    options.c_cflag |= found.c_cflag & (CBAUD | CBAUDEX | CIBAUD);
    return options;
}

void PhoneLink::open() {
    for (int attempt = 1;; ++attempt) {
        // O_NOCTTY: the handset's line must never become the program's controlling terminal,
        // or unplugging the handset would end the program with SIGHUP.
        fileDescriptor_ = ::open(devicePath_.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
        if (fileDescriptor_ != -1) break;
        if (errno != ENOENT) throw AirHPhoneException(Kind::CannotOpenPort);
        if (attempt == kOpenAttempts) throw AirHPhoneException(Kind::NotConnected);
        sleepFor(kRetryInterval);
    }

    // Exclusive use: TIOCEXCL keeps other programs from opening the device, and the advisory lock
    // also holds against programs running as root, which TIOCEXCL lets through.
    if (::flock(fileDescriptor_, LOCK_EX | LOCK_NB) == -1) {
        ::close(fileDescriptor_);
        fileDescriptor_ = -1;
        throw AirHPhoneException(Kind::CannotOpenPort);
    }

    // O_NONBLOCK is the one status flag kept: every read and write waits in poll() with the
    // silence limit, never inside the call, so a line that stops never holds the program.
    bool configured = ::ioctl(fileDescriptor_, TIOCEXCL) != -1 &&
                      ::fcntl(fileDescriptor_, F_SETFL, O_NONBLOCK) != -1 &&
                      ::tcgetattr(fileDescriptor_, &originalTTYAttrs_) != -1;
    if (configured) {
        termios options = lineSettings(originalTTYAttrs_);
        configured = ::tcsetattr(fileDescriptor_, TCSANOW, &options) != -1;
    }
    if (!configured) {
        ::close(fileDescriptor_);
        fileDescriptor_ = -1;
        throw AirHPhoneException(Kind::CannotSetOptions);
    }
    loggedin_ = false;
    outputStalled_ = false;
}

void PhoneLink::close() {
    if (fileDescriptor_ == -1) return;
    try {
        logout();
    } catch (const AirHPhoneException&) {
        // The device is closed whatever happens to the logout frame; a handset that missed it
        // ends its side of the session when the line drops.
        loggedin_ = false;
    }
    // Closing a terminal whose output is still queued waits for it to leave, so output that the
    // line does not take is discarded first.
    if (outputStalled_ || !drainOutput([this] { return queuedOutput(); }, silenceLimit_))
        ::tcflush(fileDescriptor_, TCOFLUSH);
    ::tcsetattr(fileDescriptor_, TCSANOW, &originalTTYAttrs_);
    // Give up the exclusive claim explicitly: when another descriptor keeps the terminal alive
    // (a pty emulator, a modem manager), the claim would otherwise outlive this connection.
    ::ioctl(fileDescriptor_, TIOCNXCL);
    ::close(fileDescriptor_);
    fileDescriptor_ = -1;
    outputStalled_ = false;
}

bool PhoneLink::waitForLine(short events, std::chrono::steady_clock::time_point deadline) const {
    pollfd descriptor{fileDescriptor_, events, 0};
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) left = std::chrono::milliseconds(0);
        int ready = ::poll(&descriptor, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

void PhoneLink::waitUntilSent() {
    if (outputStalled_) throw AirHPhoneException(Kind::CannotWritePort);
    if (drainOutput([this] { return queuedOutput(); }, silenceLimit_)) return;
    // What is still queued will not leave: close() discards it instead of waiting again.
    outputStalled_ = true;
    throw AirHPhoneException(Kind::CannotWritePort);
}

std::optional<int> PhoneLink::queuedOutput() const {
    if (outputQueueProbe_) return outputQueueProbe_();
    int queued = 0;
    if (::ioctl(fileDescriptor_, TIOCOUTQ, &queued) == -1) return std::nullopt;
    return queued;
}

std::int32_t PhoneLink::sendRawData(const void* data, std::int32_t length) {
    PendingWrite bytes;
    if (length > 0) bytes.add(data, static_cast<std::size_t>(length));
    writeAll(bytes);
    return std::max(length, 0);
}

void PhoneLink::writeAll(PendingWrite& bytes) {
    // A line that took nothing for a whole limit is not waited on again: the rest of the
    // transaction (zero bytes completing a frame, the logout) fails at once.
    if (outputStalled_) throw AirHPhoneException(Kind::CannotWritePort);
    // The limit is on silence: it starts again whenever the line takes bytes, and while it waits
    // for room, whenever the output queue shrinks.
    auto waitForRoom = [&] {
        auto roomWithin = [this](std::chrono::milliseconds wait) {
            return waitForLine(POLLOUT, std::chrono::steady_clock::now() + wait);
        };
        if (airh::waitForRoom(roomWithin, [this] { return queuedOutput(); }, silenceLimit_))
            return;
        outputStalled_ = true;
        throw AirHPhoneException(Kind::CannotWritePort);
    };
    while (!bytes.done()) {
        ssize_t n = ::writev(fileDescriptor_, bytes.pieces(), bytes.pieceCount());
        if (n > 0) {
            bytes.advance(static_cast<std::size_t>(n));
            // A short write only means the terminal's buffer is full: the rest follows once
            // there is room again, without a write that would find none first.
            if (!bytes.done()) waitForRoom();
        } else if (n == -1 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitForRoom();
        } else if (!(n == -1 && errno == EINTR)) {
            throw AirHPhoneException(Kind::CannotWritePort);
        }
    }
}

std::int32_t PhoneLink::receiveRawData(void* buffer, std::int32_t maxLength) {
    auto deadline = std::chrono::steady_clock::now() + silenceLimit_;
    while (true) {
        // The read comes first: bytes already waiting (the rest of a frame, the next block of a
        // file) are taken without a wait.
        ssize_t count = ::read(fileDescriptor_, buffer, static_cast<std::size_t>(maxLength));
        if (count > 0 || (count == 0 && maxLength == 0)) return static_cast<std::int32_t>(count);
        if (count == -1 && errno == EINTR) continue;
        if (count == -1 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Nothing yet. Readable also means hung up or failed, which the next read reports.
            if (!waitForLine(POLLIN, deadline)) throw AirHPhoneException(Kind::CannotReadPort);
            continue;
        }
        // A read of no bytes means the device went away; anything else is an error.
        throw AirHPhoneException(Kind::CannotReadPort);
    }
}

// ---------------------------------------------------------------------------------------------
// Command frames

void PhoneLink::sendCommand(std::int32_t command, std::int32_t subCommand, const void* parameter,
                            std::int32_t length) {
    std::uint8_t header[kHeaderSize];
    writeHeader(header, kDirectionToHandset, static_cast<std::uint16_t>(command),
                static_cast<std::uint16_t>(subCommand), static_cast<std::uint32_t>(length));
    // Header and parameter leave in one write, each from where it lies: a frame is one piece on
    // the line, and the parameter is never copied next to the header.
    PendingWrite frame;
    frame.add(header, kHeaderSize);
    if (parameter && length > 0) frame.add(parameter, static_cast<std::size_t>(length));
    writeAll(frame);
}

void PhoneLink::sendCommand(std::int32_t command, std::int32_t subCommand, const char* parameter) {
    sendCommand(command, subCommand, parameter, static_cast<std::int32_t>(std::strlen(parameter)));
}

std::int32_t PhoneLink::receiveData(std::uint8_t* buffer, std::int32_t maxLength,
                                    bool hasAdditionallyData) {
    buffer[kPayloadOffset] = kPresetPayload0;
    buffer[kPayloadOffset + 1] = kPresetPayload1;

    // Find the magic pair and complete a 12-byte header, never reading beyond it.
    std::int32_t inHand = 0;
    while (inHand < static_cast<std::int32_t>(kHeaderSize)) {
        inHand += receiveRawData(buffer + inHand, static_cast<std::int32_t>(kHeaderSize) - inHand);
        std::int32_t start = 0;
        while (start < inHand - 1 &&
               !(buffer[start] == kMagic && buffer[start + 1] == kDirectionFromHandset))
            ++start;
        // Without a pair, keep the last byte: it may be the first half of one.
        if (start > 0) {
            std::memmove(buffer, buffer + start, static_cast<std::size_t>(inHand - start));
            inHand -= start;
        }
    }

    std::uint32_t lengthField = readLittleEndian32(buffer + kLengthOffset);
    // Header-only callers get the total length as the wire gives it (wrapping like the handset's
    // own 32-bit arithmetic for absurd lengths); they read the payload themselves.
    auto totalLength = static_cast<std::int32_t>(lengthField + kLengthFieldPrefix);
    if (!hasAdditionallyData) return totalLength;

    if (lengthField < kLengthFieldOverhead || lengthField >= kLengthFieldLimit)
        throw AirHPhoneException(Kind::IllegalLength);

    std::int32_t limit = std::min(totalLength, maxLength);
    while (inHand < limit) inHand += receiveRawData(buffer + inHand, limit - inHand);
    return totalLength;
}

// ---------------------------------------------------------------------------------------------
// Login and logout

namespace {
bool answersOK(const std::uint8_t* buffer) {
    return buffer[kPayloadOffset] == kReplyOK[0] && buffer[kPayloadOffset + 1] == kReplyOK[1];
}
}  // namespace

bool PhoneLink::checkTopScreen() {
    std::uint8_t buffer[kBufferSize];
    sendCommand(kCommandTopScreen, kSubTopScreen, kTopScreenParameter);
    receiveData(buffer, kBufferSize, true);
    if (!answersOK(buffer)) return false;
    // From here on close() sends the logout frame, whatever follows.
    loggedin_ = true;
    return true;
}

bool PhoneLink::loginWithPassword(const std::string& password) {
    for (int failed = 0; !checkTopScreen();) {
        if (++failed == kTopScreenAttempts) throw AirHPhoneException(Kind::NotTopScreen);
        sleepFor(kRetryInterval);
    }

    std::uint8_t buffer[kBufferSize];
    auto passwordData = ShiftJISCodec::encode(password);
    if (!passwordData) return false;
    if (passwordData->size() < kPasswordMinBytes || passwordData->size() > kPasswordMaxBytes)
        return false;
    // The parameter is the text up to its first zero byte, as the handset reads it.
    std::memcpy(buffer, passwordData->data(), passwordData->size());
    buffer[passwordData->size()] = 0;
    sendCommand(kCommandPassword, kSubPassword, reinterpret_cast<const char*>(buffer));
    receiveData(buffer, kBufferSize, true);
    return answersOK(buffer);
}

void PhoneLink::logout() {
    if (!loggedin_) return;
    sendCommand(kCommandLogout, kSubLogout, "");
    loggedin_ = false;
}

}  // namespace airh
