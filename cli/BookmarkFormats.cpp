// Reading and writing bookmark lists as property lists, JSON and Netscape bookmark files.
#include "BookmarkFormats.h"

#include <climits>
#include <cmath>
#include <map>

#include "BookmarkArchive.h"
#include "JsonOutput.h"
#include "TextUtil.h"

namespace airh::cli {

std::optional<BookmarkFormat> bookmarkFormatNamed(std::string_view name) {
    if (name == "plist") return BookmarkFormat::Plist;
    if (name == "json") return BookmarkFormat::Json;
    if (name == "html") return BookmarkFormat::Html;
    return std::nullopt;
}

std::optional<BookmarkFormat> bookmarkFormatForPath(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string extension = asciiLower(name.substr(dot + 1));
    if (extension == "plist") return BookmarkFormat::Plist;
    if (extension == "json") return BookmarkFormat::Json;
    if (extension == "html" || extension == "htm") return BookmarkFormat::Html;
    return std::nullopt;
}

std::string formatBookmarks(const std::vector<AirHBookmark>& bookmarks, BookmarkFormat format) {
    switch (format) {
    case BookmarkFormat::Plist: return bookmarksToPlist(bookmarks);
    case BookmarkFormat::Json: return bookmarksToJson(bookmarks);
    case BookmarkFormat::Html: return bookmarksToHtml(bookmarks);
    }
    return {};
}

std::vector<AirHBookmark> parseBookmarks(std::string_view data, BookmarkFormat format) {
    switch (format) {
    case BookmarkFormat::Plist: return bookmarksFromPlist(data);
    case BookmarkFormat::Json: return bookmarksFromJson(data);
    case BookmarkFormat::Html: return bookmarksFromHtml(data);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// JSON

std::string bookmarksToJson(const std::vector<AirHBookmark>& bookmarks) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const AirHBookmark& b : bookmarks) {
        list.push_back({{"name", jsonText(b.bookmarkName())},
                        {"location", jsonText(b.location())},
                        {"number", b.number()},
                        {"folder", b.folder()}});
    }
    return jsonObjectLines(list);
}

namespace {

// Far deeper than a bookmark list goes (two levels); a file nested deeper is not one, and each
// level costs memory while it is read.
constexpr int kMaxJsonDepth = 256;

// nlohmann's message without its own prefix: "line 1, column 15: syntax error while parsing ...".
// What it quotes of the file is made safe for a terminal.
std::string jsonErrorText(const nlohmann::json::exception& error) {
    std::string_view text = error.what();
    if (text.substr(0, 1) == "[") {
        std::size_t end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    constexpr std::string_view kParseError = "parse error at ";
    if (text.substr(0, kParseError.size()) == kParseError) text.remove_prefix(kParseError.size());
    return printableText(text);
}

std::optional<std::string> optionalText(const nlohmann::json& item, const char* key,
                                        const std::string& where) {
    auto value = item.find(key);
    if (value == item.end() || value->is_null()) return std::nullopt;
    if (!value->is_string()) {
        throw BookmarkFileError(where + ": \"" + key + "\" must be a string or null");
    }
    return value->get<std::string>();
}

std::int32_t wholeNumber(const nlohmann::json& item, const char* key, const std::string& where) {
    auto value = item.find(key);
    if (value == item.end()) return 0;
    if (value->is_number()) {
        double n = value->get<double>();
        if (n == std::floor(n) && n >= INT32_MIN && n <= INT32_MAX) {
            return static_cast<std::int32_t>(n);
        }
    }
    throw BookmarkFileError(where + ": \"" + key + "\" must be a whole number");
}

}  // namespace

std::vector<AirHBookmark> bookmarksFromJson(std::string_view data) {
    auto limitDepth = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        bool opens = event == nlohmann::json::parse_event_t::object_start ||
                     event == nlohmann::json::parse_event_t::array_start;
        if (opens && depth >= kMaxJsonDepth) {
            throw BookmarkFileError("not valid JSON: the values are nested too deeply");
        }
        return true;
    };
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(data.begin(), data.end(), limitDepth);
    } catch (const nlohmann::json::exception& error) {
        throw BookmarkFileError("not valid JSON: " + jsonErrorText(error));
    }
    if (!document.is_array()) {
        throw BookmarkFileError("a JSON bookmark list must be an array of objects");
    }
    std::vector<AirHBookmark> bookmarks;
    for (std::size_t i = 0; i < document.size(); ++i) {
        const nlohmann::json& item = document[i];
        std::string where = "bookmark " + std::to_string(i + 1);
        if (!item.is_object()) throw BookmarkFileError(where + ": not an object");
        AirHBookmark bookmark;
        bookmark.setBookmarkName(optionalText(item, "name", where));
        bookmark.setLocation(optionalText(item, "location", where));
        bookmark.setNumber(wholeNumber(item, "number", where));
        bookmark.setFolder(wholeNumber(item, "folder", where));
        bookmarks.push_back(std::move(bookmark));
    }
    return bookmarks;
}

