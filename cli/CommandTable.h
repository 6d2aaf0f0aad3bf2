#pragma once
// The tool's commands, one entry each, and the options they take: the command line is parsed,
// --help is written and each command is run from this table alone.
#include <string>
#include <vector>

namespace airh::cli {

class CommandContext;
struct Invocation;

struct CommandOption {
    std::string name;       // "--to", "-o"
    std::string otherName;  // another spelling ("--output" for -o); empty when there is none
    std::string valueName;  // its value in the usage lines ("DIR"); empty for a switch
    std::string help;       // its lines under Options in --help; empty when the usage lines suffice
    bool inUsageLines = false;  // an option of every command, shown in each usage line
    // Checks the value (empty for a switch) and keeps it in the invocation; raises UsageError.
    // given: the name as typed, for the message.
    void (*store)(Invocation& invocation, const std::string& given, const std::string& value);
};

struct CommandEntry {
    std::string name;  // its words: "list", "bookmarks export"
    // As the usage line shows them: none (""), exactly one ("FILE"), at least one ("NAME..."),
    // none or one ("[MOUNTPOINT]"), or one and any more ("DIR [NAME...]").
    std::string operands;
    // What a command line without them lacks: "get needs " + this.
    std::string operandsWanted;
    std::vector<const CommandOption*> options;  // those of this command alone
    std::string help;                           // its lines under Commands in --help
    void (*run)(CommandContext& context);
};

struct CommandTable {
    std::vector<const CommandOption*> generalOptions;  // options of every command, --help, --version
    std::vector<CommandEntry> commands;                // in the order --help lists them
};

// airh's commands.
const CommandTable& commandTable();

}  // namespace airh::cli
