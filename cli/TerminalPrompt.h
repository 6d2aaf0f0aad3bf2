#pragma once
// Questions asked on the controlling terminal (/dev/tty), whatever standard input and output are.
#include <memory>
#include <optional>
#include <string>

namespace airh::cli {

class TerminalPrompt {
public:
    // The controlling terminal, or null when the process has none.
    static std::unique_ptr<TerminalPrompt> open();
    ~TerminalPrompt();
    TerminalPrompt(const TerminalPrompt&) = delete;
    TerminalPrompt& operator=(const TerminalPrompt&) = delete;

    // Reads one line with echo off. The terminal's settings are restored before returning, on
    // every path, and also when the process is stopped by SIGINT, SIGTERM, SIGHUP or SIGQUIT
    // meanwhile. No value at end of input.
    std::optional<std::string> readSecret(const std::string& prompt);
    // Reads one line with echo as the terminal has it.
    std::optional<std::string> readLine(const std::string& prompt);
    // Shows a line of text on the terminal.
    void say(const std::string& text);

private:
    explicit TerminalPrompt(int fd) : fd_(fd) {}
    std::optional<std::string> readLineFromTerminal();
    void write(const std::string& text);
    int fd_;
};

}  // namespace airh::cli
