#pragma once
// What a command line asks for, once parsed; and the failure of one that makes no sense. The
// command table's options fill it in, the commands read it.
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BookmarkFormats.h"

namespace airh::cli {

struct CommandEntry;

struct Invocation {
    const CommandEntry* command = nullptr;  // none with --help or --version
    bool help = false;                      // --help: the help text and nothing else
    bool version = false;                   // --version
    std::string devicePath;                 // the handset's device (default: the driver's path)
    // --silence-limit: how long the line may stay silent before a read or write gives up
    // (default: the library's own)
    std::optional<std::chrono::milliseconds> silenceLimit;
    bool passwordFromStdin = false;
    // The words after the command's name: handset names, local paths, the one bookmark file, the
    // folder to mount on.
    std::vector<std::string> operands;
    bool json = false;                             // list --json
    std::optional<std::string> destinationFolder;  // get --to
    bool replace = false;                          // put, restore --replace
    bool noConfirm = false;                        // put, mount --no-confirm: no listing after an upload
    std::optional<BookmarkFormat> format;          // bookmarks export --format
    std::optional<std::string> outputPath;         // bookmarks export -o; else standard output
    bool probe = false;                            // detect --probe
    bool readOnly = false;                         // mount --read-only
    bool check = false;                            // backup --check: compare, read no file data
    bool full = false;                             // backup --full: read every file again
    bool bookmarks = false;                        // restore --bookmarks
    bool dryRun = false;                           // restore --dry-run: say what would be sent
    bool desktop = false;                          // mount --desktop
    bool stop = false;                             // mount --stop
};

// A command line that does not make sense; what() is a one-line description.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace airh::cli
