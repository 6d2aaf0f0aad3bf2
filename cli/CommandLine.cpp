#include "CommandLine.h"

#include <cmath>

#include "AirHPhone.h"

namespace airh::cli {

namespace {

// The longest silence limit taken: an hour is more patience than any line needs.
constexpr int kMaxSilenceSeconds = 3600;

// Seconds, fractions allowed ("0.5"), above zero and at most an hour.
std::chrono::milliseconds silenceLimitFrom(const std::string& name, const std::string& text) {
    std::size_t used = 0;
    double seconds = 0;
    try {
        seconds = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    auto limit = std::chrono::milliseconds(std::llround(seconds * 1000));
    if (used == 0 || used != text.size() || !(seconds <= kMaxSilenceSeconds) || limit.count() <= 0)
        throw UsageError(name + " needs a number of seconds above 0 and at most " +
                         std::to_string(kMaxSilenceSeconds) + ", not '" + text + "'");
    return limit;
}

// Splits "--name=value" into its two parts; a plain "--name" has no value.
std::pair<std::string, std::optional<std::string>> splitOption(const std::string& arg) {
    if (arg.rfind("--", 0) == 0) {
        std::size_t equals = arg.find('=');
        if (equals != std::string::npos) return {arg.substr(0, equals), arg.substr(equals + 1)};
    }
    return {arg, std::nullopt};
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : args_(args) {}

    Invocation parse() {
        Invocation inv;
        inv.devicePath = kDefaultDevicePath;
        std::vector<std::string> words;  // the command's words and operands, in order
        bool optionsEnded = false;
        bool help = false, version = false;
        // Options that belong to one command, checked once the command is known.
        std::vector<std::string> commandOptions;

        for (index_ = 0; index_ < args_.size(); ++index_) {
            const std::string& arg = args_[index_];
            if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
                words.push_back(arg);
                continue;
            }
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            auto [name, inlineValue] = splitOption(arg);
            if (name == "--help" || name == "-h") {
                noValue(name, inlineValue);
                help = true;
            } else if (name == "--version") {
                noValue(name, inlineValue);
                version = true;
            } else if (name == "--device") {
                inv.devicePath = value(name, inlineValue);
                if (inv.devicePath.empty()) throw UsageError("--device needs a path");
            } else if (name == "--silence-limit") {
                inv.silenceLimit = silenceLimitFrom(name, value(name, inlineValue));
            } else if (name == "--password-stdin") {
                noValue(name, inlineValue);
                inv.passwordFromStdin = true;
            } else if (name == "--json") {
                noValue(name, inlineValue);
                inv.json = true;
                commandOptions.push_back(name);
            } else if (name == "--to") {
                inv.destinationFolder = value(name, inlineValue);
                if (inv.destinationFolder->empty()) throw UsageError("--to needs a folder");
                commandOptions.push_back(name);
            } else if (name == "--replace") {
                noValue(name, inlineValue);
                inv.replace = true;
                commandOptions.push_back(name);
            } else if (name == "--format") {
                std::string formatName = value(name, inlineValue);
                inv.format = bookmarkFormatNamed(formatName);
                if (!inv.format) {
                    throw UsageError("unknown format '" + formatName +
                                     "' (use plist, json or html)");
                }
                commandOptions.push_back(name);
            } else if (name == "-o" || name == "--output") {
                inv.outputPath = value(name, inlineValue);
                if (inv.outputPath->empty()) throw UsageError(name + " needs a file name");
                commandOptions.push_back("-o");
            } else {
                throw UsageError("unknown option '" + arg + "'");
            }
        }

        if (help) {
            inv.command = Command::Help;
            return inv;
        }
        if (version) {
            inv.command = Command::Version;
            return inv;
        }
        if (words.empty()) throw UsageError("no command given");

        const std::string command = words.front();
        std::vector<std::string> operands(words.begin() + 1, words.end());
        std::vector<std::string> allowed;
        if (command == "list") {
            inv.command = Command::List;
            allowed = {"--json"};
            if (!operands.empty()) throw UsageError("list takes no operands");
        } else if (command == "get") {
            inv.command = Command::Get;
            allowed = {"--to"};
            if (operands.empty()) throw UsageError("get needs the name of at least one file");
        } else if (command == "put") {
            inv.command = Command::Put;
            allowed = {"--replace"};
            if (operands.empty()) throw UsageError("put needs at least one file");
        } else if (command == "bookmarks") {
            if (operands.empty()) throw UsageError("bookmarks needs 'export' or 'import'");
            std::string sub = operands.front();
            operands.erase(operands.begin());
            if (sub == "export") {
                inv.command = Command::BookmarksExport;
                allowed = {"--format", "-o"};
                if (!operands.empty()) throw UsageError("bookmarks export takes no operands");
            } else if (sub == "import") {
                inv.command = Command::BookmarksImport;
                if (operands.size() != 1) throw UsageError("bookmarks import needs one file");
            } else {
                throw UsageError("unknown bookmarks command '" + sub + "'");
            }
        } else {
            throw UsageError("unknown command '" + command + "'");
        }
        for (const std::string& option : commandOptions) {
            bool ok = false;
            for (const std::string& a : allowed) ok = ok || a == option;
            if (!ok) throw UsageError(option + " does not apply to this command");
        }
        inv.operands = std::move(operands);
        return inv;
    }

private:
    void noValue(const std::string& name, const std::optional<std::string>& inlineValue) {
        if (inlineValue) throw UsageError(name + " takes no value");
    }

    std::string value(const std::string& name, const std::optional<std::string>& inlineValue) {
        if (inlineValue) return *inlineValue;
        if (index_ + 1 >= args_.size()) throw UsageError(name + " needs a value");
        return args_[++index_];
    }

    const std::vector<std::string>& args_;
    std::size_t index_ = 0;
};

}  // namespace

Invocation parseCommandLine(const std::vector<std::string>& args) { return Parser(args).parse(); }

std::string helpText() {
    return std::string(
               "Usage: airh [--device PATH] [--password-stdin] list [--json]\n"
               "  or:  airh [--device PATH] [--password-stdin] get NAME... [--to DIR]\n"
               "  or:  airh [--device PATH] [--password-stdin] put FILE... [--replace]\n"
               "  or:  airh [--device PATH] [--password-stdin] bookmarks export "
               "[--format plist|json|html] [-o FILE]\n"
               "  or:  airh [--device PATH] [--password-stdin] bookmarks import FILE\n"
               "  or:  airh --help | --version\n"
               "\n"
               "Files and bookmarks of the AH-K3001V (AIR-EDGE PHONE).\n"
               "\n"
               "Commands:\n"
               "  list                 the files in the handset: name, type, size, date\n"
               "  get NAME...          copy files out of the handset (names as list shows them)\n"
               "                       into DIR (default: the current folder); a name already\n"
               "                       taken there gets a number (photo-1.jpg)\n"
               "  put FILE...          copy files into the handset; a name the handset already\n"
               "                       has is refused unless --replace is given\n"
               "  bookmarks export     the handset's browser bookmarks to FILE or standard output\n"
               "                       (format: from --format, else FILE's extension, else plist)\n"
               "  bookmarks import     write the bookmarks of FILE into the handset (.plist, .json,\n"
               "                       .html or .htm; at most 100, folders 0 to 19)\n"
               "\n"
               "Options:\n"
               "  --device PATH        the handset's serial device (default: ") +
           kDefaultDevicePath +
           ")\n"
           "  --password-stdin     read the password from the first line of standard input;\n"
           "                       otherwise it comes from the keyring, or is asked for on\n"
           "                       the terminal\n"
           "  --silence-limit SEC  give up when the handset sends nothing, or takes nothing,\n"
           "                       for SEC seconds (default " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kDefaultSilenceLimit)
                              .count()) +
           "); a slow line is never cut\n"
           "\n"
           "Exit status: 0 done, 1 failed, 2 wrong usage, 3 password missing or refused.\n";
}

std::string versionText() { return std::string("airh ") + AIRH_VERSION; }

}  // namespace airh::cli
