// Parsing the command line and writing --help, both from the command table.
#include "CommandLine.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "AirHPhone.h"
#include "UserText.h"

namespace airh::cli {

namespace {

// The column of the terms that --help's lists of commands and options describe.
constexpr std::size_t kTermWidth = 19;

// Splits "--name=value" into its two parts; a plain "--name" has no value.
std::pair<std::string, std::optional<std::string>> splitOption(const std::string& arg) {
    if (arg.rfind("--", 0) == 0) {
        std::size_t equals = arg.find('=');
        if (equals != std::string::npos) return {arg.substr(0, equals), arg.substr(equals + 1)};
    }
    return {arg, std::nullopt};
}

bool isNamed(const CommandOption& option, const std::string& name) {
    return option.name == name || (!option.otherName.empty() && option.otherName == name);
}

// The first word of a command's name: "bookmarks" of "bookmarks export".
std::string firstWord(const std::string& name) { return name.substr(0, name.find(' ')); }

// How many operands a command takes, from the way its usage line shows them: "FILE" one,
// "NAME..." one or more, "[MOUNTPOINT]" none or one (the command itself decides when it needs
// it), "DIR [NAME...]" one or more. No limit when most is empty.
struct OperandRange {
    std::size_t least = 0;
    std::optional<std::size_t> most = 0;
};

OperandRange operandRange(const CommandEntry& command) {
    OperandRange range;
    std::size_t words = 0;
    bool repeated = false;
    for (std::size_t start = 0; start < command.operands.size();) {
        std::size_t end = command.operands.find(' ', start);
        if (end == std::string::npos) end = command.operands.size();
        const std::string_view word = std::string_view(command.operands).substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        ++words;
        if (word.front() != '[') ++range.least;
        const std::string_view bare = word.back() == ']' ? word.substr(0, word.size() - 1) : word;
        if (bare.size() > 3 && bare.substr(bare.size() - 3) == "...") repeated = true;
    }
    range.most = repeated ? std::nullopt : std::optional<std::size_t>(words);
    return range;
}

class Parser {
public:
    Parser(const std::vector<std::string>& args, const CommandTable& table)
        : args_(args), table_(table) {}

    Invocation parse() {
        Invocation invocation;
        invocation.devicePath = kDefaultDevicePath;
        std::vector<std::string> words;  // the command's words and operands, in order
        // Options that belong to single commands, checked once the command is known.
        std::vector<const CommandOption*> commandOptions;
        bool optionsEnded = false;

        for (std::size_t index = 0; index < args_.size(); ++index) {
            const std::string& arg = args_[index];
            if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
                words.push_back(arg);
                continue;
            }
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            auto [name, inlineValue] = splitOption(arg);
            auto [option, general] = findOption(name);
            if (!option) throw UsageError(translate("airh", "unknown option '%1'").arg(arg));
            std::string value;
            if (option->valueName.empty()) {
                if (inlineValue) throw UsageError(translate("airh", "%1 takes no value").arg(name));
            } else if (inlineValue) {
                value = *inlineValue;
            } else {
                if (index + 1 >= args_.size()) {
                    throw UsageError(translate("airh", "%1 needs a value").arg(name));
                }
                value = args_[++index];
            }
            option->store(invocation, name, value);
            if (!general) commandOptions.push_back(option);
        }
        if (invocation.help || invocation.version) return invocation;

        if (words.empty()) throw UsageError(translate("airh", "no command given"));
        const CommandEntry& command = findCommand(words);
        invocation.command = &command;
        std::size_t nameWords = static_cast<std::size_t>(std::count(command.name.begin(),
                                                                    command.name.end(), ' ')) + 1;
        words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(nameWords));
        checkOperands(command, words);
        for (const CommandOption* option : commandOptions) {
            if (std::find(command.options.begin(), command.options.end(), option) ==
                command.options.end()) {
                throw UsageError(
                    translate("airh", "%1 does not apply to this command").arg(option->name));
            }
        }
        invocation.operands = std::move(words);
        return invocation;
    }

private:
    // The option of that name, and whether it is one of every command.
    std::pair<const CommandOption*, bool> findOption(const std::string& name) const {
        for (const CommandOption* option : table_.generalOptions) {
            if (isNamed(*option, name)) return {option, true};
        }
        for (const CommandEntry& command : table_.commands) {
            for (const CommandOption* option : command.options) {
                if (isNamed(*option, name)) return {option, false};
            }
        }
        return {nullptr, false};
    }

