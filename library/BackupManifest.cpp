// The manifest as JSON, read back strictly: a folder whose manifest is not understood is never
// written into.
#include "BackupManifest.h"

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "LocalNames.h"

namespace airh {

using nlohmann::ordered_json;

namespace {

// Turns the manifest into JSON and back, and holds the conversions this needs: bytes as hex
// digits, times as ISO text with their offset. fromJson reads through small helpers that check
// that a key is there and that its value has the right type and range; what fails a check ends in
// refuse, which throws, so a caller gets a whole manifest or none. A file's name is kept both as
// decoded text and as the handset's bytes, and it is the bytes that current, holds and describes
// compare with a listing.
const char kHexDigits[] = "0123456789abcdef";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An absent value is written as null rather than left out, because member refuses an object that
// lacks the key.
ordered_json textOrNull(const std::optional<std::string>& text) {
    return text ? ordered_json(*text) : ordered_json();
}

ordered_json timeOrNull(const std::optional<AirHFile::Date>& date) {
    return date ? ordered_json(isoLocalTime(*date)) : ordered_json();
}

[[noreturn]] void refuse(const std::string& what) { throw BackupManifestError(what); }

// Returns a reference into object, which must outlive its use.
const ordered_json& member(const ordered_json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) refuse(std::string("no \"") + key + "\"");
    return *found;
}

std::string textMember(const ordered_json& object, const char* key) {
    const ordered_json& value = member(object, key);
    if (!value.is_string()) refuse(std::string("\"") + key + "\" is not a text");
    return value.get<std::string>();
}

// Tells null, which gives nullopt, from a missing key, which is refused.
std::optional<std::string> optionalText(const ordered_json& object, const char* key) {
    const ordered_json& value = member(object, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) refuse(std::string("\"") + key + "\" is not a text");
    return value.get<std::string>();
}

std::optional<AirHFile::Date> optionalTime(const ordered_json& object, const char* key) {
    std::optional<std::string> text = optionalText(object, key);
    if (!text) return std::nullopt;
    std::optional<AirHFile::Date> date = parseIsoTime(*text);
    if (!date) refuse(std::string("\"") + key + "\" is not a time: " + *text);
    return date;
}

std::int64_t numberMember(const ordered_json& object, const char* key, std::int64_t max) {
    const ordered_json& value = member(object, key);
    // A number with a fraction part, even 3.0, is not taken.
    if (!value.is_number_integer()) refuse(std::string("\"") + key + "\" is not a whole number");
    auto number = value.get<std::int64_t>();
    // A number too large for 64 signed bits turns negative in the conversion and is refused here:
    // 18446744073709551615 becomes -1. The upper bound keeps the callers' casts exact.
    if (number < 0 || number > max) refuse(std::string("\"") + key + "\" is out of range");
    return number;
}

std::string bytesMember(const ordered_json& object, const char* key) {
    std::optional<std::string> bytes = bytesOfHex(textMember(object, key));
    if (!bytes) refuse(std::string("\"") + key + "\" is not hex digits");
    return *bytes;
}

// hexValue also takes capitals, but hexOfBytes writes small letters, so a digest in capitals could
// not equal a computed one as text.
bool isDigest(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (hexValue(c) < 0 || (c >= 'A' && c <= 'F')) return false;
    return true;
}

BackupEntry entryFromJson(const ordered_json& object) {
    if (!object.is_object()) refuse("a file is not an object");
    BackupEntry entry;
    entry.nameBytes = bytesMember(object, "nameBytes");
    entry.typeBytes = bytesMember(object, "typeBytes");
    entry.name = optionalText(object, "name");
    entry.type = optionalText(object, "type");
    entry.size = static_cast<std::int32_t>(numberMember(object, "size", INT32_MAX));
    entry.date = optionalTime(object, "date");
    entry.localName = textMember(object, "localName");
    // Only a name that stays inside the files folder is taken.
    if (entry.localName.empty() || safeFileName(entry.localName) != entry.localName)
        refuse("\"localName\" is not a plain file name: " + entry.localName);
    entry.sha256 = textMember(object, "sha256");
    if (!isDigest(entry.sha256)) refuse("\"sha256\" is not a SHA-256 digest");
    entry.gone = optionalTime(object, "gone");
    return entry;
}

}  // namespace

