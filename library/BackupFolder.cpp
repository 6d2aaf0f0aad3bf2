// A backup folder: its lock, its layout and the whole-file writes that keep it sound.
#include "BackupFolder.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AirHPhoneException.h"
#include "BackupDigest.h"

namespace fs = std::filesystem;

namespace airh {

namespace {

// Opens a backup folder under a flock, loads its manifest, and puts files in place only by rename.
// The constructor first decides whether the folder may be used at all, then takes the lock, and
// only then reads the manifest. A temporary made by newTemporary, once filled, goes through
// commit, which flushes it, digests it and moves it into the files folder; writeWhole does the
// like for the manifest and the bookmark files from data in memory. A failed system call is raised
// through fail.
constexpr char kIncompleteFolder[] = ".incomplete";
constexpr char kLockName[] = ".lock";
constexpr char kTemporaryPrefix[] = "copy-";
// A manifest of this size would record far more files than a handset holds.
constexpr std::size_t kManifestLimit = 64u << 20;

const char* extensionOf(BookmarkFormat format) {
    switch (format) {
    case BookmarkFormat::Plist: return ".plist";
    case BookmarkFormat::Json: return ".json";
    case BookmarkFormat::Html: return ".html";
    }
    return "";
}

// Worded to follow the path in what(), as in "DIR/.lock cannot be used: Permission denied".
std::string describe(BackupFolderError::Kind kind) {
    switch (kind) {
    case BackupFolderError::Kind::NotABackup: return "holds other files and no backup";
    case BackupFolderError::Kind::NoBackup: return "holds no backup";
    case BackupFolderError::Kind::InUse: return "is in use by another program";
    case BackupFolderError::Kind::ManifestUnreadable: return "has a manifest that cannot be read";
    case BackupFolderError::Kind::System: return "cannot be used";
    }
    return "";
}

// lstat does not follow links, so a name held by a dangling symbolic link still counts as taken.
bool entryExists(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Only what a backup makes, or nothing at all: a folder a backup may take.
bool onlyBackupEntries(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name == kLockName || name == kIncompleteFolder) continue;
        // An empty files folder is what a first run leaves if it ends before its manifest is
        // written. One with anything in it, and no manifest beside it, is not taken over.
        if (name == kBackupFilesFolder && fs::is_empty(entry.path(), error)) continue;
        return false;
    }
    // When the folder cannot be listed the loop does not run, and the error makes the answer no.
    return !error;
}

// A rename lasts through a crash only once the directory holding the name has been flushed too.
void syncFolder(const fs::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() != -1) ::fsync(fd.get());  // a folder that cannot be flushed is flushed later
}

}  // namespace

// The base class is built first, so it reads path and detail before the members move them away.
BackupFolderError::BackupFolderError(Kind kind, fs::path path, std::string detail)
    : std::runtime_error(path.string() + " " + describe(kind) +
                         (detail.empty() ? "" : ": " + detail)),
      kind_(kind),
      path_(std::move(path)),
      detail_(std::move(detail)) {}

