#include "BookmarkArchive.h"

#include "AirHPhoneException.h"

using namespace airh;
using Kind = AirHPhoneException::Kind;

// ---------------------------------------------------------------------------------------------
// One bookmark

PlistKeyedArchive::PlistKeyedArchive() : dictionary_(plist_new_dict()) {}

PlistKeyedArchive::PlistKeyedArchive(plist::Node dictionary) : dictionary_(std::move(dictionary)) {}

std::optional<PlistKeyedArchive> PlistKeyedArchive::fromNode(plist::Node node) {
    if (!node || plist_get_node_type(node.get()) != PLIST_DICT) return std::nullopt;
    return PlistKeyedArchive(std::move(node));
}

std::optional<PlistKeyedArchive> PlistKeyedArchive::fromXML(std::string_view data) {
    return fromNode(plist::parse(data));
}

std::string PlistKeyedArchive::toXML() const { return plist::toXML(dictionary_.get()); }

plist::Node PlistKeyedArchive::release() {
    plist::Node node = std::move(dictionary_);
    dictionary_.reset(plist_new_dict());
    return node;
}

void PlistKeyedArchive::encodeObject(const std::optional<std::string>& object,
                                     const std::string& key) {
    // An absent value is a missing key, so that it decodes as absent again (not as "").
    if (!object) {
        plist_dict_remove_item(dictionary_.get(), key.c_str());
        return;
    }
    plist_dict_set_item(dictionary_.get(), key.c_str(), plist_new_string(object->c_str()));
}

void PlistKeyedArchive::encodeInt(std::int32_t value, const std::string& key) {
    // This libplist stores integers as 64-bit patterns and writes them signed, so a negative value
    // survives the round trip.
    auto pattern = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    plist_dict_set_item(dictionary_.get(), key.c_str(), plist_new_uint(pattern));
}

std::optional<std::string> PlistKeyedArchive::decodeObjectForKey(const std::string& key) const {
    return plist::stringForKey(dictionary_.get(), key.c_str());
}

std::int32_t PlistKeyedArchive::decodeIntForKey(const std::string& key) const {
    plist_t item = plist_dict_get_item(dictionary_.get(), key.c_str());
    if (!item || plist_get_node_type(item) != PLIST_UINT) return 0;
    std::uint64_t value = 0;
    plist_get_uint_val(item, &value);
    // Keep the low 32 bits, as a 32-bit integer coder does.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// ---------------------------------------------------------------------------------------------
// Bookmark lists

std::string bookmarksToPlist(const std::vector<AirHBookmark>& bookmarks) {
    plist::Node array(plist_new_array());
    for (const auto& bookmark : bookmarks) {
        PlistKeyedArchive archive;
        bookmark.encodeWithCoder(archive);
        plist_array_append_item(array.get(), archive.release().release());
    }
    return plist::toXML(array.get());
}

std::vector<AirHBookmark> bookmarksFromPlist(std::string_view data) {
    plist::Node root = plist::parse(data);
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY)
        throw AirHPhoneException(Kind::NotABookmarkList);
    std::vector<AirHBookmark> bookmarks;
    std::uint32_t count = plist_array_get_size(root.get());
    for (std::uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(root.get(), i);
        // A list with anything else in it is not ours: refuse it whole rather than import a part.
        if (!item || plist_get_node_type(item) != PLIST_DICT)
            throw AirHPhoneException(Kind::NotABookmarkList);
        plist::Node copy(plist_copy(item));
        auto archive = PlistKeyedArchive::fromNode(std::move(copy));
        bookmarks.push_back(AirHBookmark::initWithCoder(*archive));
    }
    return bookmarks;
}
