// The password of a run: standard input, the keyring or the terminal, and what a refusal does.
#include "PasswordSession.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "CliFailure.h"

namespace airh::cli {

namespace {

constexpr char kPrompt[] = "Password for the AIR-EDGE PHONE: ";
constexpr char kSaveQuestion[] = "Save the password in the keyring? [y/N] ";
// Far longer than any handset password; a longer line is not a password typed by a person.
constexpr std::size_t kMaxPasswordLine = 4096;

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

std::optional<std::string> PasswordSession::readStdinLine() {
    // Byte by byte, so that nothing after the line is taken from standard input.
    std::string line;
    bool any = false;
    while (line.size() <= kMaxPasswordLine) {
        char c;
        ssize_t n = ::read(sources_.stdinFd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            throw CliFailure(kExitPassword, std::string("Couldn't read the password from "
                                                        "standard input: ") +
                                                std::strerror(errno));
        }
        if (n == 0) break;
        any = true;
        if (c == '\n') break;
        line += c;
    }
    if (line.size() > kMaxPasswordLine) {
        wipe(line);
        throw CliFailure(kExitPassword, "The first line of standard input is too long to be "
                                        "the password.");
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void PasswordSession::offerToSave(TerminalPrompt& terminal, const std::string& password) {
    if (!sources_.keyring) return;
    std::optional<std::string> answer = terminal.readLine(kSaveQuestion);
    if (!answer || (*answer != "y" && *answer != "Y" && *answer != "yes" && *answer != "Yes")) {
        return;
    }
    if (!sources_.keyring->save(password)) {
        terminal.say("Couldn't save the password in the keyring.");
    }
}

void PasswordSession::run(const std::function<bool(const std::string&)>& transaction) {
    if (accepted_) {
        if (!transaction(*accepted_)) throw CliFailure(kExitPassword, kPasswordRefused);
        return;
    }

    if (sources_.fromStdin) {
        if (stdinRead_) throw CliFailure(kExitPassword, kPasswordRefused);
        stdinRead_ = true;
        std::optional<std::string> password = readStdinLine();
        if (!password) {
            throw CliFailure(kExitPassword,
                             "No password for the AIR-EDGE PHONE: standard input is empty.");
        }
        bool accepted = transaction(*password);
        if (!accepted) {
            wipe(*password);
            throw CliFailure(kExitPassword, kPasswordRefused);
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
        }
    }

    std::unique_ptr<TerminalPrompt> terminal = sources_.openTerminal();
    if (!terminal) {
        throw CliFailure(kExitPassword,
                         keyringRefused
                             ? std::string(kPasswordRefused) +
                                   " (the one in the keyring; there is no terminal to ask for "
                                   "another: give it with --password-stdin)"
                             : std::string(kNoPassword));
    }
    if (keyringRefused) terminal->say("The AIR-EDGE PHONE refused the password in the keyring.");
    for (int attempt = 0; attempt < sources_.promptAttempts; ++attempt) {
        std::optional<std::string> password = terminal->readSecret(kPrompt);
        if (!password) throw CliFailure(kExitPassword, "No password was given.");
        if (transaction(*password)) {
            accepted_ = std::move(password);
            offerToSave(*terminal, *accepted_);
            return;
        }
        wipe(*password);
        if (attempt + 1 < sources_.promptAttempts) terminal->say(kPasswordRefused);
    }
    throw CliFailure(kExitPassword, kPasswordRefused);
}

}  // namespace airh::cli
