#pragma once
// Bookmark payloads written by hand, entry by entry, independently of the library's builder, and a
// scripted handset that answers the phone over a real pseudo-terminal.
#include <algorithm>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"
#include "WireFormat.h"

namespace airh::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One field entry: 1E, field number, attribute, 4-byte little-endian length, data.
inline Bytes entry(std::uint8_t field, const std::string& data, std::uint8_t attribute = 0x02) {
    auto n = static_cast<std::uint32_t>(data.size());
    Bytes out(7 + data.size());
    out[0] = 0x1E;
    out[1] = field;
    out[2] = attribute;
    for (int i = 0; i < 4; ++i) out[3 + i] = std::uint8_t(n >> (8 * i));
    std::copy(data.begin(), data.end(), out.begin() + 7);
    return out;
}
// An entry whose length bytes are given as they stand.
inline Bytes rawEntry(std::uint8_t field, std::uint8_t attribute, const Bytes& length,
                      const std::string& data) {
    Bytes out{0x1E, field, attribute};
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
inline Bytes payloadOf(std::initializer_list<Bytes> entries) {
    Bytes out{0x1C};
    for (const auto& e : entries) out = out + e;
    return out;
}
inline Bytes fullPayload(const std::string& name, const std::string& location,
                         const std::string& number, const std::string& folder) {
    return payloadOf({entry(1, name), entry(2, location), entry(3, number), entry(4, folder)});
}
inline Bytes bookmarkFrame(const Bytes& payload, std::uint16_t command = 0x03,
                           std::uint16_t subCommand = 0x0802) {
    return handsetFrame(command, subCommand, std::string(payload.begin(), payload.end()));
}

// One frame that the phone sent.
struct Request {
    Bytes bytes;  // the whole frame
    std::uint16_t command() const { return wire::commandOf(bytes.data()); }
    std::uint16_t subCommand() const { return wire::subCommandOf(bytes.data()); }
    Bytes payload() const { return Bytes(bytes.begin() + wire::kHeaderSize, bytes.end()); }
};

// Plays the handset on the master side of a pty: collects the phone's frames and answers each
// with what respond() gives. Runs on its own thread from construction to stop().
class ScriptedHandset {
public:
    using Responder = std::function<Bytes(const Request&)>;

    ScriptedHandset(PtyPair& pty, Responder respond) : pty_(pty), respond_(std::move(respond)) {
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedHandset() { stop(); }

    // Ends serving once the line has gone quiet; every frame the phone sent before is collected.
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        Bytes pending;
        while (true) {
            pollfd p{pty_.master(), POLLIN, 0};
            int ready = ::poll(&p, 1, 20);
            if (ready <= 0 || !(p.revents & POLLIN)) {
                if (stopping_) break;
                continue;
            }
            std::uint8_t chunk[4096];
            ssize_t n = ::read(pty_.master(), chunk, sizeof chunk);
            if (n <= 0) break;
            pending.insert(pending.end(), chunk, chunk + n);
            while (pending.size() >= wire::kHeaderSize) {
                if (pending[0] != wire::kMagic || pending[1] != wire::kDirectionToHandset) {
                    ADD_FAILURE() << "the phone sent a byte outside a frame";
                    pending.erase(pending.begin());
                    continue;
                }
                std::size_t total = wire::readLittleEndian32(pending.data() + 4) + 8;
                if (pending.size() < total) break;
                Request request{Bytes(pending.begin(), pending.begin() + total)};
                pending.erase(pending.begin(), pending.begin() + total);
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request);
                }
                Bytes reply = respond_(request);
                if (!reply.empty()) pty_.send(reply);
            }
        }
        if (!pending.empty()) ADD_FAILURE() << "the phone left an incomplete frame";
    }

    PtyPair& pty_;
    Responder respond_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// Bytes the phone left unread on its side of the line (answers it should have taken).
inline std::size_t unreadBytes(const std::string& slavePath) {
    int fd = ::open(slavePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd == -1) return 0;
    std::size_t total = 0;
    std::uint8_t chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) total += static_cast<std::size_t>(n);
    ::close(fd);
    return total;
}

}  // namespace airh::test