// ---------------------------------------------------------------------------------------------
// HTML

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string htmlUnescape(std::string_view text) {
    static const std::map<std::string, std::uint32_t> kNamed = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0},
    };
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        std::size_t semicolon = text.find(';', i + 1);
        // References are short; a ';' far away belongs to something else.
        if (semicolon == std::string_view::npos || semicolon - i > 32) {
            out += text[i++];
            continue;
        }
        std::string_view body = text.substr(i + 1, semicolon - i - 1);
        std::optional<std::uint32_t> codePoint;
        if (!body.empty() && body[0] == '#') {
            bool hexadecimal = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
            std::string_view digits = body.substr(hexadecimal ? 2 : 1);
            std::uint32_t value = 0;
            bool valid = !digits.empty();
            for (char c : digits) {
                int d;
                if (c >= '0' && c <= '9') d = c - '0';
                else if (hexadecimal && c >= 'a' && c <= 'f') d = c - 'a' + 10;
                else if (hexadecimal && c >= 'A' && c <= 'F') d = c - 'A' + 10;
                else { valid = false; break; }
                value = value * (hexadecimal ? 16 : 10) + d;
                if (value > 0x10FFFF) value = 0x110000;  // keeps the value bounded
            }
            if (valid) {
                bool usable = value != 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
                codePoint = usable ? value : 0xFFFD;
            }
        } else {
            auto named = kNamed.find(std::string(body));
            if (named != kNamed.end()) codePoint = named->second;
        }
        if (!codePoint) {
            out += text[i++];
            continue;
        }
        appendUtf8(out, *codePoint);
        i = semicolon + 1;
    }
    return out;
}

std::string bookmarksToHtml(const std::vector<AirHBookmark>& bookmarks) {
    std::map<std::int32_t, std::vector<const AirHBookmark*>> folders;
    for (const AirHBookmark& b : bookmarks) folders[b.folder()].push_back(&b);

    std::string out = std::string(kNetscapeDoctype) +
                      "\n<!-- This is an automatically generated file.\n"
                      "     It will be read and overwritten.\n"
                      "     DO NOT EDIT! -->\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                      "<TITLE>Bookmarks</TITLE>\n"
                      "<H1>Bookmarks</H1>\n"
                      "<DL><p>\n";
    for (const auto& [folder, members] : folders) {
        out += "    <DT><H3>Folder " + std::to_string(folder) + "</H3>\n    <DL><p>\n";
        for (const AirHBookmark* b : members) {
            out += "        <DT><A";
            if (b->location()) out += " HREF=\"" + htmlEscape(*b->location()) + "\"";
            out += std::string(" ") + kHtmlNumberAttribute + "=\"" + std::to_string(b->number()) +
                   "\">";
            out += htmlEscape(b->bookmarkName().value_or(std::string())) + "</A>\n";
        }
        out += "    </DL><p>\n";
    }
    out += "</DL><p>\n";
    return out;
}

namespace {

struct Tag {
    std::string name;  // lower case; "/a" for an end tag
    std::map<std::string, std::string> attributes;  // names in lower case, values unescaped
};

class HtmlReader {
public:
    explicit HtmlReader(std::string_view text) : text_(text) {}

