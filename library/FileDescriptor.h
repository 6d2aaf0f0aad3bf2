#pragma once
// A file descriptor owned by one object, closed when it goes out of scope; and the loop that
// writes a whole buffer to a descriptor.
#include <cerrno>
#include <cstddef>
#include <unistd.h>
#include <utility>

namespace airh {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) adopt(std::exchange(other.fd_, -1));
        return *this;
    }

    int get() const { return fd_; }
    void adopt(int fd) {
        reset();
        fd_ = fd;
    }
    // Closes now; the result tells whether the kernel reported a late write failure.
    int reset() {
        int result = 0;
        if (fd_ != -1) result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Writes all size bytes of data to fd, going on after short writes and interruptions. Returns 0,
// or the errno of the write that failed (ENOSPC for one that took no byte).
inline int writeAll(int fd, const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, next, size);
        if (written == -1 && errno == EINTR) continue;
        if (written <= 0) return written == 0 ? ENOSPC : errno;
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace airh
