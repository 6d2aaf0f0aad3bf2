// Removing the unfinished copies of a run that a signal ends.
#include "InterruptCleanup.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "UserText.h"

namespace airh::cli {

namespace {

// Handles the signals that would end a copy, either by asking the copy to stop at a suitable point
// or by deleting its unfinished files and letting the signal kill the program. The constructor
// prepares global state and installs the handler, the handler sets flags there, and
// CompletionTracker reads the flags in the copy's callbacks and reports finished files back.
// Because that state is global, two InterruptCleanup objects must not be alive at once. The
// destructor restores the earlier handlers before it frees the strings they no longer need.
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Goes back to the start of the progress bar's line and clears it.
constexpr char kClearLine[] = "\r\033[K";

// What the handler needs, in a form it may touch: plain C strings made before it is installed.
char** gPaths = nullptr;
// The handler deletes the paths from gCompleted up to this count; those before gCompleted are
// finished and stay.
std::size_t gPathCount = 0;
// volatile sig_atomic_t is the type that a handler and the code it interrupts can share without a
// torn read.
volatile std::sig_atomic_t gCompleted = 0;
volatile std::sig_atomic_t gStopBetweenFiles = 0;
volatile std::sig_atomic_t gStopRequested = 0;
volatile std::sig_atomic_t gStderrIsTerminal = 0;
volatile std::sig_atomic_t gStopInsideFile = 0;
volatile std::sig_atomic_t gStopInsideFileRequested = 0;
volatile std::sig_atomic_t gSignalsSeen = 0;
// Signals that end the file under way rather than the program, while that is allowed.
constexpr int kAbandonAfterSignals = 3;
// Said at the first Ctrl-C of a copy that can stop between files, in the user's language.
char* gStopNotice = nullptr;
std::size_t gStopNoticeLength = 0;
// Said when a copy into the handset ends its file at once, and when the line is abandoned.
char* gStopInsideNotice = nullptr;
std::size_t gStopInsideNoticeLength = 0;
char* gAbandonNotice = nullptr;
std::size_t gAbandonNoticeLength = 0;
// Holds the earlier actions in the order of kCleanedSignals, for the destructor to put back.
struct sigaction gPrevious[std::size(kCleanedSignals)];

// Uses write() because stdio is not allowed in a signal handler, and loops because a write may
// take only part of the text.
void writeToStderr(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0) return;  // nothing more can be said from here
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

// Keeps errno as it was, since the interrupted code may be about to read it.
void say(const char* text, std::size_t length) {
    const int savedErrno = errno;
    if (gStderrIsTerminal) writeToStderr(kClearLine, sizeof kClearLine - 1);
    writeToStderr(text, length);
    errno = savedErrno;
}

// With both kinds of stop allowed, a first Ctrl-C stops after the current file, a second ends the
// current file early, and a third abandons it and dies. With neither allowed, the first signal
// deletes and dies. SIGQUIT skips the gentle stops and is not counted.
extern "C" void removeIncompleteAndDie(int signalNumber) {
    const bool gentle = signalNumber != SIGQUIT;
    if (gentle) gSignalsSeen = gSignalsSeen + 1;
    if (signalNumber == SIGINT && gStopBetweenFiles && !gStopRequested) {
        gStopRequested = 1;
        say(gStopNotice, gStopNoticeLength);
        return;
    }
    if (gStopInsideFile && gentle) {
        if (gSignalsSeen < kAbandonAfterSignals) {
            if (!gStopInsideFileRequested) say(gStopInsideNotice, gStopInsideNoticeLength);
            // Set as well so that no further file is begun once this one has ended.
            gStopRequested = 1;
            gStopInsideFileRequested = 1;
            return;
        }
        say(gAbandonNotice, gAbandonNoticeLength);
    }
    // The raised signal is blocked while the handler runs, so it takes effect on return, with the
    // default action, and the parent sees a death by that signal.
    for (std::size_t i = static_cast<std::size_t>(gCompleted); i < gPathCount; ++i) {
        ::unlink(gPaths[i]);
    }
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

}  // namespace

// Everything the handler reads is filled in before sigaction installs it, because a signal may
// arrive right after that call.
InterruptCleanup::InterruptCleanup(const std::vector<std::string>& paths, bool stopBetweenFiles,
                                   bool stopInsideFile) {
    gPaths = new char*[paths.size() + 1];
    for (std::size_t i = 0; i < paths.size(); ++i) gPaths[i] = ::strdup(paths[i].c_str());
    gPaths[paths.size()] = nullptr;
    gCompleted = 0;
    gPathCount = paths.size();
    gStopRequested = 0;
    gStderrIsTerminal = ::isatty(STDERR_FILENO) ? 1 : 0;
    const std::string notice =
        "airh: " +
        translate("airh", "stopping after the current file (press Ctrl-C again to stop at once)") +
        "\n";
    gStopNotice = ::strdup(notice.c_str());
    gStopNoticeLength = notice.size();
    gStopBetweenFiles = stopBetweenFiles ? 1 : 0;
    const std::string insideNotice =
        "airh: " +
        translate("airh", "stopping: the rest of the file goes to the handset as zero bytes "
                          "(press Ctrl-C again to abandon it; the handset must then be "
                          "plugged in again)") +
        "\n";
    gStopInsideNotice = ::strdup(insideNotice.c_str());
    gStopInsideNoticeLength = insideNotice.size();
    const std::string abandonNotice =
        "airh: " +
        translate("airh", "abandoned in the middle of a file: unplug the handset and plug it "
                          "in again before using it") +
        "\n";
    gAbandonNotice = ::strdup(abandonNotice.c_str());
    gAbandonNoticeLength = abandonNotice.size();
    gStopInsideFileRequested = 0;
    gSignalsSeen = 0;
    gStopInsideFile = stopInsideFile ? 1 : 0;
    struct sigaction action{};
    action.sa_handler = removeIncompleteAndDie;
    sigemptyset(&action.sa_mask);
    // Blocks all four signals during the handler, so that one run of it cannot interrupt another
    // halfway through its flags.
    for (int signalNumber : kCleanedSignals) sigaddset(&action.sa_mask, signalNumber);
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
        ::sigaction(kCleanedSignals[i], &action, &gPrevious[i]);
    }
}

InterruptCleanup::~InterruptCleanup() {
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
        ::sigaction(kCleanedSignals[i], &gPrevious[i], nullptr);
    }
    gStopBetweenFiles = 0;
    gStopInsideFile = 0;
    std::free(gStopInsideNotice);
    gStopInsideNotice = nullptr;
    gStopInsideNoticeLength = 0;
    std::free(gAbandonNotice);
    gAbandonNotice = nullptr;
    gAbandonNoticeLength = 0;
    std::free(gStopNotice);
    gStopNotice = nullptr;
    gStopNoticeLength = 0;
    for (std::size_t i = 0; i < gPathCount; ++i) std::free(gPaths[i]);
    delete[] gPaths;
    gPaths = nullptr;
    gPathCount = 0;
}

