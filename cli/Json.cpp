/*
 * Turns JSON text into a tree of JsonValue objects, and strings into JSON literals. parseJson runs
 * a Parser over one text by recursive descent: a parse method starts at the first byte of its
 * construct and leaves pos_ just past the last, so its caller can go on from there. Every refusal
 * goes through fail, which works out the line and column from pos_ and throws, so no partial tree
 * reaches the caller. The parser only views the text, while the finished tree owns its strings.
 * jsonQuote goes the other way and accepts any bytes.
 */
#include "Json.h"

#include "TextUtil.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace airh::cli {

// Like the other factories, starts from a null value and sets the type together with the one field
// that belongs to it. The remaining fields keep their defaults, so asNumber() on a boolean gives 0
// rather than an error.
JsonValue JsonValue::boolean(bool value) {
    JsonValue v;
    v.type_ = Type::Boolean;
    v.boolean_ = value;
    return v;
}

JsonValue JsonValue::number(double value) {
    JsonValue v;
    v.type_ = Type::Number;
    v.number_ = value;
    return v;
}

JsonValue JsonValue::string(std::string value) {
    JsonValue v;
    v.type_ = Type::String;
    v.string_ = std::move(value);
    return v;
}

JsonValue JsonValue::array(Array items) {
    JsonValue v;
    v.type_ = Type::Array;
    v.array_ = std::move(items);
    return v;
}

JsonValue JsonValue::object(Object members) {
    JsonValue v;
    v.type_ = Type::Object;
    v.object_ = std::move(members);
    return v;
}

