// Bookmark lists as property lists, JSON and HTML bookmark files, and the files themselves.
#include "BookmarkFormats.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include "AirHPhoneException.h"
#include "BookmarkArchive.h"
#include "FileDescriptor.h"
#include "BookmarkLimits.h"
#include "JsonOutput.h"
#include "TextUtil.h"

namespace airh {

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

// nlohmann's out_of_range error for a number too large for a double.
constexpr int kJsonNumberOverflow = 406;

// Where the JSON parser gave up, from the count of characters it had read (byte): "line 2,
// column 11", and what it found there: the last character read, or the end of the text.
std::string jsonSyntaxError(std::string_view data, std::size_t byte) {
    const std::string_view read = data.substr(0, std::min(byte, data.size()));
    const std::size_t lastBreak = read.rfind('\n');
    const std::size_t lineStart = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    const auto line = 1 + std::count(read.begin(), read.end(), '\n');
    std::string where = "line " + std::to_string(line) + ", column " + std::to_string(byte - lineStart);
    if (byte == 0 || byte > data.size()) return where + ": the file ends too soon";
    const std::size_t at = byte - 1;
    const std::size_t length = utf8SequenceLength(data, at);
    if (length == 0) return where + ": a byte that is not UTF-8";
    const auto c = static_cast<unsigned char>(data[at]);
    if (c < 0x20 || c == 0x7F) {
        char code[8];
        std::snprintf(code, sizeof code, "U+%04X", c);
        return where + ": a control character (" + code + ") where none may stand";
    }
    return where + ": unexpected '" + printableText(data.substr(at, length)) + "'";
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
    } catch (const nlohmann::json::parse_error& error) {
        throw BookmarkFileError("not valid JSON: " + jsonSyntaxError(data, error.byte));
    } catch (const nlohmann::json::out_of_range& error) {
        if (error.id == kJsonNumberOverflow)
            throw BookmarkFileError("not valid JSON: number overflow (a number too large to read)");
        throw BookmarkFileError("not valid JSON");
    } catch (const nlohmann::json::exception&) {
        throw BookmarkFileError("not valid JSON");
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
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string bookmarksToHtml(const std::vector<AirHBookmark>& bookmarks) {
    std::map<std::int32_t, std::vector<const AirHBookmark*>> folders;
    for (const AirHBookmark& b : bookmarks) folders[b.folder()].push_back(&b);

    std::string out = std::string(kBookmarkFileDoctype) +
                      "\n<!-- This is an automatically generated file.\n"
                      "     It will be read and overwritten.\n"
                      "     DO NOT EDIT! -->\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                      "<TITLE>Bookmarks</TITLE>\n"
                      "<H1>Bookmarks</H1>\n"
                      "<DL><p>\n";
    for (const auto& [folder, members] : folders) {
        out += std::string("    <DT><H3>") + kHtmlFolderTitle + std::to_string(folder) +
               "</H3>\n    <DL><p>\n";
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


// ---------------------------------------------------------------------------------------------
// Files

namespace {

using Kind = AirHPhoneException::Kind;

std::string systemReason(int error) { return std::strerror(error); }

// Writes a new file that nobody else has, onto the disk; removes it again when it cannot be
// completed.
void writeNewFile(const std::filesystem::path& path, const std::string& data, Kind cannotCreate) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() == -1) throw AirHPhoneException(cannotCreate, systemReason(errno));
    int error = writeAll(fd.get(), data.data(), data.size());
    if (!error && ::fsync(fd.get()) == -1) error = errno;
    if (fd.reset() == -1 && !error) error = errno;
    if (error) {
        ::unlink(path.c_str());
        throw AirHPhoneException(Kind::CannotWriteFile, systemReason(error));
    }
}

}  // namespace

std::string readBookmarkFileData(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd == -1) throw AirHPhoneException(Kind::CannotReadFile, systemReason(errno));
    std::string data;
    char chunk[4096];
    while (true) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            throw AirHPhoneException(Kind::CannotReadFile, systemReason(error));
        }
        if (n == 0) break;
        data.append(chunk, static_cast<std::size_t>(n));
        if (data.size() > kMaxBookmarkFileBytes) {
            ::close(fd);
            throw AirHPhoneException(Kind::NotABookmarkList);
        }
    }
    ::close(fd);
    return data;
}

void writeBookmarksFile(const std::filesystem::path& path,
                        const std::vector<AirHBookmark>& bookmarks, BookmarkFormat format,
                        bool overwrite) {
    std::string data = formatBookmarks(bookmarks, format);
    if (!overwrite) {
        writeNewFile(path, data, Kind::CannotCreateFile);
        return;
    }
    // Written beside the file under a name of its own, then renamed over it.
    static std::atomic<unsigned> serial{0};
    std::filesystem::path temporary = path;
    temporary += ".airh-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    writeNewFile(temporary, data, Kind::CannotWriteFile);
    if (::rename(temporary.c_str(), path.c_str()) == -1) {
        int error = errno;
        ::unlink(temporary.c_str());
        throw AirHPhoneException(Kind::CannotWriteFile, systemReason(error));
    }
}

}  // namespace airh