    std::vector<AirHBookmark> read() {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        skipWhiteSpace();
        std::string_view doctype = kNetscapeDoctype;
        if (asciiLower(text_.substr(pos_, doctype.size())) != asciiLower(doctype)) {
            throw BookmarkFileError(std::string("not a bookmark file: it must begin with ") +
                                    kNetscapeDoctype);
        }
        pos_ += doctype.size();

        std::vector<AirHBookmark> bookmarks;
        // The folder the next <DL> opens, when a heading came before it.
        bool headingSeen = false;
        std::int32_t headingFolder = 0;
        std::vector<std::int32_t> folders;          // folders of the open <DL> lists
        while (pos_ < text_.size()) {
            std::optional<Tag> tag = nextTag();
            if (!tag) break;
            if (tag->name == "h3") {
                std::string title = textUntil("/h3");
                std::optional<std::int32_t> titled = folderOfTitle(title);
                headingFolder = titled ? *titled : currentFolder(folders);
                headingSeen = true;
            } else if (tag->name == "dl") {
                folders.push_back(headingSeen ? headingFolder : currentFolder(folders));
                headingSeen = false;
            } else if (tag->name == "/dl") {
                if (!folders.empty()) folders.pop_back();
            } else if (tag->name == "a") {
                std::size_t start = tagStart_;
                AirHBookmark bookmark;
                auto href = tag->attributes.find("href");
                if (href != tag->attributes.end()) bookmark.setLocation(href->second);
                else bookmark.setLocation(std::nullopt);
                auto number = tag->attributes.find(asciiLower(kHtmlNumberAttribute));
                if (number != tag->attributes.end()) {
                    bookmark.setNumber(wholeNumber(number->second, start));
                }
                bookmark.setFolder(currentFolder(folders));
                bookmark.setBookmarkName(textUntil("/a"));
                bookmarks.push_back(std::move(bookmark));
            }
        }
        return bookmarks;
    }

private:
    [[noreturn]] void fail(const std::string& what, std::size_t line) const {
        throw BookmarkFileError("line " + std::to_string(line) + ": " + what);
    }

    std::size_t lineAt(std::size_t position) const {
        std::size_t line = 1;
        for (std::size_t i = 0; i < position && i < text_.size(); ++i) {
            if (text_[i] == '\n') ++line;
        }
        return line;
    }

    static std::int32_t currentFolder(const std::vector<std::int32_t>& folders) {
        return folders.empty() ? 0 : folders.back();
    }

    // "Folder 12" names handset folder 12; any other title names none.
    static std::optional<std::int32_t> folderOfTitle(std::string_view title) {
        constexpr std::string_view kPrefix = "Folder ";
        std::size_t begin = title.find_first_not_of(" \t\r\n");
        std::size_t end = title.find_last_not_of(" \t\r\n");
        if (begin == std::string_view::npos) return std::nullopt;
        title = title.substr(begin, end - begin + 1);
        if (title.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
        std::string_view digits = title.substr(kPrefix.size());
        if (digits.empty() || digits.size() > 9) return std::nullopt;
        std::int32_t value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    }

    std::int32_t wholeNumber(const std::string& text, std::size_t tagPosition) const {
        std::string_view digits = text;
        bool negative = !digits.empty() && digits[0] == '-';
        if (negative) digits.remove_prefix(1);
        bool valid = !digits.empty() && digits.size() <= 9;
        std::int32_t value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') valid = false;
            else value = value * 10 + (c - '0');
            if (!valid) break;
        }
        if (!valid) {
            fail(std::string("the ") + kHtmlNumberAttribute + " attribute must be a whole number",
                 lineAt(tagPosition));
        }
        return negative ? -value : value;
    }

    void skipWhiteSpace() {
        while (pos_ < text_.size() && std::string_view(" \t\r\n").find(text_[pos_]) !=
                                          std::string_view::npos) {
            ++pos_;
        }
    }

    // Skips text up to the next tag and reads it; comments and declarations are passed over.
    // No value at the end of the text.
    std::optional<Tag> nextTag() {
        while (true) {
            std::size_t open = text_.find('<', pos_);
            if (open == std::string_view::npos) {
                pos_ = text_.size();
                return std::nullopt;
            }
            pos_ = open;
            std::optional<Tag> tag = readTagAt();
            if (tag) return tag;
        }
    }

