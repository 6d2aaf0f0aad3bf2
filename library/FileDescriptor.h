#pragma once
// A file descriptor owned by one object, closed when it goes out of scope.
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

}  // namespace airh
