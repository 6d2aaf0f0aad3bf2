#include "PropertyList.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

namespace airh::plist {

Node parse(std::string_view data) {
    if (data.empty() || data.size() > std::numeric_limits<std::uint32_t>::max()) return nullptr;
    plist_t node = nullptr;
    plist_from_memory(data.data(), static_cast<std::uint32_t>(data.size()), &node);
    return Node(node);
}

Node readFile(const std::string& path, std::size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::string data;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        data.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (data.size() > maxBytes) return nullptr;
    }
    if (in.bad()) return nullptr;
    return parse(data);
}

namespace {
// A string holding a zero byte is no text of ours. libplist's own getter aborts on one, and its
// recorded length then runs past the stored copy, which ends at the zero byte: so the value is
// taken by pointer, measured up to its first zero byte, and refused when that is short of the
// recorded length.
std::optional<std::string> stringValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    std::uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    if (!value) return std::nullopt;
    std::size_t stored = ::strnlen(value, static_cast<std::size_t>(length));
    if (stored != length) return std::nullopt;
    return std::string(value, stored);
}
}  // namespace

std::optional<std::string> stringForKey(plist_t dictionary, const char* key) {
    if (!dictionary || plist_get_node_type(dictionary) != PLIST_DICT) return std::nullopt;
    return stringValue(plist_dict_get_item(dictionary, key));
}

std::map<std::string, std::string> stringDictionary(plist_t node) {
    std::map<std::string, std::string> result;
    if (!node || plist_get_node_type(node) != PLIST_DICT) return result;
    // A key with a zero byte inside, as a binary list can hold, makes libplist's key getter abort.
    // Through its XML form the keys end at their first zero byte, consistently, so the copy is
    // read instead.
    Node copy = parse(toXML(node));
    plist_t dictionary = copy.get();
    if (!dictionary || plist_get_node_type(dictionary) != PLIST_DICT) return result;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dictionary, &iter);
    if (!iter) return result;
    while (true) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, iter, &key, &value);
        if (!key) break;
        if (auto text = stringValue(value)) result.emplace(key, *text);
        std::free(key);
    }
    std::free(iter);
    return result;
}

std::string toXML(plist_t node) {
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    std::string result = xml ? std::string(xml, length) : std::string();
    if (xml) plist_to_xml_free(xml);
    return result;
}

}  // namespace airh::plist
