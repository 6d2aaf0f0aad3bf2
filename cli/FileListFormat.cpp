// The file list as a table for a terminal and as JSON.
#include "FileListFormat.h"

#include <ctime>

#include "UserText.h"
#include "JsonOutput.h"
#include "TextUtil.h"

namespace airh::cli {

namespace {

// Turns the handset's file records into text, either an aligned table or a JSON array. Both take
// their dates through formatLocal, so they show the same local time in different patterns. The
// table passes names and types through printableText and puts a question mark where a value is
// absent, while the JSON hands absent values to jsonText as empty optionals.
constexpr char kUnreadable[] = "?";

// The time zone is the process's own, through localtime_r. strftime returns 0 when the result does
// not fit the buffer, and the date is then an empty string, not a question mark.
std::string formatLocal(const AirHFile::Date& date, const char* format) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) return kUnreadable;
    char text[128];
    std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

// Width is counted in terminal columns, not bytes, since names may hold multibyte characters. Text
// already at or over the width comes back uncut.
std::string padRight(const std::string& text, std::size_t width) {
    std::size_t used = displayWidth(text);
    return used >= width ? text : text + std::string(width - used, ' ');
}

std::string padLeft(const std::string& text, std::size_t width) {
    std::size_t used = displayWidth(text);
    return used >= width ? text : std::string(width - used, ' ') + text;
}

}  // namespace

std::string shortDate(const AirHFile::Date& date) { return formatLocal(date, "%x %H:%M"); }

std::string isoLocalDate(const AirHFile::Date& date) {
    return formatLocal(date, "%Y-%m-%dT%H:%M:%S");
}

std::string fileTable(const std::vector<AirHFile>& files) {
    struct Row {
        std::string name, type, size, date;
    };
    // The heading is for people and in their language; the rows are the same in every language.
    std::vector<Row> rows{{translate("airh", "Name"), translate("airh", "Type"),
                           translate("airh", "Size"), translate("airh", "Date")}};
    for (const AirHFile& file : files) {
        rows.push_back({file.fileName() ? printableText(*file.fileName()) : kUnreadable,
                        file.fileType() ? printableText(*file.fileType()) : kUnreadable,
                        std::to_string(file.fileSize()),
                        file.fileDate() ? shortDate(*file.fileDate()) : kUnreadable});
    }
    // The heading is one of the rows, so a translated heading longer than its data widens the
    // column. With the sizes 7 and 12345 under "Size", the width is 5 and the heading gets one
    // leading space. The date comes last and needs no width.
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
