#pragma once
// Bookmarks as property lists: one bookmark is a dictionary with the keys "name", "location",
// "number" and "folder"; a bookmark list file is an array of such dictionaries.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AirHBookmark.h"
#include "PropertyList.h"

// The keyed coder of a bookmark, kept as a property-list dictionary.
class PlistKeyedArchive : public AirHKeyedEncoder, public AirHKeyedDecoder {
public:
    PlistKeyedArchive();  // an empty dictionary
    // Takes over a node; no value when it is not a dictionary.
    static std::optional<PlistKeyedArchive> fromNode(airh::plist::Node node);
    // Reads a property list (XML or binary); no value when it is not a dictionary.
    static std::optional<PlistKeyedArchive> fromXML(std::string_view data);
    std::string toXML() const;

    void encodeObject(const std::optional<std::string>& object, const std::string& key) override;
    void encodeInt(std::int32_t value, const std::string& key) override;
    // A value of another type than the one asked for counts as missing.
    std::optional<std::string> decodeObjectForKey(const std::string& key) const override;
    std::int32_t decodeIntForKey(const std::string& key) const override;

    plist_t node() const { return dictionary_.get(); }
    // Gives the dictionary away (for putting it into a larger list); the archive is empty after.
    airh::plist::Node release();

private:
    explicit PlistKeyedArchive(airh::plist::Node dictionary);
    airh::plist::Node dictionary_;
};

// A bookmark list as one property list (an array of bookmark dictionaries), in XML.
std::string bookmarksToPlist(const std::vector<AirHBookmark>& bookmarks);
// Reads a bookmark list written by bookmarksToPlist (XML or binary form). Raises
// AirHPhoneException of kind NotABookmarkList when the data is not an array of dictionaries.
std::vector<AirHBookmark> bookmarksFromPlist(std::string_view data);
