#pragma once
// Runs the built airh program as a user would: in its own session (so it has no terminal unless
// the test gives it one), with pipes for standard input, output and error, or on a pseudo-terminal
// for the prompts and the progress bar. Every wait is bounded.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace airh::test {

struct RunOptions {
    std::string input;                      // written to standard input, which is then closed
    std::optional<std::filesystem::path> workingDirectory;
    // Added to (or replacing) the test's own. The test's locale variables (LANG, LANGUAGE, LC_*)
    // are never passed on: the program runs with LC_ALL=C unless these name a locale variable.
    std::map<std::string, std::string> environment;
    std::chrono::milliseconds deadline{60000};
};

struct RunResult {
    int exitStatus = -1;  // -1 when the program did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// The path of the built program.
std::string airhPath();

RunResult runAirh(const std::vector<std::string>& args, const RunOptions& options = {});
// Any program the same way (argv[0] a path, or a name found on the PATH): ls, cp, cmp and the like
// working on what airh serves.
RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// A run on a pseudo-terminal that is the program's controlling terminal and its standard input,
// output and error. The test reads what the program shows and types answers.
class TerminalRun {
public:
    TerminalRun(const std::vector<std::string>& args, const RunOptions& options = {});
    ~TerminalRun();  // kills the program if it is still running
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // Waits until the transcript (everything shown so far) holds text, or holds it the given
    // number of times; false on the deadline.
    bool waitFor(const std::string& text,
                 std::chrono::milliseconds deadline = std::chrono::seconds(30),
                 int occurrences = 1);
    // Types text, as from the keyboard.
    void type(const std::string& text);
    // Waits for the program to end and returns its status; the transcript is complete after it.
    RunResult finish(std::chrono::milliseconds deadline = std::chrono::seconds(60));

    const std::string& transcript() const { return transcript_; }
    // The terminal's local flags now (ECHO and so on), seen from a descriptor the test keeps.
    unsigned localFlags() const;
    int pid() const { return pid_; }

private:
    // Reads what is available, waiting at most until the deadline; false when the program has
    // ended and everything it showed has been read.
    bool pump(std::chrono::steady_clock::time_point deadline);

    int master_ = -1;
    int slave_ = -1;   // kept open so the terminal's settings outlive the program
    int exited_ = -1;  // read end of a pipe whose write end only the program holds
    int pid_ = -1;
    bool ended_ = false;
    std::string transcript_;
};

}  // namespace airh::test
