#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <plist/plist.h>

// Small RAII helpers over libplist, for the property lists this program reads: the driver bundle's
// Info.plist, the file-type table and bookmark archives. XML and binary lists are both accepted.
namespace airh::plist {

struct Deleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, Deleter>;

// Parses a property list held in memory; null when it is not one.
Node parse(std::string_view data);
// Reads and parses a file; null when the file is missing, unreadable or not a property list.
// Files larger than maxBytes are not read (no property list of ours comes near it).
Node readFile(const std::string& path, std::size_t maxBytes = 16 * 1024 * 1024);

// The string under key in a dictionary node; no value when the node is not a dictionary or the
// value is missing or not a string.
std::optional<std::string> stringForKey(plist_t dictionary, const char* key);

// Every string value of a dictionary, by key (values of other types are left out). An empty map
// when the node is not a dictionary.
std::map<std::string, std::string> stringDictionary(plist_t dictionary);

// The property list in XML form.
std::string toXML(plist_t node);

}  // namespace airh::plist