// Built from the recorded bytes, not the decoded texts, so it carries the name and type just as
// the handset listed them.
AirHFile BackupEntry::record() const {
    AirHFile file;
    file.setListedName(nameBytes);
    file.setListedType(typeBytes);
    file.setFileSize(size);
    file.setFileDate(date);
    return file;
}

// Leaves localName, sha256 and gone unset. The first two must be filled in before the entry is
// saved, or fromJson will refuse the manifest. Missing name or type bytes become empty strings.
BackupEntry BackupEntry::fromListing(const AirHFile& listed) {
    BackupEntry entry;
    entry.nameBytes = listed.fileNameBytes().value_or("");
    entry.typeBytes = listed.fileTypeBytes().value_or("");
    entry.name = listed.fileName();
    entry.type = listed.fileType();
    entry.size = listed.fileSize();
    entry.date = listed.fileDate();
    return entry;
}

// A listing without name bytes matches no entry, not even one whose nameBytes is empty, since an
// empty optional never equals a string. Two absent dates are equal. The type is not compared.
bool BackupEntry::describes(const AirHFile& listed) const {
    return listed.fileNameBytes() == nameBytes && listed.fileSize() == size &&
           listed.fileDate() == date;
}

// Entries marked gone are passed over, so an older copy may share its name bytes with the current
// one. The pointer leads into files and is invalid once that vector grows or is reassigned; null
// when nothing matches.
BackupEntry* BackupManifest::current(std::string_view nameBytes) {
    for (BackupEntry& entry : files)
        if (!entry.gone && entry.nameBytes == nameBytes) return &entry;
    return nullptr;
}

const BackupEntry* BackupManifest::current(std::string_view nameBytes) const {
    // The other overload changes nothing itself, so one search serves both.
    return const_cast<BackupManifest*>(this)->current(nameBytes);
}

bool BackupManifest::holds(const AirHFile& listed) const {
    if (!listed.fileNameBytes()) return false;
    const BackupEntry* entry = current(*listed.fileNameBytes());
    return entry && entry->describes(listed);
}

std::string BackupManifest::toJson() const {
    ordered_json root;
    root["format"] = kBackupManifestFormat;
    root["time"] = timeOrNull(time);
    root["complete"] = complete;
    // For whoever reads the file: fromJson does not look at this key, nor at the bookmark file
    // names below.
    root["filesFolder"] = kBackupFilesFolder;
    ordered_json list = ordered_json::array();
    for (const BackupEntry& entry : files) {
        ordered_json object;
        object["name"] = textOrNull(entry.name);
        object["nameBytes"] = hexOfBytes(entry.nameBytes);
        object["type"] = textOrNull(entry.type);
        object["typeBytes"] = hexOfBytes(entry.typeBytes);
        object["size"] = entry.size;
        object["date"] = timeOrNull(entry.date);
        object["localName"] = entry.localName;
        object["sha256"] = entry.sha256;
        object["gone"] = timeOrNull(entry.gone);
        list.push_back(std::move(object));
    }
    root["files"] = std::move(list);
    if (bookmarks) {
        ordered_json object;
        object["count"] = bookmarks->count;
        object["sha256"] = bookmarks->sha256;
        for (const char* extension : {"plist", "json", "html"})
            object[extension] = std::string(kBackupBookmarksStem) + "." + extension;
        root["bookmarks"] = std::move(object);
    } else {
        root["bookmarks"] = nullptr;
    }
    // Texts decoded from the handset are UTF-8; should one not be, it is replaced, not refused.
    return root.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

BackupManifest BackupManifest::fromJson(std::string_view text) {
    // With exceptions off, bad JSON gives a discarded value instead of nlohmann's own exception,
    // so callers meet only BackupManifestError for it.
    ordered_json root = ordered_json::parse(text, nullptr, false);
    if (root.is_discarded()) refuse("not JSON");
    if (!root.is_object()) refuse("not an object");
    // Checked before the other keys, so a manifest of another format is refused as such and not
    // for some key it lacks.
    if (numberMember(root, "format", INT32_MAX) != kBackupManifestFormat)
        refuse("a format this program does not know");
    BackupManifest manifest;
    manifest.time = optionalTime(root, "time");
    const ordered_json& complete = member(root, "complete");
    if (!complete.is_boolean()) refuse("\"complete\" is not true or false");
    manifest.complete = complete.get<bool>();
    const ordered_json& list = member(root, "files");
    if (!list.is_array()) refuse("\"files\" is not a list");
    for (const ordered_json& object : list) {
        BackupEntry entry = entryFromJson(object);
        // Two copies the handset lists under one name cannot both be current: which one a request
        // would read is not knowable.
        if (!entry.gone && manifest.current(entry.nameBytes))
            refuse("two current files under one name: " + hexOfBytes(entry.nameBytes));
        // Unlike the test above, this one counts gone entries too, since they keep a local name of
        // their own. Each entry is compared with all those before it.
        for (const BackupEntry& other : manifest.files)
            if (other.localName == entry.localName)
                refuse("two files in one local file: " + entry.localName);
        manifest.files.push_back(std::move(entry));
    }
    const ordered_json& bookmarks = member(root, "bookmarks");
    if (!bookmarks.is_null()) {
        if (!bookmarks.is_object()) refuse("\"bookmarks\" is not an object");
        BackupBookmarks record;
        record.count = static_cast<std::size_t>(numberMember(bookmarks, "count", INT32_MAX));
        record.sha256 = textMember(bookmarks, "sha256");
        if (!isDigest(record.sha256)) refuse("the bookmarks' \"sha256\" is not a SHA-256 digest");
        manifest.bookmarks = record;
    }
    return manifest;
}

// The bytes are taken as unsigned char because a plain char may be negative from 0x80 up and would
// index outside the digits. 0x8F gives 8 and 15, so "8f".
std::string hexOfBytes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        text += kHexDigits[c >> 4];
        text += kHexDigits[c & 0xF];
    }
    return text;
}

