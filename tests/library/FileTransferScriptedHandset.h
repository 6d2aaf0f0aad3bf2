#pragma once
// A handset played by the test on the master side of a real pseudo-terminal, for the file
// operations: it passes the login, records every request frame, and hands the others to the
// test's own handler. All its waits are bounded, so a phone that misbehaves fails the test instead
// of hanging it.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AirHPhone.h"
#include "TestSupport.h"
#include "WireFormat.h"

// Its own namespace: other test files have helpers of the same names.
namespace airh::test::files {

struct Request {
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> payload;
    std::uint16_t command() const { return wire::commandOf(header.data()); }
    std::uint16_t subCommand() const { return wire::subCommandOf(header.data()); }
    std::vector<std::uint8_t> bytes() const {
        auto all = header;
        all.insert(all.end(), payload.begin(), payload.end());
        return all;
    }
    std::string payloadText() const { return {payload.begin(), payload.end()}; }
};

class ScriptedHandset {
public:
    using Handler = std::function<void(const Request&, ScriptedHandset&)>;
    static constexpr std::chrono::seconds kDeadline{10};

    explicit ScriptedHandset(PtyPair& pty, std::string password = "1234")
        : pty_(pty), password_(std::move(password)) {}
    ~ScriptedHandset() { join(); }

    // Called for every request but the top-screen check, the password and the logout.
    Handler onRequest;
    // The positive answer to the top-screen check and the password.
    std::string okReply = "OK";
    // Called when a request's header has arrived, before its payload is read.
    std::function<void(const std::vector<std::uint8_t>& header)> onHeader;

    void start() {
        thread_ = std::thread([this] { serve(); });
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

    // Sends bytes to the phone, waiting at most the deadline for room on the line.
    void send(const std::vector<std::uint8_t>& data) {
        std::size_t done = 0;
        auto end = std::chrono::steady_clock::now() + kDeadline;
        while (done < data.size()) {
            pollfd p{pty_.master(), POLLOUT, 0};
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                ADD_FAILURE() << "the phone stopped reading; " << data.size() - done
                              << " bytes of the reply were never taken";
                return;
            }
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            ssize_t n = ::write(pty_.master(), data.data() + done,
                                std::min<std::size_t>(data.size() - done, 4096));
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    void send(std::uint16_t command, std::uint16_t subCommand, const std::string& payload) {
        send(handsetFrame(command, subCommand, payload));
    }

    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // The requests other than login and logout.
    std::vector<Request> operationRequests() const {
        std::vector<Request> result;
        for (const auto& r : requests())
            if (r.command() != wire::kCommandTopScreen && r.command() != wire::kCommandPassword &&
                r.command() != wire::kCommandLogout)
                result.push_back(r);
        return result;
    }
    bool loggedOut() const { return loggedOut_; }

private:
    void serve() {
        while (true) {
            auto header = pty_.receive(wire::kHeaderSize);
            if (header.size() != wire::kHeaderSize) return;
            if (onHeader) onHeader(header);
            Request request;
            request.header = header;
            std::uint32_t field = wire::readLittleEndian32(header.data() + wire::kLengthOffset);
            if (field > wire::kLengthFieldOverhead)
                request.payload = pty_.receive(field - wire::kLengthFieldOverhead);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            switch (request.command()) {
            case wire::kCommandTopScreen:
                send(wire::kCommandTopScreen, wire::kSubTopScreen, okReply);
                break;
            case wire::kCommandPassword:
                send(wire::kCommandPassword, wire::kSubPassword,
                     request.payloadText() == password_ ? okReply : "NG");
                break;
            case wire::kCommandLogout:
                loggedOut_ = true;
                return;
            default:
                if (onRequest) onRequest(request, *this);
            }
        }
    }

    PtyPair& pty_;
    std::string password_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::atomic<bool> loggedOut_{false};
};

// Bytes the handset sent that nobody has read: after a complete operation the line must be at a
// frame boundary, with nothing left behind.
inline int unreadBytesOnLine(const PtyPair& pty) {
    int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd == -1) {
        ADD_FAILURE() << "cannot reopen the terminal: " << std::strerror(errno);
        return -1;
    }
    int count = 0;
    ::ioctl(fd, FIONREAD, &count);
    ::close(fd);
    return count;
}

// A phone on the slave side, the scripted handset on the master side.
class PhoneSession {
public:
    PhoneSession() {
        phone.setDevicePath(pty.slavePath());
        phone.setSilenceLimit(std::chrono::seconds(5));
    }

    struct Outcome {
        bool result = false;
        std::optional<std::string> failure;
        std::string detail;
    };
    // Runs one operation against the handset and waits for the handset to see the logout.
    Outcome run(const std::function<bool()>& operation) {
        handset.start();
        Outcome outcome;
        try {
            outcome.result = operation();
        } catch (const AirHPhoneException& e) {
            outcome.failure = e.what();
            outcome.detail = e.detail();
        }
        handset.join();
        EXPECT_TRUE(handset.loggedOut()) << "the operation did not end with a logout";
        return outcome;
    }

    NoSleep noSleep;
    PtyPair pty;
    ScriptedHandset handset{pty};
    AirHPhone phone;
    RecordingProgress progress;
};

class PhoneOnPty : public ::testing::Test, public PhoneSession {};

}  // namespace airh::test::files