// The count is capped and never goes down: with 3 paths, 5 becomes 3 and a later 1 is ignored. A
// lower count would expose finished files to deletion.
void InterruptCleanup::setCompleted(std::size_t count) {
    if (count > gPathCount) count = gPathCount;
    if (static_cast<std::sig_atomic_t>(count) > gCompleted) {
        gCompleted = static_cast<std::sig_atomic_t>(count);
    }
}

bool InterruptCleanup::stopRequested() const { return gStopRequested != 0; }

bool InterruptCleanup::stopInsideFileRequested() const { return gStopInsideFileRequested != 0; }

bool CompletionTracker::shouldStopFile(std::size_t number) {
    return cleanup_.stopInsideFileRequested() || inner_.shouldStopFile(number);
}

// Remembers the file at which the copy was refused, whether by a signal or by the inner progress
// object.
bool CompletionTracker::shouldCopyFile(std::size_t number) {
    if (cleanup_.stopRequested() || !inner_.shouldCopyFile(number)) {
        stoppedBeforeFile_ = number;
        return false;
    }
    return true;
}

// The whole part of the value counts finished files, so 2.4 means two are done. The larger of this
// and the callback's count is used, and it is stored before the inner object is told. The test for
// a positive value keeps a negative one from being cast to an unsigned type.
void CompletionTracker::updateProgressDoubleValue(double value) {
    std::size_t completed = completedFiles_ ? completedFiles_() : 0;
    if (value > 0) completed = std::max(completed, static_cast<std::size_t>(std::floor(value)));
    cleanup_.setCompleted(completed);
    inner_.updateProgressDoubleValue(value);
}

}  // namespace airh::cli
