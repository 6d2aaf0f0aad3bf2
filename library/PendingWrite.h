#pragma once
// The bytes of one gathered write that have not left yet, as pieces of their owners' memory.
#include <array>
#include <cstddef>
#include <sys/uio.h>

namespace airh {

// A frame goes out as its header and its payload in one writev(), each from where it lies: the
// header from the sender's stack, the payload from the caller's memory, neither copied. A short
// writev() may stop anywhere, inside the header as well as inside the payload; advance() moves
// past what was written so that the next writev() sends exactly the rest.
class PendingWrite {
public:
    static constexpr std::size_t kMaxPieces = 2;

    // Appends a piece; an empty one is left out, since writev() has nothing to do with it.
    void add(const void* data, std::size_t size);
    // Takes off the first `written` bytes (at most what is pending).
    void advance(std::size_t written);

    bool done() const { return first_ == count_; }
    // The pieces still pending, for writev().
    const iovec* pieces() const { return pieces_.data() + first_; }
    int pieceCount() const { return static_cast<int>(count_ - first_); }

private:
    std::array<iovec, kMaxPieces> pieces_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

}  // namespace airh
