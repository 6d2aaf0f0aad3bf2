// Reading an HTML bookmark file into its folders and links.
#include "BrowserBookmarkFile.h"

#include <map>

#include "BookmarkFormats.h"
#include "TextUtil.h"

namespace airh {

namespace {

struct Tag {
    std::string name;  // lower case; "/a" for an end tag
    std::map<std::string, std::string> attributes;  // names in lower case, values unescaped
};

class HtmlReader {
public:
    explicit HtmlReader(std::string_view text) : text_(text) {}

    BrowserBookmarkFile read() {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        skipWhiteSpace();
        std::string_view doctype = kBookmarkFileDoctype;
        if (asciiLower(text_.substr(pos_, doctype.size())) != asciiLower(doctype)) {
            throw BookmarkFileError(std::string("not a bookmark file: it must begin with ") +
                                    kBookmarkFileDoctype);
        }
        pos_ += doctype.size();

        BrowserBookmarkFile file;
        // The folder whose heading came last, until the list it opens (or a link) follows.
        std::optional<std::size_t> heading;
        // The folder of each open <DL> list; none for a list outside every folder.
        std::vector<std::optional<std::size_t>> lists;
        auto currentFolder = [&]() -> std::optional<std::size_t> {
            return lists.empty() ? std::nullopt : lists.back();
        };
        while (pos_ < text_.size()) {
            std::optional<Tag> tag = nextTag();
            if (!tag) break;
            if (tag->name == "h3") {
                file.folders.push_back({textUntil("/h3")});
                heading = file.folders.size() - 1;
            } else if (tag->name == "dl") {
                // A list without a heading before it belongs to the list around it.
                lists.push_back(heading ? heading : currentFolder());
                heading.reset();
            } else if (tag->name == "/dl") {
                if (!lists.empty()) lists.pop_back();
            } else if (tag->name == "a") {
                heading.reset();
                BrowserBookmarkFile::Link link;
                if (auto href = tag->attributes.find("href"); href != tag->attributes.end())
                    link.href = href->second;
                if (auto number = tag->attributes.find(asciiLower(kHtmlNumberAttribute));
                    number != tag->attributes.end())
                    link.number = number->second;
                link.folder = currentFolder();
                link.title = textUntil("/a");
                file.links.push_back(std::move(link));
            }
        }
        return file;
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

BrowserBookmarkFile BrowserBookmarkFile::read(std::string_view data) {
    return HtmlReader(data).read();
}

}  // namespace airh
