#pragma once
// Frame-level helpers for driving the emulated handset with the phone's own link.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PhoneLink.h"
#include "WireFormat.h"

namespace airh::test {

inline constexpr auto kEventDeadline = std::chrono::seconds(10);
// Long enough for any reply of a handset that answers, short enough for a test of one that does
// not.
inline constexpr auto kSilenceLimit = std::chrono::milliseconds(300);

// A reply as the phone object reads it whole.
struct Reply {
    std::int32_t length = 0;
    std::vector<std::uint8_t> bytes;  // the stored part of the frame
    std::string payload() const {
        return bytes.size() > wire::kHeaderSize
                   ? std::string(bytes.begin() + wire::kHeaderSize, bytes.end())
                   : std::string();
    }
};

inline Reply receive(PhoneLink& link, std::int32_t maxLength = wire::kBufferSize) {
    std::array<std::uint8_t, wire::kBufferSize> buffer{};
    Reply reply;
    reply.length = link.receiveData(buffer.data(), maxLength, true);
    auto stored = static_cast<std::size_t>(std::min(reply.length, maxLength));
    reply.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(stored));
    return reply;
}

inline Reply exchange(PhoneLink& link, std::uint16_t command, std::uint16_t subCommand,
                      const std::string& parameter = "") {
    link.sendCommand(command, subCommand, parameter.data(),
                     static_cast<std::int32_t>(parameter.size()));
    return receive(link);
}

inline void acknowledge(PhoneLink& link) {
    link.sendCommand(wire::kCommandAcknowledge, wire::kSubAcknowledge, wire::kAcknowledgeParameter);
}

// Opens the link and logs in with the emulator's default password.
inline void openAndLogIn(PhoneLink& link) {
    link.open();
    ASSERT_TRUE(link.loginWithPassword("1234"));
}

// Exactly count bytes from the line by raw reads.
inline std::string readRaw(PhoneLink& link, std::size_t count) {
    std::string data;
    std::array<char, wire::kBlockSize> block;
    while (data.size() < count) {
        auto want = static_cast<std::int32_t>(std::min(block.size(), count - data.size()));
        auto n = link.receiveRawData(block.data(), want);
        data.append(block.data(), static_cast<std::size_t>(n));
    }
    return data;
}

inline std::string frameText(std::uint16_t command, std::uint16_t subCommand,
                             const std::string& payload) {
    std::string frame(wire::kHeaderSize, '\0');
    wire::writeHeader(reinterpret_cast<std::uint8_t*>(frame.data()), wire::kDirectionFromHandset,
                      command, subCommand, static_cast<std::uint32_t>(payload.size()));
    return frame + payload;
}

inline std::string text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

}  // namespace airh::test
