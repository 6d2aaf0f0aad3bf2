// The tool from its command line to its exit status: one place that reports every failure.
#include "Main.h"

#include <clocale>
#include <cstdio>
#include <unistd.h>

#include <QLocale>

#include "AirHPhoneException.h"
#include "CliFailure.h"
#include "UserText.h"
#include "CommandContext.h"
#include "CommandLine.h"
#include "KeyringPassword.h"
#include "PasswordSession.h"
#include "TerminalProgress.h"

namespace airh::cli {

namespace {

void report(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "airh: %s\n", message.c_str());
}

}  // namespace

int airhMain(const std::vector<std::string>& args) {
    std::setlocale(LC_ALL, "");
    // Before anything else: the command table keeps its texts in the language chosen here.
    useLanguageOf(QLocale::system());
    try {
        Invocation invocation = parseCommandLine(args);
        if (invocation.help) {
            std::fputs(helpText().c_str(), stdout);
            return kExitDone;
        }
        if (invocation.version) {
            std::puts(versionText().c_str());
            return kExitDone;
        }

        std::unique_ptr<PasswordKeyring> keyring;
        if (!invocation.passwordFromStdin) keyring = makeKeyring();
        PasswordSession::Sources sources;
        sources.fromStdin = invocation.passwordFromStdin;
        sources.stdinFd = STDIN_FILENO;
        sources.keyring = keyring.get();
        // The desktop's mount runs without a person at a terminal, even when started from one:
        // a missing password is told on the desktop instead.
        if (invocation.desktop) sources.openTerminal = [] { return std::unique_ptr<TerminalPrompt>(); };
        PasswordSession passwords(std::move(sources));

        std::unique_ptr<TerminalProgress> progressBar = makeTerminalProgress(STDERR_FILENO);
        CommandContext context(invocation, passwords, progressBar.get(), stdout);
        invocation.command->run(context);
        return kExitDone;
    } catch (const UsageError& error) {
        report(error.what());
        std::fputs(translate("airh", "Try 'airh --help' for more information.").c_str(), stderr);
        std::fputc('\n', stderr);
        return kExitUsage;
    } catch (const CliFailure& error) {
        report(error.what());
        return error.status();
    } catch (const AirHPhoneException& error) {
        report(failureText(error));
        return kExitFailure;
    } catch (const std::exception& error) {
        report(error.what());
        return kExitFailure;
    }
}

}  // namespace airh::cli
