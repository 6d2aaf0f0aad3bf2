// The file list as a table for a terminal and as JSON.
#include "FileListFormat.h"

#include <ctime>

#include "JsonOutput.h"
#include "TextUtil.h"

namespace airh::cli {

namespace {

constexpr char kUnreadable[] = "?";

std::string formatLocal(const AirHFile::Date& date, const char* format) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) return kUnreadable;
    char text[128];
    std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

bool isWide(std::uint32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

std::string padRight(const std::string& text, std::size_t width) {
    std::size_t used = displayWidth(text);
    return used >= width ? text : text + std::string(width - used, ' ');
}

std::string padLeft(const std::string& text, std::size_t width) {
    std::size_t used = displayWidth(text);
    return used >= width ? text : std::string(width - used, ' ') + text;
}

}  // namespace

std::size_t displayWidth(const std::string& text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            ++width;
            ++i;
            continue;
        }
        std::uint32_t c = static_cast<unsigned char>(text[i]);
        if (length > 1) {
            c &= 0x7F >> length;
            for (std::size_t k = 1; k < length; ++k) {
                c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
        }
        width += isWide(c) ? 2 : 1;
        i += length;
    }
    return width;
}

std::string shortDate(const AirHFile::Date& date) { return formatLocal(date, "%x %H:%M"); }

std::string isoLocalDate(const AirHFile::Date& date) {
    return formatLocal(date, "%Y-%m-%dT%H:%M:%S");
}

std::string fileTable(const std::vector<AirHFile>& files) {
    struct Row {
        std::string name, type, size, date;
    };
    std::vector<Row> rows{{"Name", "Type", "Size", "Date"}};
    for (const AirHFile& file : files) {
        rows.push_back({file.fileName() ? printableText(*file.fileName()) : kUnreadable,
                        file.fileType() ? printableText(*file.fileType()) : kUnreadable,
                        std::to_string(file.fileSize()),
                        file.fileDate() ? shortDate(*file.fileDate()) : kUnreadable});
    }
    std::size_t nameWidth = 0, typeWidth = 0, sizeWidth = 0;
    for (const Row& row : rows) {
        nameWidth = std::max(nameWidth, displayWidth(row.name));
        typeWidth = std::max(typeWidth, displayWidth(row.type));
        sizeWidth = std::max(sizeWidth, displayWidth(row.size));
    }
    std::string out;
    for (const Row& row : rows) {
        out += padRight(row.name, nameWidth) + "  " + padRight(row.type, typeWidth) + "  " +
               padLeft(row.size, sizeWidth) + "  " + row.date + "\n";
    }
    return out;
}

std::string fileListJson(const std::vector<AirHFile>& files) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const AirHFile& file : files) {
        std::optional<std::string> date;
        if (file.fileDate()) date = isoLocalDate(*file.fileDate());
        list.push_back({{"name", jsonText(file.fileName())},
                        {"type", jsonText(file.fileType())},
                        {"size", file.fileSize()},
                        {"date", jsonText(date)}});
    }
    return jsonObjectLines(list);
}

}  // namespace airh::cli
