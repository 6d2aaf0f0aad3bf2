// The bytes of one gathered write that have not left yet.
#include "PendingWrite.h"

#include <stdexcept>

namespace airh {

void PendingWrite::add(const void* data, std::size_t size) {
    if (size == 0) return;
    if (count_ == kMaxPieces) throw std::logic_error("PendingWrite holds two pieces at most");
    pieces_[count_++] = iovec{const_cast<void*>(data), size};
}

void PendingWrite::advance(std::size_t written) {
    while (written > 0 && !done()) {
        iovec& piece = pieces_[first_];
        if (written < piece.iov_len) {
            piece.iov_base = static_cast<char*>(piece.iov_base) + written;
            piece.iov_len -= written;
            return;
        }
        // A piece written to its exact end is dropped here too, so no empty piece stays first.
        // With pieces of 8 and 100 bytes, advance(20) drops the first and leaves 88 bytes of the
        // second.
        written -= piece.iov_len;
        ++first_;
    }
}

}  // namespace airh
