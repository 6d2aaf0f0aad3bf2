#pragma once
// What a command runs with: its command line, the run's password, the progress bar and standard
// output; and the one way a command talks to the handset.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "AirHPhone.h"
#include "Invocation.h"
#include "PasswordSession.h"
#include "ProgressProtocol.h"
#include "TerminalProgress.h"

namespace airh::cli {

class CommandContext {
public:
    // progressBar: null when no progress is shown.
    CommandContext(const Invocation& invocation, PasswordSession& passwords,
                   TerminalProgress* progressBar, std::FILE* out)
        : invocation_(invocation), passwords_(passwords), progressBar_(progressBar), out_(out) {}

    const Invocation& invocation() const { return invocation_; }
    const PasswordSession& passwords() const { return passwords_; }

    // One transaction with the handset: a phone set up from the command line (device, silence
    // limit), given the run's password, and again with another password for as long as the
    // password session has one to offer. transaction returns false when the handset refused the
    // password; the session raises CliFailure when none is left.
    void runTransaction(
        const std::function<bool(AirHPhone& phone, const std::string& password)>& transaction);

    // The handset's listing, read in one transaction of its own.
    std::vector<AirHFile> readDirectory();

    // The progress object for the next transaction; fileSizes: of the files it moves, if any.
    ProgressProtocol& progress(std::vector<std::int64_t> fileSizes = {});

    // Writes the text to standard output at once; raises CliFailure when it cannot.
    void print(const std::string& text);

private:
    const Invocation& invocation_;
    PasswordSession& passwords_;
    TerminalProgress* progressBar_;
    std::FILE* out_;
    NullProgress nullProgress_;
};

}  // namespace airh::cli
