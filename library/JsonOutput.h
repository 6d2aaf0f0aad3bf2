#pragma once
// The JSON the programs write for other programs (the file list, bookmark files): one object a line.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace airh {

// An array of flat objects as "[\n  {\"a\": 1, \"b\": \"x\"},\n  ...\n]\n" ("[]\n" when empty),
// members in their order. Control characters are escaped, DEL included, so that a name from the
// handset cannot act on a terminal that shows the output; bytes that are not UTF-8 become U+FFFD,
// so the output is always valid JSON.
std::string jsonObjectLines(const nlohmann::ordered_json& objects);

// The text, or null when it is absent.
inline nlohmann::ordered_json jsonText(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json();
}

}  // namespace airh
