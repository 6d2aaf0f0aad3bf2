#pragma once
// The record a backup folder keeps of what it holds: for each handset file its listed bytes, its
// decoded texts, size and date, the local file that holds its data and that data's SHA-256; the
// bookmarks; and when the backup was made. It is all a reader of the folder needs.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "AirHFile.h"

namespace airh {

// A manifest that cannot be read as one; what() says what is wrong.
class BackupManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BackupEntry {
    // The listing's bytes of the name and the type: what names the file to the handset.
    std::string nameBytes;
    std::string typeBytes;
    // Their decoding, for people; none when the bytes are not Shift_JIS.
    std::optional<std::string> name;
    std::optional<std::string> type;
    std::int32_t size = 0;
    std::optional<AirHFile::Date> date;
    // The file in the backup's files folder that holds the data: a plain file name.
    std::string localName;
    std::string sha256;
    // The handset no longer lists the file; its copy stays. gone is when a backup first saw so.
    std::optional<AirHFile::Date> gone;

    // The file as the listing gives it, for requests and uploads under its very bytes.
    AirHFile record() const;
    // The listing's bytes, texts, size and date of a listed file, with no local copy yet.
    static BackupEntry fromListing(const AirHFile& listed);
    // Same name bytes, size and date: the handset's file is the one this entry holds.
    bool describes(const AirHFile& listed) const;
    bool operator==(const BackupEntry&) const = default;
};

struct BackupBookmarks {
    std::size_t count = 0;
    std::string sha256;  // of the property list file, the form a restore reads
    bool operator==(const BackupBookmarks&) const = default;
};

struct BackupManifest {
    // When the backup that last wrote the manifest began; none for a folder no backup has filled.
    std::optional<AirHFile::Date> time;
    // False while a backup is under way, and after one that was interrupted: the files recorded
    // are complete, but the handset may hold more.
    bool complete = false;
    std::vector<BackupEntry> files;
    std::optional<BackupBookmarks> bookmarks;

    // The entry of the handset file with these name bytes that the handset still lists (or
    // listed at the last backup); none when there is none.
    BackupEntry* current(std::string_view nameBytes);
    const BackupEntry* current(std::string_view nameBytes) const;

    // The handset's file as listed is the one a current entry holds (same name bytes, size and
    // date): this backup has its data.
    bool holds(const AirHFile& listed) const;

    std::string toJson() const;
    // Raises BackupManifestError for text that is not a manifest of this program, and for one
    // whose local names are not plain file names (which could lead outside the folder).
    static BackupManifest fromJson(std::string_view text);
    bool operator==(const BackupManifest&) const = default;
};

// The layout of a backup folder, relative to it.
inline constexpr char kBackupManifestName[] = "manifest.json";
inline constexpr char kBackupFilesFolder[] = "files";
inline constexpr char kBackupBookmarksStem[] = "bookmarks";  // .plist, .json, .html
inline constexpr int kBackupManifestFormat = 1;

// Bytes as lower-case hex digits, and back (none for text that is not an even run of them).
std::string hexOfBytes(std::string_view bytes);
std::optional<std::string> bytesOfHex(std::string_view hex);
// A point in time as local time with its offset, "2006-01-31T18:45:00+09:00", and back (none for
// any other text). The offset makes it one moment wherever and whenever it is read.
std::string isoLocalTime(AirHFile::Date date);
std::optional<AirHFile::Date> parseIsoTime(std::string_view text);

}  // namespace airh
