#pragma once
// The tool's command line: what the user asked for, checked before anything touches the handset.
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BookmarkFormats.h"

namespace airh::cli {

enum class Command { Help, Version, List, Get, Put, BookmarksExport, BookmarksImport };

struct Invocation {
    Command command = Command::Help;
    std::string devicePath;      // the handset's device (default: the driver's path)
    // --silence-limit: how long the line may stay silent before a read or write gives up
    // (default: the library's own)
    std::optional<std::chrono::milliseconds> silenceLimit;
    bool passwordFromStdin = false;
    // list
    bool json = false;
    // get: handset names; put: local paths; bookmarks import: the one file
    std::vector<std::string> operands;
    std::optional<std::string> destinationFolder;  // get --to
    bool replace = false;                          // put --replace
    // bookmarks export
    std::optional<BookmarkFormat> format;          // --format; else from -o's extension, else plist
    std::optional<std::string> outputPath;         // -o; else standard output
};

// A command line that does not make sense; what() is a one-line description.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// args without the program name. Options may stand before or after the command's operands;
// "--" ends the options, so that names beginning with "-" can be given.
Invocation parseCommandLine(const std::vector<std::string>& args);

// The --help text.
std::string helpText();
// "airh 1.0.0"
std::string versionText();

}  // namespace airh::cli
