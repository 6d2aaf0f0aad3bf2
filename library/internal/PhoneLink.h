#pragma once
// The phone's link to the handset: the serial device, raw input and output, command frames, login
// and logout. Internal to the library: AirHPhone's operations run on it, and only the library
// itself, its tests, the fuzzers and the benchmarks speak to the handset at this level.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <termios.h>

#include "AirHPhone.h"

namespace airh {

class PendingWrite;

// Between two attempts to open a missing device node, and between two top-screen checks.
inline constexpr std::chrono::milliseconds kRetryInterval{250};
inline constexpr int kOpenAttempts = 9;

class PhoneLink {
public:
    PhoneLink() = default;
    ~PhoneLink();  // closes the connection if it is open
    PhoneLink(const PhoneLink&) = delete;
    PhoneLink& operator=(const PhoneLink&) = delete;

    // Connection settings (default: the handset's device path and silence limit).
    void setDevicePath(std::string path) { devicePath_ = std::move(path); }
    const std::string& devicePath() const { return devicePath_; }
    void setSilenceLimit(std::chrono::milliseconds limit) { silenceLimit_ = limit; }
    std::chrono::milliseconds silenceLimit() const { return silenceLimit_; }
    // Where the length of the line's output queue is read from: by default the terminal's own
    // count (TIOCOUTQ). A pseudo-terminal always counts 0, so tests script it here.
    void setOutputQueueProbe(std::function<std::optional<int>()> probe) {
        outputQueueProbe_ = std::move(probe);
    }

    // State.
    int fileDescriptor() const { return fileDescriptor_; }
    const termios& originalTTYAttrs() const { return originalTTYAttrs_; }
    bool loggedin() const { return loggedin_; }

    // The terminal settings open() gives the line, made from those it found there: raw 8-bit
    // bytes, RTS/CTS flow control, reads that wait for at least one byte; the speeds unchanged.
    static termios lineSettings(const termios& found);

    // Serial connection.
    void open();
    // Logs out if logged in, lets the queued output leave (discarding it when the line takes
    // nothing for the silence limit), restores the settings and closes. Never raises.
    void close();
    // Writes all length bytes, continuing short writes for as long as the line takes bytes.
    // Raises "Couldn't write the serial port." on a write error, or when the line takes no byte
    // for the silence limit; after that every later write of the connection raises at once.
    std::int32_t sendRawData(const void* data, std::int32_t length);
    // Waits until every byte written so far has left the computer, for as long as the output
    // queue keeps shrinking. Raises "Couldn't write the serial port." when it stops shrinking for
    // the silence limit (or its length cannot be told); what is queued is then discarded at close.
    void waitUntilSent();
    // Reads at most maxLength bytes once some have arrived; raises after the silence limit.
    std::int32_t receiveRawData(void* buffer, std::int32_t maxLength);

    // Command frames. The header and the parameter go out in one write, the parameter straight
    // from the caller's memory; without a parameter only the header is written, and its length
    // field still announces `length` bytes, which the caller then sends with sendRawData.
    void sendCommand(std::int32_t command, std::int32_t subCommand, const void* parameter,
                     std::int32_t length);
    void sendCommand(std::int32_t command, std::int32_t subCommand, const char* parameter);
    // Finds the next frame from the handset in the byte stream and returns its total length.
    // buffer holds at least max(maxLength, 14) bytes.
    std::int32_t receiveData(std::uint8_t* buffer, std::int32_t maxLength, bool hasAdditionallyData);

    // Login and logout.
    // One top-screen check, the first step of the login: true when the handset answers "OK". From
    // then on the connection counts as logged in, so close() sends the logout frame.
    bool checkTopScreen();
    bool loginWithPassword(const std::string& password);
    void logout();

private:
    // Waits until the line is ready for events, or has hung up or failed (which the next read or
    // write reports). False when the deadline passes first.
    bool waitForLine(short events, std::chrono::steady_clock::time_point deadline) const;
    // Writes every pending byte, continuing short writes for as long as the line takes bytes
    // (the rules of sendRawData).
    void writeAll(PendingWrite& bytes);
    // The bytes still waiting in the line's output queue.
    std::optional<int> queuedOutput() const;

    int fileDescriptor_ = -1;
    termios originalTTYAttrs_{};
    bool loggedin_ = false;
    // The line took no byte of a write for the whole silence limit: the connection writes no
    // more, and close() discards what is queued instead of waiting for it a second time.
    bool outputStalled_ = false;

    std::string devicePath_ = kDefaultDevicePath;
    std::chrono::milliseconds silenceLimit_ = kDefaultSilenceLimit;
    std::function<std::optional<int>()> outputQueueProbe_;
};

// The link a phone object's operations run on, for the tests, fuzzers and benchmarks that speak to
// the handset frame by frame on the same connection as the operations.
PhoneLink& linkOf(AirHPhone& phone);

}  // namespace airh