    // The command the words begin with: its first word, and the second for commands that have
    // one ("bookmarks export").
    const CommandEntry& findCommand(const std::vector<std::string>& words) const {
        const std::string& first = words.front();
        std::vector<const CommandEntry*> group;
        for (const CommandEntry& command : table_.commands) {
            if (command.name == first) return command;
            if (firstWord(command.name) == first) group.push_back(&command);
        }
        if (group.empty()) throw UsageError(translate("airh", "unknown command '%1'").arg(first));
        if (words.size() < 2) {
            std::string choices = "'" + group.front()->name.substr(first.size() + 1) + "'";
            for (std::size_t i = 1; i < group.size(); ++i) {
                const UserText joined = i + 1 < group.size() ? translate("airh", "%1, %2")
                                                            : translate("airh", "%1 or %2");
                choices = joined.arg(choices, "'" + group[i]->name.substr(first.size() + 1) + "'");
            }
            throw UsageError(translate("airh", "%1 needs %2").arg(first, choices));
        }
        for (const CommandEntry* command : group) {
            if (command->name == first + " " + words[1]) return *command;
        }
        throw UsageError(translate("airh", "unknown %1 command '%2'").arg(first, words[1]));
    }

    static UsageError operandsWanted(const CommandEntry& command) {
        return UsageError(translate("airh", "%1 needs %2").arg(command.name, command.operandsWanted));
    }

    static void checkOperands(const CommandEntry& command, const std::vector<std::string>& operands) {
        const OperandRange range = operandRange(command);
        if (range.most == 0u && !operands.empty()) {
            throw UsageError(translate("airh", "%1 takes no operands").arg(command.name));
        }
        if (operands.size() < range.least || (range.most && operands.size() > *range.most)) {
            throw operandsWanted(command);
        }
    }

    const std::vector<std::string>& args_;
    const CommandTable& table_;
};

// "--to DIR", "--json".
std::string optionUsage(const CommandOption& option) {
    return option.valueName.empty() ? option.name : option.name + " " + option.valueName;
}

// A term and its description, as the Commands and Options of --help list them: the term in a
// column of its own, the description's lines beside it.
std::string helpEntry(const std::string& term, const std::string& description) {
    const std::string indent(2 + kTermWidth + 2, ' ');
    std::string out = "  " + term;
    if (term.size() > kTermWidth) out += "\n" + indent;
    else out += std::string(kTermWidth + 2 - term.size(), ' ');
    for (std::size_t start = 0; start < description.size();) {
        std::size_t end = description.find('\n', start);
        if (end == std::string::npos) end = description.size();
        if (start > 0) out += indent;
        out += description.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return out;
}

}  // namespace

Invocation parseCommandLine(const std::vector<std::string>& args, const CommandTable& table) {
    return Parser(args, table).parse();
}

std::string helpText(const CommandTable& table) {
    std::string program = "airh";
    for (const CommandOption* option : table.generalOptions) {
        if (option->inUsageLines) program += " [" + optionUsage(*option) + "]";
    }
    // The words before each usage line: "Usage: " for the first, "  or:  " for the others.
    const std::string firstUsage = translate("airh", "Usage:") + " ";
    const std::string otherUsage = "  " + translate("airh", "or:") + "  ";
    std::string usage, commands;
    for (const CommandEntry& command : table.commands) {
        std::string line = command.name;
        if (!command.operands.empty()) line += " " + command.operands;
        for (const CommandOption* option : command.options) line += " [" + optionUsage(*option) + "]";
        usage += (usage.empty() ? firstUsage : otherUsage) + program + " " + line + "\n";

        // The operands beside the name where they fit the column.
        std::string term = command.name + " " + command.operands;
        if (command.operands.empty() || term.size() > kTermWidth) term = command.name;
        commands += helpEntry(term, command.help);
    }
    usage += otherUsage + "airh --help | --version\n";

    std::string options;
    for (const CommandOption* option : table.generalOptions) {
        if (!option->help.empty()) options += helpEntry(optionUsage(*option), option->help);
    }
    const std::string about =
        translate("airh", "Files and bookmarks of the AH-K3001V (AIR-EDGE PHONE).");
    const std::string exitStatus =
        translate("airh", "Exit status: 0 done, 1 failed, 2 wrong usage, 3 password missing or "
                          "refused,\n4 the backup differs from the handset (backup --check), 130 a "
                          "copy stopped\nbetween files by Ctrl-C.");
    return usage + "\n" + about + "\n\n" + translate("airh", "Commands:") + "\n" + commands + "\n" +
           translate("airh", "Options:") + "\n" + options + "\n" + exitStatus + "\n";
}

std::string versionText() { return std::string("airh ") + AIRH_VERSION; }

}  // namespace airh::cli