BackupFolder::BackupFolder(const fs::path& path, Use use) : path_(path), use_(use) {
    const fs::path manifestPath = path_ / kBackupManifestName;
    struct stat status {};
    if (::stat(path_.c_str(), &status) == -1) {
        // Only a missing folder opened for writing goes on to mkdir. For reading it means there is
        // no backup; any other error, such as a refused permission, is raised as it is.
        if (errno != ENOENT || use_ == Use::Read) {
            if (errno == ENOENT) throw BackupFolderError(BackupFolderError::Kind::NoBackup, path_);
            fail(path_, errno);
        }
        // Makes the last part of the path only; its parent must exist.
        if (::mkdir(path_.c_str(), 0777) == -1) fail(path_, errno);
    } else if (!S_ISDIR(status.st_mode)) {
        fail(path_, ENOTDIR);
    }
    bool hasManifest = entryExists(manifestPath);
    // Checked before anything is made in it: a folder of other files is left as it was found.
    if (!hasManifest) {
        if (use_ == Use::Read) throw BackupFolderError(BackupFolderError::Kind::NoBackup, path_);
        if (!onlyBackupEntries(path_))
            throw BackupFolderError(BackupFolderError::Kind::NotABackup, path_);
    }

    const fs::path lockPath = path_ / kLockName;
    if (use_ == Use::Write) {
        lock_.adopt(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (lock_.get() == -1) fail(lockPath, errno);
    } else {
        // A backup on a medium that cannot be written is still read; no writer can be using it.
        lock_.adopt(::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting. Readers share
    // the lock and a writer excludes them all. The descriptor can be -1 here only for a reader,
    // which then goes on without a lock.
    if (lock_.get() != -1 &&
        ::flock(lock_.get(), (use_ == Use::Write ? LOCK_EX : LOCK_SH) | LOCK_NB) == -1) {
        if (errno == EWOULDBLOCK) throw BackupFolderError(BackupFolderError::Kind::InUse, path_);
        fail(lockPath, errno);
    }

    // Read under the lock: a backup that held it may have written it meanwhile.
    hasManifest = entryExists(manifestPath);
    if (hasManifest) {
        std::string text;
        try {
            text = readBookmarkFileData(manifestPath);  // bounded read of a small file
        } catch (const AirHPhoneException& failure) {
            throw BackupFolderError(BackupFolderError::Kind::System, manifestPath,
                                    failure.detail().empty() ? failure.what() : failure.detail());
        }
        if (text.size() > kManifestLimit)
            throw BackupFolderError(BackupFolderError::Kind::ManifestUnreadable, manifestPath,
                                    "too large");
        try {
            manifest_ = BackupManifest::fromJson(text);
        } catch (const BackupManifestError& failure) {
            throw BackupFolderError(BackupFolderError::Kind::ManifestUnreadable, manifestPath,
                                    failure.what());
        }
    } else if (use_ == Use::Read) {
        // Reached when the manifest was there before the lock was taken and is gone now.
        throw BackupFolderError(BackupFolderError::Kind::NoBackup, path_);
    }

    if (use_ == Use::Write) {
        for (const char* folder : {kBackupFilesFolder, kIncompleteFolder}) {
            const fs::path made = path_ / folder;
            if (::mkdir(made.c_str(), 0777) == -1 && errno != EEXIST) fail(made, errno);
            // lstat again, so that a symbolic link in place of either folder is refused and copies
            // are not written through it to somewhere else.
            if (::lstat(made.c_str(), &status) == -1) fail(made, errno);
            if (!S_ISDIR(status.st_mode)) fail(made, ENOTDIR);
        }
        // From now on the folder says it is a backup, even if nothing else reaches it.
        if (!hasManifest) saveManifest(manifest_);
    }
}

BackupFolder::~BackupFolder() = default;

// localName must be a plain file name: joining an absolute path would drop the folder in front of
// it. Names read from a manifest are held to this by entryFromJson.
fs::path BackupFolder::filePath(const std::string& localName) const {
    return path_ / kBackupFilesFolder / localName;
}

fs::path BackupFolder::bookmarksPath(BookmarkFormat format) const {
    return path_ / (std::string(kBackupBookmarksStem) + extensionOf(format));
}

// Both functions capture this, so the view must not outlive the folder object. They ask the disk
// at each call and differ on purpose: a directory under a local name has no fileSize, yet the name
// is occupied.
BackupFolderView BackupFolder::view() const {
    BackupFolderView view;
    view.fileSize = [this](const std::string& localName) -> std::optional<std::int64_t> {
        struct stat status {};
        if (::lstat(filePath(localName).c_str(), &status) == -1 || !S_ISREG(status.st_mode))
            return std::nullopt;
        return static_cast<std::int64_t>(status.st_size);
    };
    view.occupied = [this](const std::string& localName) {
        return entryExists(filePath(localName));
    };
    return view;
}

void BackupFolder::discardIncomplete() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path_ / kIncompleteFolder, error)) {
        // is_regular_file follows links, hence the separate test for them. Links and subfolders
        // are left where they are.
        if (!entry.is_symlink() && entry.is_regular_file()) ::unlink(entry.path().c_str());
    }
}

