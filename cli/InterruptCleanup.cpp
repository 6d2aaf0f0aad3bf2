// Removing the unfinished copies of a run that a signal ends.
#include "InterruptCleanup.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace airh::cli {

namespace {

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the handler needs, in a form it may touch: plain C strings made before it is installed.
char** gPaths = nullptr;
std::size_t gPathCount = 0;
volatile std::sig_atomic_t gCompleted = 0;
struct sigaction gPrevious[std::size(kCleanedSignals)];

extern "C" void removeIncompleteAndDie(int signalNumber) {
    for (std::size_t i = static_cast<std::size_t>(gCompleted); i < gPathCount; ++i) {
        ::unlink(gPaths[i]);
    }
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

}  // namespace

InterruptCleanup::InterruptCleanup(const std::vector<std::string>& paths) {
    gPaths = new char*[paths.size() + 1];
    for (std::size_t i = 0; i < paths.size(); ++i) gPaths[i] = ::strdup(paths[i].c_str());
    gPaths[paths.size()] = nullptr;
    gCompleted = 0;
    gPathCount = paths.size();
    struct sigaction action{};
    action.sa_handler = removeIncompleteAndDie;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kCleanedSignals) sigaddset(&action.sa_mask, signalNumber);
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
        ::sigaction(kCleanedSignals[i], &action, &gPrevious[i]);
    }
}

InterruptCleanup::~InterruptCleanup() {
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
        ::sigaction(kCleanedSignals[i], &gPrevious[i], nullptr);
    }
    for (std::size_t i = 0; i < gPathCount; ++i) std::free(gPaths[i]);
    delete[] gPaths;
    gPaths = nullptr;
    gPathCount = 0;
}

void InterruptCleanup::setCompleted(std::size_t count) {
    if (count > gPathCount) count = gPathCount;
    if (static_cast<std::sig_atomic_t>(count) > gCompleted) {
        gCompleted = static_cast<std::sig_atomic_t>(count);
    }
}

void CompletionTracker::updateProgressDoubleValue(double value) {
    std::size_t completed = completedFiles_ ? completedFiles_() : 0;
    if (value > 0) completed = std::max(completed, static_cast<std::size_t>(std::floor(value)));
    cleanup_.setCompleted(completed);
    inner_.updateProgressDoubleValue(value);
}

}  // namespace airh::cli