// Scans to the end instead of stopping at the first match, which is what lets the last of repeated
// names win: {"a":1,"a":2} gives 2. The pointer leads into this value's own members and must not
// outlive them.
const JsonValue* JsonValue::find(std::string_view name) const {
    const JsonValue* found = nullptr;
    for (const auto& [key, value] : object_) {
        if (key == name) found = &value;
    }
    return found;
}

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    JsonValue parseDocument() {
        skipWhiteSpace();
        JsonValue value = parseValue(0);
        skipWhiteSpace();
        if (pos_ != text_.size()) fail("unexpected text after the end of the JSON value");
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw JsonError("line " + std::to_string(line) + ", column " + std::to_string(column) +
                        ": " + what);
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    // Has no bounds check, so atEnd() must have been ruled out first.
    char peek() const { return text_[pos_]; }

    void skipWhiteSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            ++pos_;
        }
    }

    void expectWord(std::string_view word) {
        // substr stops at the end of the text, so a cut-off "tru" compares unequal instead of
        // reading too far.
        if (text_.substr(pos_, word.size()) != word) fail("unexpected character");
        pos_ += word.size();
    }

    // Picks the construct from its first byte, so white space must already be skipped. depth is
    // the number of containers open around this value; only objects and arrays add to it.
    JsonValue parseValue(int depth) {
        if (atEnd()) fail("unexpected end of the text");
        switch (peek()) {
        case '{': return parseObject(depth + 1);
        case '[': return parseArray(depth + 1);
        case '"': return JsonValue::string(parseString());
        case 't': expectWord("true"); return JsonValue::boolean(true);
        case 'f': expectWord("false"); return JsonValue::boolean(false);
        case 'n': expectWord("null"); return JsonValue();
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parseNumber();
            fail("unexpected character");
        }
    }

    void checkDepth(int depth) {
        // The outermost container has depth 1, so 256 levels pass and the 257th is refused. This
        // bounds the recursion, and with it the stack.
        if (depth > kMaxJsonDepth) fail("the values are nested too deeply");
    }

    JsonValue parseObject(int depth) {
        checkDepth(depth);
        ++pos_;  // {
        JsonValue::Object members;
        skipWhiteSpace();
        if (!atEnd() && peek() == '}') {
            ++pos_;
            return JsonValue::object(std::move(members));
        }
        while (true) {
            skipWhiteSpace();
            // Also reached after a comma, where a name must follow: {"a":1,} is refused here,
            // while {} has already returned above.
            if (atEnd() || peek() != '"') fail("expected a member name in double quotes");
            std::string name = parseString();
            skipWhiteSpace();
            if (atEnd() || peek() != ':') fail("expected ':' after the member name");
            ++pos_;
            skipWhiteSpace();
            JsonValue value = parseValue(depth);
            members.emplace_back(std::move(name), std::move(value));
            skipWhiteSpace();
            if (atEnd()) fail("unexpected end of the text inside an object");
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                return JsonValue::object(std::move(members));
            }
            fail("expected ',' or '}'");
        }
    }

    JsonValue parseArray(int depth) {
        checkDepth(depth);
        ++pos_;  // [
        JsonValue::Array items;
        skipWhiteSpace();
        if (!atEnd() && peek() == ']') {
            ++pos_;
            return JsonValue::array(std::move(items));
        }
        while (true) {
            skipWhiteSpace();
            // After a comma a value must follow: in [1,] parseValue meets the bracket and fails.
            items.push_back(parseValue(depth));
            skipWhiteSpace();
            if (atEnd()) fail("unexpected end of the text inside an array");
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                return JsonValue::array(std::move(items));
            }
            fail("expected ',' or ']'");
        }
    }

    // Takes exactly four digits, in either case, and shifts in four bits for each: 00e9 gives
    // 0xE9. pos_ moves only once all four are accepted.
    std::uint32_t parseHex4() {
        if (pos_ + 4 > text_.size()) fail("incomplete \\u escape");
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text_[pos_ + k];
            value <<= 4;
            if (c >= '0' && c <= '9') value |= c - '0';
            else if (c >= 'a' && c <= 'f') value |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') value |= c - 'A' + 10;
            else fail("invalid \\u escape");
        }
        pos_ += 4;
        return value;
    }

    std::string parseString() {
        ++pos_;  // opening quote
        std::string out;
        while (true) {
            if (atEnd()) fail("unterminated string");
            // Where char is signed, bytes from 0x80 up would be negative and fail the control
            // character test below.
            unsigned char c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c < 0x20) fail("control character inside a string");
            if (c == '\\') {
                ++pos_;
                if (atEnd()) fail("unterminated string");
                char e = peek();
                ++pos_;
                switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t unit = parseHex4();
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        if (text_.substr(pos_, 2) != "\\u") fail("lone surrogate in \\u escape");
                        pos_ += 2;
                        std::uint32_t low = parseHex4();
                        if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate in \\u escape");
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                        fail("lone surrogate in \\u escape");
                    }
                    appendUtf8(out, unit);
                    break;
                }
                default:
                    // Steps back onto the letter after the backslash, so that the error names its
                    // column.
                    --pos_;
                    fail("invalid escape sequence");
                }
                continue;
            }
            // Copies a whole UTF-8 sequence at a time; a length of 0 marks bytes that do not form
            // one.
            std::size_t length = utf8SequenceLength(text_, pos_);
            if (length == 0) fail("the text is not valid UTF-8");
            out.append(text_.substr(pos_, length));
            pos_ += length;
        }
    }

    JsonValue parseNumber() {
        std::size_t start = pos_;
        auto digit = [&] { return !atEnd() && peek() >= '0' && peek() <= '9'; };
        if (peek() == '-') ++pos_;
        if (!digit()) fail("invalid number");
        if (peek() == '0') {
            // A leading zero must stand alone: 0, -0 and 0.5 pass, 01 does not.
            ++pos_;
            if (digit()) fail("invalid number: leading zero");
        } else {
            while (digit()) ++pos_;
        }
        if (!atEnd() && peek() == '.') {
            ++pos_;
            if (!digit()) fail("invalid number: no digit after the decimal point");
            while (digit()) ++pos_;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++pos_;
            if (!atEnd() && (peek() == '+' || peek() == '-')) ++pos_;
            if (!digit()) fail("invalid number: no digit in the exponent");
            while (digit()) ++pos_;
        }
        std::string literal(text_.substr(start, pos_ - start));
        // from_chars rather than strtod: the tool runs under the user's locale, whose decimal point
        // may be a comma, and JSON's is always a point.
        double value = 0;
        auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
        if (error == std::errc::result_out_of_range || !std::isfinite(value)) {
            // The scan has already passed the literal; going back makes the error point at the
            // number's first byte.
            pos_ = start;
            fail("number out of range");
        }
        if (error != std::errc() || end != literal.data() + literal.size()) {
            pos_ = start;
            fail("invalid number");
        }
        return JsonValue::number(value);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

JsonValue parseJson(std::string_view text) { return Parser(text).parseDocument(); }

std::string jsonQuote(std::string_view text) {
    std::string out = "\"";
    // The loop header has no step because each branch moves i itself, by one byte or by a whole
    // sequence. The continue statements inside the switch go on with this loop.
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; ++i; continue;
        case '\\': out += "\\\\"; ++i; continue;
        case '\b': out += "\\b"; ++i; continue;
        case '\f': out += "\\f"; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++i;
            continue;
        }
        std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            // Skips just one byte, so every byte that starts no valid sequence gets its own
            // replacement and the text after it is kept.
            out += "\\ufffd";
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    out += '"';
    return out;
}

std::string jsonQuote(const std::optional<std::string>& text) {
    // The explicit string_view selects the other overload. An absent text gives null without
    // quotes, an empty one gives "".
    return text ? jsonQuote(std::string_view(*text)) : std::string("null");
}

}  // namespace airh::cli
