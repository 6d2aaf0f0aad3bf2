#pragma once
// Copies out of the handset that an interrupt (Ctrl-C, a closed terminal, kill) cuts short must not
// leave half-written files or empty placeholders behind. While an object of this class lives, those
// signals delete the files of the run that are not complete yet, then end the program as the
// signal would have. A copy of several files can instead be stopped between files by a first
// Ctrl-C, which leaves the line and the handset in order.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ProgressProtocol.h"

namespace airh::cli {

class InterruptCleanup {
public:
    // paths: the files this run made, in the order they are filled (none for a copy into the
    // handset). With stopBetweenFiles, the first Ctrl-C (SIGINT) only asks the copy to stop after
    // the file under way, and says so on standard error; a second one, and every other signal,
    // ends the program at once as above.
    //
    // With stopInsideFile (a copy into the handset, whose request must be completed or the
    // handset stays inside it), Ctrl-C, SIGTERM and SIGHUP never end the program: the first that
    // does not stop between files asks the copy to end the file under way at once
    // (stopInsideFileRequested), and only the third signal in all abandons the line, saying the
    // handset must be plugged in again.
    explicit InterruptCleanup(const std::vector<std::string>& paths, bool stopBetweenFiles = false,
                              bool stopInsideFile = false);
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

    // The first count files are complete and stay.
    void setCompleted(std::size_t count);
    // A first Ctrl-C asked the copy to stop between files.
    bool stopRequested() const;
    // A signal asked the copy to end the file under way at once.
    bool stopInsideFileRequested() const;
};

// Passes every report on to another progress object, and tells the cleanup which files are
// complete: a transfer's progress value counts whole files done plus the share of the next, and
// the caller's own count (the files the library has taken off its list) also knows of files
// without data, which report no progress. The copy is told to stop before its next file once the
// cleanup has seen the first Ctrl-C.
class CompletionTracker : public ProgressProtocol {
public:
    CompletionTracker(ProgressProtocol& inner, InterruptCleanup& cleanup,
                      std::function<std::size_t()> completedFiles)
        : inner_(inner), cleanup_(cleanup), completedFiles_(std::move(completedFiles)) {}
    void openProgressForWindow(AirHWindow window, double maxValue,
                               const std::optional<std::string>& message) override {
        inner_.openProgressForWindow(window, maxValue, message);
    }
    void updateProgressDoubleValue(double value) override;
    void closeProgress() override { inner_.closeProgress(); }
    void notifyException(const std::exception& exception) override {
        inner_.notifyException(exception);
    }
    bool shouldCopyFile(std::size_t number) override;
    bool shouldStopFile(std::size_t number) override;
    // The file the copy stopped before (the number of files it completed), if it was stopped.
    std::optional<std::size_t> stoppedBeforeFile() const { return stoppedBeforeFile_; }

private:
    ProgressProtocol& inner_;
    InterruptCleanup& cleanup_;
    std::function<std::size_t()> completedFiles_;
    std::optional<std::size_t> stoppedBeforeFile_;
};

}  // namespace airh::cli
