/*
 * Routes waits through one replaceable function, held in a function-local static so that it is
 * ready at its first use, even during static initialisation.
 */
#include "Sleeper.h"

#include <thread>
#include <utility>

namespace airh {
namespace {
void realSleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }
SleepFunction& current() {
    static SleepFunction function = realSleep;
    return function;
}
}  // namespace

void sleepFor(std::chrono::milliseconds duration) { current()(duration); }

SleepFunction setSleepFunction(SleepFunction function) {
    if (!function) function = realSleep;
    return std::exchange(current(), std::move(function));
}

}  // namespace airh
