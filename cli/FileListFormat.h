#pragma once
// The directory listing as the tool prints it: a table for people, JSON for programs.
#include <optional>
#include <string>
#include <vector>

#include "AirHFile.h"

namespace airh::cli {

// Name, type, size and date in aligned columns, with a heading in the user's language (the rows
// are the same in every language). Dates in the locale's short date and the time to the minute;
// texts the handset gave in a form that could not be read as "?". Control characters in names
// are shown as "?" so that a name cannot drive the terminal.
std::string fileTable(const std::vector<AirHFile>& files);

// An array of {"name", "type", "size", "date"}; absent texts and dates are null, dates are local
// "YYYY-MM-DDTHH:MM:SS".
std::string fileListJson(const std::vector<AirHFile>& files);

// The date in the locale's short form ("%x %H:%M").
std::string shortDate(const AirHFile::Date& date);
// "2006-01-31T18:45:00", local time.
std::string isoLocalDate(const AirHFile::Date& date);

}  // namespace airh::cli
