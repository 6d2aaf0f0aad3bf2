#pragma once
// The tool's commands, each a short sequence of library transactions.
#include <cstdio>
#include <memory>

#include "CommandLine.h"
#include "PasswordSession.h"
#include "TerminalProgress.h"

namespace airh::cli {

struct CommandContext {
    const Invocation& invocation;
    PasswordSession& passwords;
    TerminalProgress* progressBar = nullptr;  // null: no progress is shown
    std::FILE* out = stdout;
};

// Runs the command of the invocation (not Help or Version). Failures are raised: CliFailure,
// UsageError, the library's AirHPhoneException, or a system error.
void runCommand(CommandContext& context);

}  // namespace airh::cli
