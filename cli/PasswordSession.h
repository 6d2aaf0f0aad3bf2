#pragma once
// Where the handset's password comes from, and what happens when the handset refuses it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TerminalPrompt.h"

namespace airh::cli {

// The user's keyring item of the handset's password (the one the desktop utility keeps).
class PasswordKeyring {
public:
    virtual ~PasswordKeyring() = default;
    // The stored password; no value when there is none or the keyring cannot be reached.
    virtual std::optional<std::string> find() = 0;
    // False when nothing was stored.
    virtual bool save(const std::string& password) = 0;
};

class PasswordSession {
public:
    struct Sources {
        bool fromStdin = false;  // --password-stdin: one line of standard input, nothing else
        int stdinFd = 0;
        PasswordKeyring* keyring = nullptr;  // may be null (no keyring support)
        // Opens the terminal for a prompt; null when there is none.
        std::function<std::unique_ptr<TerminalPrompt>()> openTerminal = &TerminalPrompt::open;
        int promptAttempts = 3;
    };

    explicit PasswordSession(Sources sources);
    ~PasswordSession();  // wipes the password from memory

    // Runs one transaction with the password, asking for another one as long as the sources
    // allow. transaction returns false when the handset refused the password. Raises CliFailure
    // with kExitPassword when there is no password or the last one was refused. A password that
    // worked is kept for the next transaction of the run.
    void run(const std::function<bool(const std::string& password)>& transaction);

    // True when the last run's failure came of the keyring's password being refused (rather than
    // of there being none).
    bool keyringPasswordRefused() const { return keyringRefused_; }

private:
    std::optional<std::string> readStdinLine();
    void offerToSave(TerminalPrompt& terminal, const std::string& password);

    Sources sources_;
    std::optional<std::string> accepted_;
    bool stdinRead_ = false;
    bool keyringRefused_ = false;
};

}  // namespace airh::cli
