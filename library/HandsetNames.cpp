// Handset names compared by their Shift_JIS bytes.
#include "HandsetNames.h"

#include "ShiftJISCodec.h"

namespace airh {

namespace {

// Presence decides, not content: a listed value that is present but empty still wins over the
// text. Text is encoded only for a record that carries no listed bytes.
std::optional<std::string> bytesOf(const std::optional<std::string>& listed,
                                   const std::optional<std::string>& text) {
    if (listed) return listed;
    if (!text) return std::nullopt;
    return ShiftJISCodec::encode(*text);
}

}  // namespace

std::optional<std::string> handsetNameBytes(const AirHFile& file) {
    return bytesOf(file.fileNameBytes(), file.fileName());
}

std::optional<std::string> handsetTypeBytes(const AirHFile& file) {
    return bytesOf(file.fileTypeBytes(), file.fileType());
}

// Trailing slashes are skipped first, so the component before them counts. For "/a/b/" end is 3,
// slash is 2 and start is 3, which leaves one character, "b".
std::string uploadName(const std::string& localPath) {
    auto end = localPath.find_last_not_of('/');
    // Reached when there is nothing but slashes or nothing at all: "///" becomes "/", and an empty
    // path stays empty.
    if (end == std::string::npos) return localPath.empty() ? localPath : "/";
    auto slash = localPath.find_last_of('/', end);
    auto start = slash == std::string::npos ? 0 : slash + 1;
    return localPath.substr(start, end + 1 - start);
}

std::optional<std::size_t> fileReplacedByUpload(const std::vector<AirHFile>& listing,
                                                const std::string& localPath) {
    const std::optional<std::string> wanted = ShiftJISCodec::encode(uploadName(localPath));
    if (!wanted) return std::nullopt;
    // A listed file without name bytes cannot match here, since wanted is known to hold a value.
    for (std::size_t i = 0; i < listing.size(); ++i)
        if (handsetNameBytes(listing[i]) == wanted) return i;
    return std::nullopt;
}

std::vector<std::size_t> filesShownAs(const std::vector<AirHFile>& listing,
                                      const std::string& typedName) {
    std::vector<std::size_t> found;
    const std::optional<std::string> wanted = ShiftJISCodec::encode(typedName);
    // Two absent values compare equal, so without this return a typed name that cannot be encoded
    // would match every shown name that cannot be encoded either.
    if (!wanted) return found;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const std::optional<std::string>& shown = listing[i].fileName();
        // The shown text in Shift_JIS, not the listed bytes: 87 90 is shown as ≒ like 81 E0, and a
        // person typing ≒ means either.
        if (shown && ShiftJISCodec::encode(*shown) == wanted) found.push_back(i);
    }
    return found;
}

std::vector<AirHFile> filesNotStoredWhole(const std::vector<AirHFile>& listing,
                                          const std::vector<AirHFile>& sent) {
    std::vector<AirHFile> missing;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::optional<std::string> name = handsetNameBytes(sent[i]);
        // A file sent again later under the same bytes replaced this one: only the last counts.
        bool replacedLater = false;
        // Records without name bytes compare equal too, so of several such records only the last
        // goes on to the check below.
        for (std::size_t later = i + 1; later < sent.size() && !replacedLater; ++later)
            replacedLater = handsetNameBytes(sent[later]) == name;
        if (replacedLater) continue;
        bool whole = false;
        // One listed file with both the same bytes and the same size is enough. A record without
        // name bytes cannot be confirmed and is reported as missing.
        for (const AirHFile& listed : listing)
            whole = whole || (name && handsetNameBytes(listed) == name &&
                              listed.fileSize() == sent[i].fileSize());
        if (!whole) missing.push_back(sent[i]);
    }
    return missing;
}

}  // namespace airh
