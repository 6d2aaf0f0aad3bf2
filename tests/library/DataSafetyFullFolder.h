#pragma once
// A folder that holds at most kRoom bytes, for the tests of downloads into a full file system:
// either a small tmpfs mounted over it (needs the right to mount, as root has) or a file size
// limit (writes beyond it fail with EFBIG), which any user can set.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>

#include "TestSupport.h"

namespace airh::test {

class FullFolder {
public:
    static constexpr std::size_t kRoom = 64 * 1024;
    enum class Kind { Tmpfs, FileSizeLimit };

    explicit FullFolder(Kind kind) : kind_(kind) {
        path_ = base_.path() / "full";
        std::filesystem::create_directory(path_);
        if (kind_ == Kind::Tmpfs) {
            std::string options = "size=" + std::to_string(kRoom);
            mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
            if (!mounted_) reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        }
    }
    ~FullFolder() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    bool usable() const { return kind_ == Kind::FileSizeLimit || mounted_; }
    const std::string& reason() const { return reason_; }
    const std::filesystem::path& path() const { return path_; }
    // The system's reason the library passes on.
    std::string expectedDetail() const { return std::strerror(kind_ == Kind::Tmpfs ? ENOSPC : EFBIG); }

    // Runs work with the folder full beyond kRoom. The file size limit holds for the whole process
    // (and the programs it starts), so it is set only around the work; SIGXFSZ is ignored so that
    // write() fails with EFBIG instead of the signal ending the program.
    template <typename Work>
    void whileFull(Work&& work) {
        if (kind_ == Kind::Tmpfs) return work();
        rlimit previous{};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        limited.rlim_cur = kRoom;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        struct Restore {
            rlimit limit;
            void (*handler)(int);
            ~Restore() {
                ::setrlimit(RLIMIT_FSIZE, &limit);
                std::signal(SIGXFSZ, handler);
            }
        } restore{previous, previousHandler};
        work();
    }

    static std::string name(const ::testing::TestParamInfo<Kind>& info) {
        return info.param == Kind::Tmpfs ? "Tmpfs" : "FileSizeLimit";
    }

private:
    Kind kind_;
    TempDir base_;
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace airh::test
