#pragma once
// A backup folder on disk:
//   DIR/manifest.json                       the manifest (BackupManifest), replaced atomically
//   DIR/bookmarks.plist, .json, .html       the handset's bookmarks in the three file forms
//   DIR/files/                              one file a handset file, under its local name
//   DIR/.incomplete/                        copies under way; emptied by the next backup
//   DIR/.lock                               held (flock) while a program uses the folder
// Every file is written under a temporary name in .incomplete, flushed to disk, and only then
// renamed to its place, so the folder always holds whole files: an interrupted backup leaves the
// earlier copies and the manifest as they were, and the copies it had completed.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "AirHBookmark.h"
#include "BackupManifest.h"
#include "BackupPlan.h"
#include "BookmarkFormats.h"
#include "FileDescriptor.h"

namespace airh {

// The folder cannot be used as a backup. what() is an English text for logs; a front end words its
// own from kind(), path() and detail().
class BackupFolderError : public std::runtime_error {
public:
    enum class Kind {
        NotABackup,       // it holds other things and no manifest: not written into
        NoBackup,         // there is no backup in it (check, restore)
        InUse,            // another program is using it
        ManifestUnreadable,  // its manifest is not one this program understands (detail: why)
        System,           // a call of the system failed (detail: the system's reason)
    };
    BackupFolderError(Kind kind, std::filesystem::path path, std::string detail = {});
    Kind kind() const { return kind_; }
    const std::filesystem::path& path() const { return path_; }
    const std::string& detail() const { return detail_; }

private:
    Kind kind_;
    std::filesystem::path path_;
    std::string detail_;
};

class BackupFolder {
public:
    enum class Use {
        Write,  // a backup: the folder is made when missing, and must be empty or a backup
        Read,   // a check or a restore: there must be a backup in it
    };
    // Opens the folder and reads its manifest (an empty one for a new folder), holding its lock
    // (shared for reading) until the object goes. Raises BackupFolderError.
    BackupFolder(const std::filesystem::path& path, Use use);
    ~BackupFolder();
    BackupFolder(const BackupFolder&) = delete;
    BackupFolder& operator=(const BackupFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const BackupManifest& manifest() const { return manifest_; }
    std::filesystem::path filePath(const std::string& localName) const;
    std::filesystem::path bookmarksPath(BookmarkFormat format) const;
    // What the plan needs to know of the files folder.
    BackupFolderView view() const;

    // The rest are for a backup (Use::Write). Raise BackupFolderError (System) on failure.
    // Removes what an earlier, interrupted run left in .incomplete.
    void discardIncomplete();
    // A new empty file in .incomplete, made exclusively, for a copy under way.
    std::filesystem::path newTemporary();
    // Flushes the complete copy at temporary to disk and renames it to localName in files/, in
    // place of an earlier copy there; returns the SHA-256 of its data.
    std::string commit(const std::filesystem::path& temporary, const std::string& localName);
    // Writes the manifest: a temporary flushed to disk, renamed over the old one, the folder
    // flushed; it becomes this object's manifest.
    void saveManifest(const BackupManifest& manifest);
    // Writes the three bookmark files in the same way; returns their record for the manifest.
    BackupBookmarks saveBookmarks(const std::vector<AirHBookmark>& bookmarks);

private:
    void writeWhole(const std::filesystem::path& target, const std::string& data);
    [[noreturn]] void fail(const std::filesystem::path& where, int error) const;

    std::filesystem::path path_;
    Use use_;
    FileDescriptor lock_;
    BackupManifest manifest_;
};

}  // namespace airh