// The reverse of hexOfBytes, taking capitals as well: "8F" gives 8 * 16 + 15 = 143. An odd length
// or any other character gives nullopt; an empty text gives empty bytes.
std::optional<std::string> bytesOfHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = hexValue(hex[i]);
        int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string isoLocalTime(AirHFile::Date date) {
    // floor rounds down before 1970 too, where a cast would round towards zero: half a second
    // before the epoch is second -1, not 0.
    std::time_t time = std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(date));
    std::tm parts{};
    ::localtime_r(&time, &parts);
    // tm_gmtoff is in seconds east of UTC. The sign is taken off first so that / and % give
    // positive parts: -12600 is -210 minutes, written -03:30.
    int offset = static_cast<int>(parts.tm_gmtoff / 60);
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                  parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec, sign, offset / 60, offset % 60);
    return text;
}

std::optional<AirHFile::Date> parseIsoTime(std::string_view text) {
    // Exactly "YYYY-MM-DDTHH:MM:SS+HH:MM" (or -HH:MM).
    if (text.size() != 25) return std::nullopt;
    // In the shape d stands for a digit and + for either sign; other characters stand for
    // themselves. sscanf alone would not do, as its number fields also accept leading blanks and
    // signs.
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd+dd:dd";
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : kShape[i] == '+' ? text[i] != '+' && text[i] != '-'
                                                         : text[i] != kShape[i])
            return std::nullopt;
    }
    int year, month, day, hour, minute, second, offsetHours, offsetMinutes;
    char sign;
    int used = 0;
    std::string copy(text);
    // %n stores the characters used and is not counted in the result, so a full match is 9 with
    // used at 25.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d%n", &year, &month, &day,
                    &hour, &minute, &second, &sign, &offsetHours, &offsetMinutes, &used) != 9 ||
        used != 25 || (sign != '+' && sign != '-'))
        return std::nullopt;
    // The shape leaves no negative numbers, so only month and day need a lower bound. Second 60
    // admits a leap second, which timegm carries into the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60 || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm takes the parts as UTC whatever the local zone, and the offset is then taken off:
    // 09:30:00+09:00 is first read as 09:30 UTC, and less 32400 seconds gives 00:30 UTC.
    std::time_t utc = ::timegm(&parts);
    long offset = (offsetHours * 60L + offsetMinutes) * 60L;
    utc -= sign == '+' ? offset : -offset;
    return std::chrono::system_clock::from_time_t(utc);
}

}  // namespace airh
