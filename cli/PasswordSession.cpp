// The password of a run: standard input, the keyring or the terminal, and what a refusal does.
#include "PasswordSession.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "CliFailure.h"
#include "UserText.h"

namespace airh::cli {

namespace {

// Far longer than any handset password; a longer line is not a password typed by a person.
constexpr std::size_t kMaxPasswordLine = 4096;

std::string passwordRefused() {
    return translate("airh", "The AIR-EDGE PHONE refused the password.");
}

// Overwrites the bytes in place before clear(), which by itself only sets the length to zero and
// may leave the characters in the buffer.
void wipe(std::string& secret) {
    // volatile so that the compiler keeps the stores although the string dies right after.
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
    secret.clear();
}

}  // namespace

PasswordSession::PasswordSession(Sources sources) : sources_(std::move(sources)) {}

PasswordSession::~PasswordSession() {
    if (accepted_) wipe(*accepted_);
}

// Gives no value only when input ends before a single byte. A bare newline gives an empty
// password, which run() still tries on the handset.
std::optional<std::string> PasswordSession::readStdinLine() {
    // Byte by byte, so that nothing after the line is taken from standard input.
    std::string line;
    bool any = false;
    // The bound lets the line reach 4097 bytes, one past the limit, so that a line of exactly 4096
    // can be told from a longer one. A trailing '\r' counts towards this, since it is removed only
    // later.
    while (line.size() <= kMaxPasswordLine) {
        char c;
        ssize_t n = ::read(sources_.stdinFd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;  // before the text is looked up, which may change it
            throw CliFailure(kExitPassword,
                             translate("airh", "Couldn't read the password from standard input: %1")
                                 .arg(std::strerror(error)));
        }
        // A last line without a newline still counts: what was read so far is the password.
        if (n == 0) break;
        any = true;
        if (c == '\n') break;
        line += c;
    }
    if (line.size() > kMaxPasswordLine) {
        wipe(line);
        throw CliFailure(kExitPassword,
                         translate("airh", "The first line of standard input is too long to be "
                                           "the password."));
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void PasswordSession::offerToSave(TerminalPrompt& terminal, const std::string& password) {
    if (!sources_.keyring) return;
    std::optional<std::string> answer =
        terminal.readLine(translate("airh", "Save the password in the keyring? [y/N] "));
    // No answer, an empty one or any other word means no, as the [y/N] in the question promises.
    if (!answer || (*answer != "y" && *answer != "Y" && *answer != "yes" && *answer != "Yes")) {
        return;
    }
    // A failed save is only told, not raised: the transaction has already succeeded with this
    // password.
    if (!sources_.keyring->save(password)) {
        terminal.say(translate("airh", "Couldn't save the password in the keyring."));
    }
}

// Tries the sources in a fixed order: the password already accepted, then standard input alone if
// it was asked for, otherwise the keyring and then the terminal. Only a false from transaction
// counts as a refusal; an exception it throws leaves run() at once, and no further source is
// tried.
void PasswordSession::run(const std::function<bool(const std::string&)>& transaction) {
    if (accepted_) {
        if (!transaction(*accepted_)) throw CliFailure(kExitPassword, passwordRefused());
        return;
    }

    if (sources_.fromStdin) {
        // Set before the read, so a later run never takes the second line of standard input for
        // another password.
        if (stdinRead_) throw CliFailure(kExitPassword, passwordRefused());
        stdinRead_ = true;
        std::optional<std::string> password = readStdinLine();
        if (!password) {
            throw CliFailure(kExitPassword,
                             translate("airh", "No password for the AIR-EDGE PHONE: standard input "
                                               "is empty."));
        }
        bool accepted = transaction(*password);
        if (!accepted) {
            wipe(*password);
            throw CliFailure(kExitPassword, passwordRefused());
        }
        accepted_ = std::move(password);
        return;
    }

    bool keyringRefused = false;
    if (sources_.keyring) {
        if (std::optional<std::string> stored = sources_.keyring->find()) {
            bool accepted = transaction(*stored);
            if (accepted) {
                accepted_ = std::move(stored);
                return;
            }
            wipe(*stored);
            keyringRefused = true;
            // The local flag picks the wording of this call; the member outlives it, for
            // keyringPasswordRefused(), which mount --desktop asks when it words its notice.
            keyringRefused_ = true;
        }
    }

    // Opened only here, so a run settled by standard input or the keyring never touches the
    // terminal.
    std::unique_ptr<TerminalPrompt> terminal = sources_.openTerminal();
    if (!terminal) {
        throw CliFailure(
            kExitPassword,
            keyringRefused
                ? translate("airh", "%1 (the one in the keyring; there is no terminal to ask for "
                                    "another: give it with --password-stdin)")
                      .arg(passwordRefused())
                : translate("airh", "No password for the AIR-EDGE PHONE: there is none in the "
                                    "keyring and no terminal to ask for it. Give it with "
                                    "--password-stdin."));
    }
    if (keyringRefused) {
        terminal->say(translate("airh", "The AIR-EDGE PHONE refused the password in the keyring."));
    }
    const std::string prompt = translate("airh", "Password for the AIR-EDGE PHONE: ");
    for (int attempt = 0; attempt < sources_.promptAttempts; ++attempt) {
        std::optional<std::string> password = terminal->readSecret(prompt);
        // End of input ends the prompting at once instead of using up an attempt.
        if (!password) throw CliFailure(kExitPassword, translate("airh", "No password was given."));
        if (transaction(*password)) {
            accepted_ = std::move(password);
            // The password was moved into accepted_ just above, so it is read from there.
            offerToSave(*terminal, *accepted_);
            return;
        }
        wipe(*password);
        // With 3 attempts, the first two refusals are told here; the third is told only by the
        // exception below, so it does not appear twice.
        if (attempt + 1 < sources_.promptAttempts) terminal->say(passwordRefused());
    }
    throw CliFailure(kExitPassword, passwordRefused());
}

}  // namespace airh::cli
