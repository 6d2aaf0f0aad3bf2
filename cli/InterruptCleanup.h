#pragma once
// Copies out of the handset that an interrupt (Ctrl-C, a closed terminal, kill) cuts short must not
// leave half-written files or empty placeholders behind. While an object of this class lives, those
// signals delete the files of the run that are not complete yet, then end the program as the
// signal would have.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ProgressProtocol.h"

namespace airh::cli {

class InterruptCleanup {
public:
    // paths: the files this run made, in the order they are filled.
    explicit InterruptCleanup(const std::vector<std::string>& paths);
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

    // The first count files are complete and stay.
    void setCompleted(std::size_t count);
};

// Passes every report on to another progress object, and tells the cleanup which files are
// complete: a transfer's progress value counts whole files done plus the share of the next, and
// the caller's own count (the files the library has taken off its list) also knows of files
// without data, which report no progress.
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

private:
    ProgressProtocol& inner_;
    InterruptCleanup& cleanup_;
    std::function<std::size_t()> completedFiles_;
};

}  // namespace airh::cli
