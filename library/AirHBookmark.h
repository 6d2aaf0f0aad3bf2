#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "BookmarkLimits.h"

// The error a refused bookmark value reports.
inline constexpr char AirHBookmarkErrorDomain[] = "jp.airh.AirHBookmark.ErrorDomain";
// The code of a location refused for its length.
inline constexpr int kAirHBookmarkErrorCode = -1;

struct AirHBookmarkError {
    std::string domain;
    int code = 0;
    std::string localizedDescription;
};

// Keyed archive interfaces: what a bookmark needs of a coder. PlistKeyedArchive (below) is the
// property-list implementation.
class AirHKeyedEncoder {
public:
    virtual ~AirHKeyedEncoder() = default;
    // An absent object is not written: the key stays missing.
    virtual void encodeObject(const std::optional<std::string>& object, const std::string& key) = 0;
    virtual void encodeInt(std::int32_t value, const std::string& key) = 0;
};

class AirHKeyedDecoder {
public:
    virtual ~AirHKeyedDecoder() = default;
    // A missing key gives no value.
    virtual std::optional<std::string> decodeObjectForKey(const std::string& key) const = 0;
    // A missing key gives 0.
    virtual std::int32_t decodeIntForKey(const std::string& key) const = 0;
};

// One bookmark of the handset's web browser.
class AirHBookmark {
public:
    // Empty name and location, number 0, folder 0.
    AirHBookmark();
    // Built from an archive: the four keys as they stand, without the defaults above.
    static AirHBookmark initWithCoder(const AirHKeyedDecoder& coder);
    void encodeWithCoder(AirHKeyedEncoder& coder) const;

    const std::optional<std::string>& bookmarkName() const { return name_; }
    void setBookmarkName(std::optional<std::string> name) { name_ = std::move(name); }
    const std::optional<std::string>& location() const { return location_; }
    void setLocation(std::optional<std::string> location) { location_ = std::move(location); }
    std::int32_t number() const { return number_; }
    void setNumber(std::int32_t number) { number_ = number; }
    std::int32_t folder() const { return folder_; }
    void setFolder(std::int32_t folder) { folder_ = folder; }

    // Accepts a URL of at most 256 bytes in Shift_JIS (an absent URL, and one that Shift_JIS cannot
    // carry, are accepted). On refusal fills *error, when given, and returns false. Never changes
    // the proposed value.
    static bool validateLocation(const std::optional<std::string>& location,
                                 AirHBookmarkError* error);

    // The application's string table, for the description of a refused value. Default (also after
    // setting an empty function): the English text unchanged.
    using Translator = std::function<std::string(const std::string& english)>;
    static void setTranslator(Translator translator);

    bool operator==(const AirHBookmark&) const = default;

private:
    struct NoDefaults {};
    explicit AirHBookmark(NoDefaults) {}

    std::optional<std::string> name_;
    std::optional<std::string> location_;
    std::int32_t number_ = 0;
    std::int32_t folder_ = 0;
};