fs::path BackupFolder::newTemporary() {
    // Made with the modes of any new file (0666 less the umask), as airh get makes its copies,
    // under a name no other file has.
    static std::atomic<unsigned> serial{0};
    // O_EXCL refuses a name already there, such as one left by an earlier process with the same
    // id, and the next serial is tried. Attempts 0 to 1000 may collide; a collision at attempt
    // 1001 is raised.
    for (int attempt = 0;; ++attempt) {
        fs::path path = path_ / kIncompleteFolder /
                        (std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
                         std::to_string(serial++));
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd != -1) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST || attempt > 1000) fail(path_ / kIncompleteFolder, errno);
    }
}

std::string BackupFolder::commit(const fs::path& temporary, const std::string& localName) {
    {
        FileDescriptor fd(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC));
        // Flushed before the rename, so that the final name does not come to stand for data still
        // missing from the disk after a crash.
        if (fd.get() == -1 || ::fsync(fd.get()) == -1) fail(temporary, errno);
    }
    std::string digest;
    try {
        // Digested from the file as it reads back, not from the data as it came in. A failure here
        // or above leaves the temporary for discardIncomplete.
        digest = BackupDigest::ofFile(temporary);
    } catch (const AirHPhoneException& failure) {
        throw BackupFolderError(BackupFolderError::Kind::System, temporary, failure.detail());
    }
    const fs::path target = filePath(localName);
    // Replaces an earlier copy in one step: the name stands for the old file or the new one.
    if (::rename(temporary.c_str(), target.c_str()) == -1) fail(target, errno);
    syncFolder(path_ / kBackupFilesFolder);
    return digest;
}

void BackupFolder::writeWhole(const fs::path& target, const std::string& data) {
    const fs::path temporary = newTemporary();
    {
        // newTemporary has closed its descriptor, so the file is opened again by name.
        FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (fd.get() == -1) fail(temporary, errno);
        int error = writeAll(fd.get(), data.data(), data.size());
        // The result of reset is checked as well as the flush. errno is kept at once because
        // unlink may overwrite it.
        if (!error && (::fsync(fd.get()) == -1 || fd.reset() == -1)) error = errno;
        if (error) {
            ::unlink(temporary.c_str());
            fail(temporary, error);
        }
    }
    if (::rename(temporary.c_str(), target.c_str()) == -1) {
        int error = errno;
        ::unlink(temporary.c_str());
        fail(target, error);
    }
    syncFolder(path_);
}

void BackupFolder::saveManifest(const BackupManifest& manifest) {
    // Written first: if this throws, manifest_ still matches the manifest on disk.
    writeWhole(path_ / kBackupManifestName, manifest.toJson());
    manifest_ = manifest;
}

BackupBookmarks BackupFolder::saveBookmarks(const std::vector<AirHBookmark>& bookmarks) {
    BackupBookmarks record;
    record.count = bookmarks.size();
    // The property list goes last. Should one of the other two fail, it is still the one whose
    // digest the saved manifest holds. The new record counts only once the caller puts it in a
    // manifest and saves that.
    for (BookmarkFormat format : {BookmarkFormat::Json, BookmarkFormat::Html,
                                  BookmarkFormat::Plist}) {
        std::string data = formatBookmarks(bookmarks, format);
        if (format == BookmarkFormat::Plist) record.sha256 = BackupDigest::of(data);
        writeWhole(bookmarksPath(format), data);
    }
    return record;
}

// Takes the error number as an argument, since calls made on the way here could change errno.
void BackupFolder::fail(const fs::path& where, int error) const {
    throw BackupFolderError(BackupFolderError::Kind::System, where, std::strerror(error));
}

}  // namespace airh
