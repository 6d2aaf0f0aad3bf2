#pragma once
// Every constant of the handset's command protocol, in one place.
//
// A command frame is a 12-byte header followed by a payload:
//   [0] magic 0xE1  [1] direction  [2..3] command, big-endian
//   [4..7] length field, little-endian: 4 + payload bytes (it counts everything after it)
//   [8] 0x00  [9] sub-command high byte  [10] 0x00  [11] sub-command low byte
//   [12...] payload

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "BookmarkLimits.h"

namespace airh::wire {

inline constexpr std::uint8_t kMagic = 0xE1;
inline constexpr std::uint8_t kDirectionToHandset = 0x01;
inline constexpr std::uint8_t kDirectionFromHandset = 0x02;

inline constexpr std::size_t kHeaderSize = 12;
// Header offsets.
inline constexpr std::size_t kMagicOffset = 0;
inline constexpr std::size_t kDirectionOffset = 1;
inline constexpr std::size_t kCommandHighOffset = 2;
inline constexpr std::size_t kCommandLowOffset = 3;
inline constexpr std::size_t kLengthOffset = 4;
inline constexpr std::size_t kSubCommandHighOffset = 9;
inline constexpr std::size_t kSubCommandLowOffset = 11;
inline constexpr std::size_t kPayloadOffset = kHeaderSize;

// The length field counts the four sub-command bytes as well as the payload.
inline constexpr std::uint32_t kLengthFieldOverhead = 4;
// Total frame length = length field + the 8 bytes in front of and including it.
inline constexpr std::uint32_t kLengthFieldPrefix = 8;
// A length field at or above this gives a total length beyond the signed 32-bit range.
inline constexpr std::uint32_t kLengthFieldLimit = 0x7FFFFFF8;

// Every receive buffer and every block of file data.
inline constexpr std::size_t kBufferSize = 4096;
inline constexpr std::size_t kBlockSize = 4096;
// maxLength of the receivers that end the stored frame with a zero byte of their own.
inline constexpr std::size_t kEntryMaxLength = kBufferSize - 1;
// receiveData() presets buffer[12] and [13] to these, so a reply without payload never reads as "OK".
inline constexpr std::uint8_t kPresetPayload0 = 0xFF;
inline constexpr std::uint8_t kPresetPayload1 = 0x00;
inline constexpr std::size_t kMinimumReceiveBuffer = 14;

// Commands.
inline constexpr std::uint16_t kCommandTopScreen = 0x00;
inline constexpr std::uint16_t kCommandPassword = 0x01;
inline constexpr std::uint16_t kCommandCount = 0x02;
inline constexpr std::uint16_t kCommandTransfer = 0x03;
inline constexpr std::uint16_t kCommandAcknowledge = 0x10;
inline constexpr std::uint16_t kCommandLogout = 0xFF;

// Sub-commands.
inline constexpr std::uint16_t kSubTopScreen = 0x0101;
inline constexpr std::uint16_t kSubLogout = 0x0102;
inline constexpr std::uint16_t kSubPassword = 0x0201;
inline constexpr std::uint16_t kSubDirectoryCount = 0x0601;
inline constexpr std::uint16_t kSubFileRead = 0x0602;
inline constexpr std::uint16_t kSubFileWrite = 0x0603;
inline constexpr std::uint16_t kSubDirectoryEntries = 0x0607;
inline constexpr std::uint16_t kSubBookmarkCount = 0x0801;
inline constexpr std::uint16_t kSubBookmarkEntries = 0x0802;
inline constexpr std::uint16_t kSubBookmarkWrite = 0x0803;
inline constexpr std::uint16_t kSubBookmarkPrepare = 0x0804;
inline constexpr std::uint16_t kSubBookmarkAppendStart = 0x0805;
inline constexpr std::uint16_t kSubBookmarkAppendEnd = 0x0806;
inline constexpr std::uint16_t kSubAcknowledge = 0x0910;

// Text parameters and replies.
inline constexpr char kTopScreenParameter[] = "1";
inline constexpr char kAcknowledgeParameter[] = "0";
inline constexpr char kBookmarkPrepareParameter[] = "13";
inline constexpr char kReplyOK[] = "OK";          // first two payload bytes of a positive answer
inline constexpr char kBookmarkSuccessCode = '0';  // first payload byte of a stored bookmark

// Login.
inline constexpr int kTopScreenAttempts = 9;
inline constexpr std::size_t kPasswordMinBytes = 1;
inline constexpr std::size_t kPasswordMaxBytes = 4;

// Data file name: name, TAB, type, TAB, NUL.
inline constexpr std::uint8_t kFieldSeparator = 0x09;
inline constexpr std::size_t kDataFileNameOverhead = 3;
inline constexpr std::size_t kDataFileNameMax = kBufferSize - 1;

// Directory entries: name, type, size, date separated by TAB.
inline constexpr int kDirectoryFieldCount = 4;
inline constexpr char kDirectoryDateFormat[] = "%Y/%m/%d/%H/%M";

// Bookmarks.
inline constexpr std::uint8_t kBookmarkRecordStart = 0x1C;
inline constexpr std::uint8_t kBookmarkFieldStart = 0x1E;
inline constexpr std::uint8_t kBookmarkAttribute = 0x02;
inline constexpr std::uint8_t kBookmarkFieldName = 1;
inline constexpr std::uint8_t kBookmarkFieldLocation = 2;
inline constexpr std::uint8_t kBookmarkFieldNumber = 3;
inline constexpr std::uint8_t kBookmarkFieldFolder = 4;
inline constexpr int kBookmarkFieldCount = 4;
// Field entry: start byte, field number, attribute byte, 4-byte little-endian length.
inline constexpr std::size_t kBookmarkEntryHeaderSize = 7;
// A length of 00 00 00 01 means "the attribute byte is the length".
inline constexpr std::uint32_t kBookmarkLengthInAttribute = 0x01000000;
inline constexpr std::size_t kBookmarkTwoDigitLength = 2;
// A written payload: record start, four entry headers, the two two-digit fields; name and location
// come on top. It must fit one receive buffer.
inline constexpr std::size_t kBookmarkPayloadOverhead =
    1 + kBookmarkFieldCount * kBookmarkEntryHeaderSize + 2 * kBookmarkTwoDigitLength;
inline constexpr std::size_t kBookmarkMaxPayload = kBufferSize;

// Helpers to read and write the multi-byte numbers of a frame.
constexpr std::uint32_t readLittleEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
constexpr void writeLittleEndian32(std::uint8_t* p, std::uint32_t value) {
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(value >> 8);
    p[2] = std::uint8_t(value >> 16);
    p[3] = std::uint8_t(value >> 24);
}

// Fills a 12-byte header. Used by the phone and by the emulator, so both sides agree by construction.
constexpr void writeHeader(std::uint8_t* header, std::uint8_t direction, std::uint16_t command,
                           std::uint16_t subCommand, std::uint32_t payloadLength) {
    header[kMagicOffset] = kMagic;
    header[kDirectionOffset] = direction;
    header[kCommandHighOffset] = std::uint8_t(command >> 8);
    header[kCommandLowOffset] = std::uint8_t(command);
    writeLittleEndian32(header + kLengthOffset, payloadLength + kLengthFieldOverhead);
    header[8] = 0;
    header[kSubCommandHighOffset] = std::uint8_t(subCommand >> 8);
    header[10] = 0;
    header[kSubCommandLowOffset] = std::uint8_t(subCommand);
}

constexpr std::uint16_t commandOf(const std::uint8_t* header) {
    return std::uint16_t(header[kCommandHighOffset] << 8 | header[kCommandLowOffset]);
}
constexpr std::uint16_t subCommandOf(const std::uint8_t* header) {
    return std::uint16_t(header[kSubCommandHighOffset] << 8 | header[kSubCommandLowOffset]);
}

// Whether a received header is of the given command and sub-command, told by the bytes that set
// the handset's replies apart: the command's low byte and both bytes of the sub-command.
constexpr bool isFrameOf(const std::uint8_t* header, std::uint16_t command,
                         std::uint16_t subCommand) {
    return header[kCommandLowOffset] == std::uint8_t(command) &&
           header[kSubCommandHighOffset] == std::uint8_t(subCommand >> 8) &&
           header[kSubCommandLowOffset] == std::uint8_t(subCommand);
}

// The payload of a received frame of totalLength bytes, as far as a receiver that stores at most
// capacity bytes kept it. Bytes further on in the receiver's buffer are left from earlier frames
// and are no part of it.
constexpr std::span<const std::uint8_t> storedPayload(const std::uint8_t* frame,
                                                      std::int32_t totalLength,
                                                      std::size_t capacity) {
    std::size_t stored =
        std::min(static_cast<std::size_t>(std::max<std::int32_t>(totalLength, 0)), capacity);
    if (stored < kPayloadOffset) return {};
    return {frame + kPayloadOffset, stored - kPayloadOffset};
}

}  // namespace airh::wire
