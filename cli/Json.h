#pragma once
// A small JSON reader and writer: enough for the tool's own output (file lists, bookmarks) and for
// reading bookmark files back. Strict: anything RFC 8259 does not allow is refused with the line
// and column where reading stopped.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace airh::cli {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonValue {
public:
    enum class Type { Null, Boolean, Number, String, Array, Object };
    using Array = std::vector<JsonValue>;
    // Members in the order they were read. A repeated name keeps its last value, as JavaScript does.
    using Object = std::vector<std::pair<std::string, JsonValue>>;

    JsonValue() = default;  // null
    static JsonValue boolean(bool value);
    static JsonValue number(double value);
    static JsonValue string(std::string value);
    static JsonValue array(Array items = {});
    static JsonValue object(Object members = {});

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool asBoolean() const { return boolean_; }
    double asNumber() const { return number_; }
    const std::string& asString() const { return string_; }
    const Array& asArray() const { return array_; }
    const Object& asObject() const { return object_; }

    // The member's value, or null when there is no such member (or this is not an object).
    const JsonValue* find(std::string_view name) const;

private:
    Type type_ = Type::Null;
    bool boolean_ = false;
    double number_ = 0;
    std::string string_;
    Array array_;
    Object object_;
};

// Parses one JSON text (surrounding white space allowed). Raises JsonError on malformed input,
// on text that is not UTF-8, on lone surrogates, and on nesting deeper than kMaxJsonDepth.
JsonValue parseJson(std::string_view text);
inline constexpr int kMaxJsonDepth = 256;

// A JSON string literal, quotes included. Control characters, the quote and the backslash are
// escaped; other UTF-8 passes through; bytes that are not UTF-8 become U+FFFD so the output stays
// valid JSON.
std::string jsonQuote(std::string_view text);
// A string literal, or null for an absent text.
std::string jsonQuote(const std::optional<std::string>& text);

}  // namespace airh::cli
