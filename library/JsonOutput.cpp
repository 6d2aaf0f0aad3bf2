// The JSON layout of the programs over nlohmann's values and string escapes.
#include "JsonOutput.h"

namespace airh {

namespace {

std::string valueText(const nlohmann::ordered_json& value) {
    std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // DEL stands for itself in a JSON string, and is a control character all the same. It is the
    // byte 0x7F only inside strings: UTF-8 never uses it within a longer sequence.
    std::string escaped;
    for (char c : text) {
        if (c == '\x7F') escaped += "\\u007f";
        else escaped += c;
    }
    return escaped;
}

}  // namespace

std::string jsonObjectLines(const nlohmann::ordered_json& objects) {
    if (objects.empty()) return "[]\n";
    std::string out = "[\n";
    for (auto object = objects.begin(); object != objects.end(); ++object) {
        out += "  {";
        const char* separator = "";
        for (const auto& [name, value] : object->items()) {
            out += separator + valueText(name) + ": " + valueText(value);
            separator = ", ";
        }
        out += std::next(object) == objects.end() ? "}\n" : "},\n";
    }
    return out + "]\n";
}

}  // namespace airh
