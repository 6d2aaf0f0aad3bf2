// What is left of a frame after each short write: the next write must start at exactly the first
// byte that has not left, wherever the cut fell, and skip nothing and repeat nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PendingWrite.h"

using namespace airh;

namespace {

// The pending bytes, read through the pieces as writev() would.
std::string pendingText(const PendingWrite& pending) {
    std::string text;
    for (int i = 0; i < pending.pieceCount(); ++i) {
        const iovec& piece = pending.pieces()[i];
        text.append(static_cast<const char*>(piece.iov_base), piece.iov_len);
    }
    return text;
}

TEST(PendingWrite, EachShortWriteLeavesExactlyTheRest) {
    const std::string header = "HHHHHHHHHHHH";  // 12 bytes, like a frame header
    const std::string payload = "payload";
    const std::string frame = header + payload;
    struct Case {
        const char* name;
        std::vector<std::size_t> writes;  // the count each write took
    } cases[] = {
        {"all at once", {frame.size()}},
        {"cut inside the header", {5, 7, 7}},
        {"cut at the end of the header", {12, 7}},
        {"cut inside the payload", {14, 5}},
        {"one byte at a time", std::vector<std::size_t>(frame.size(), 1)},
        {"across the boundary", {11, 2, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PendingWrite pending;
        pending.add(header.data(), header.size());
        pending.add(payload.data(), payload.size());
        std::size_t sent = 0;
        for (std::size_t written : c.writes) {
            ASSERT_FALSE(pending.done());
            pending.advance(written);
            sent += written;
            EXPECT_EQ(pendingText(pending), frame.substr(sent));
        }
        EXPECT_TRUE(pending.done());
        EXPECT_EQ(pending.pieceCount(), 0);
    }
}

TEST(PendingWrite, EmptyPiecesAreLeftOut) {
    // writev() would report 0 for a frame whose pieces are all empty, which reads as no progress.
    const std::string header = "HHHHHHHHHHHH";
    PendingWrite headerOnly;
    headerOnly.add(header.data(), header.size());
    headerOnly.add(header.data(), 0);
    EXPECT_EQ(headerOnly.pieceCount(), 1);

    PendingWrite nothing;
    nothing.add(header.data(), 0);
    EXPECT_TRUE(nothing.done());
    EXPECT_EQ(nothing.pieceCount(), 0);
}

}  // namespace
