#include "AirHBookmark.h"

#include <utility>

#include "AirHPhoneException.h"
#include "ShiftJISCodec.h"

namespace {

// An empty translator means "no string table": the English text is shown as it stands.
AirHBookmark::Translator& translator() {
    static AirHBookmark::Translator instance;
    return instance;
}

std::string translate(const std::string& english) {
    const auto& hook = translator();
    return hook ? hook(english) : english;
}

constexpr char kNameKey[] = "name";
constexpr char kLocationKey[] = "location";
constexpr char kNumberKey[] = "number";
constexpr char kFolderKey[] = "folder";

}  // namespace

AirHBookmark::AirHBookmark() {
    setBookmarkName(std::string());
    setLocation(std::string());
    setNumber(0);
    setFolder(0);
}

AirHBookmark AirHBookmark::initWithCoder(const AirHKeyedDecoder& coder) {
    // Every field comes from the archive, so a missing string stays absent instead of taking the
    // empty default.
    AirHBookmark bookmark{NoDefaults{}};
    bookmark.setBookmarkName(coder.decodeObjectForKey(kNameKey));
    bookmark.setLocation(coder.decodeObjectForKey(kLocationKey));
    bookmark.setNumber(coder.decodeIntForKey(kNumberKey));
    bookmark.setFolder(coder.decodeIntForKey(kFolderKey));
    return bookmark;
}

void AirHBookmark::encodeWithCoder(AirHKeyedEncoder& coder) const {
    coder.encodeObject(name_, kNameKey);
    coder.encodeObject(location_, kLocationKey);
    coder.encodeInt(number_, kNumberKey);
    coder.encodeInt(folder_, kFolderKey);
}

bool AirHBookmark::validateLocation(const std::optional<std::string>& location,
                                    AirHBookmarkError* error) {
    if (!location) return true;
    // The handset counts bytes of its own encoding. A URL it cannot carry at all is not this
    // check's concern: the writer sends such a text as an empty field.
    auto encoded = airh::ShiftJISCodec::encode(*location);
    std::size_t byteCount = encoded ? encoded->size() : 0;
    if (byteCount <= airh::kMaxLocationBytes) return true;
    if (error) {
        *error = AirHBookmarkError{AirHBookmarkErrorDomain, kAirHBookmarkErrorCode,
                                   translate(airh::msg::kURLTooLong)};
    }
    return false;
}

void AirHBookmark::setTranslator(Translator hook) { translator() = std::move(hook); }