    // Text (character references resolved) up to the end tag endName; tags inside are dropped.
    std::string textUntil(const std::string& endName) {
        std::size_t start = pos_;
        std::string raw;
        while (true) {
            std::size_t open = text_.find('<', pos_);
            if (open == std::string_view::npos) {
                fail("<" + endName.substr(1) + "> is not closed", lineAt(start));
            }
            raw.append(text_.substr(pos_, open - pos_));
            pos_ = open;
            std::optional<Tag> tag = readTagAt();
            if (tag && tag->name == endName) return htmlUnescape(raw);
            if (!tag && pos_ == open + 1) raw += '<';  // a '<' that starts no tag is text
        }
    }

    // Reads the markup at pos_ (which is '<'). A comment or declaration gives no value; so does a
    // '<' that starts no tag, which is then taken as text.
    std::optional<Tag> readTagAt() {
        tagStart_ = pos_;
        if (text_.substr(pos_, 4) == "<!--") {
            std::size_t end = text_.find("-->", pos_ + 4);
            if (end == std::string_view::npos) fail("a comment is not closed", lineAt(tagStart_));
            pos_ = end + 3;
            return std::nullopt;
        }
        if (text_.substr(pos_, 2) == "<!" || text_.substr(pos_, 2) == "<?") {
            std::size_t end = text_.find('>', pos_);
            if (end == std::string_view::npos) fail("a declaration is not closed", lineAt(tagStart_));
            pos_ = end + 1;
            return std::nullopt;
        }
        std::size_t i = pos_ + 1;
        Tag tag;
        if (i < text_.size() && text_[i] == '/') {
            tag.name = "/";
            ++i;
        }
        auto isNameChar = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        };
        std::size_t nameStart = i;
        while (i < text_.size() && isNameChar(text_[i])) ++i;
        if (i == nameStart) {
            ++pos_;  // a lone '<' in text
            return std::nullopt;
        }
        tag.name += asciiLower(text_.substr(nameStart, i - nameStart));
        while (true) {
            while (i < text_.size() && std::string_view(" \t\r\n/").find(text_[i]) !=
                                           std::string_view::npos) {
                ++i;
            }
            if (i >= text_.size()) fail("a tag is not closed", lineAt(tagStart_));
            if (text_[i] == '>') {
                pos_ = i + 1;
                return tag;
            }
            std::size_t attrStart = i;
            while (i < text_.size() &&
                   std::string_view(" \t\r\n=>/").find(text_[i]) == std::string_view::npos) {
                ++i;
            }
            std::string name = asciiLower(text_.substr(attrStart, i - attrStart));
            while (i < text_.size() && std::string_view(" \t\r\n").find(text_[i]) !=
                                           std::string_view::npos) {
                ++i;
            }
            std::string value;
            if (i < text_.size() && text_[i] == '=') {
                ++i;
                while (i < text_.size() && std::string_view(" \t\r\n").find(text_[i]) !=
                                               std::string_view::npos) {
                    ++i;
                }
                if (i >= text_.size()) fail("a tag is not closed", lineAt(tagStart_));
                if (text_[i] == '"' || text_[i] == '\'') {
                    char quote = text_[i];
                    std::size_t end = text_.find(quote, i + 1);
                    if (end == std::string_view::npos) {
                        fail("an attribute value is not closed", lineAt(tagStart_));
                    }
                    value = htmlUnescape(text_.substr(i + 1, end - i - 1));
                    i = end + 1;
                } else {
                    std::size_t valueStart = i;
                    while (i < text_.size() &&
                           std::string_view(" \t\r\n>").find(text_[i]) == std::string_view::npos) {
                        ++i;
                    }
                    value = htmlUnescape(text_.substr(valueStart, i - valueStart));
                }
            }
            if (!name.empty()) tag.attributes[name] = std::move(value);
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t tagStart_ = 0;
};

}  // namespace

std::vector<AirHBookmark> bookmarksFromHtml(std::string_view data) {
    return HtmlReader(data).read();
}

}  // namespace airh::cli
