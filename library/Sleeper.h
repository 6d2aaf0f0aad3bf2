#pragma once
#include <chrono>
#include <functional>

// The program's fixed waits (the 0.25 s retries of opening and logging in, the 0.5 s full progress
// bar) all go through this one function, so tests can replace it and run without real waiting.
namespace airh {

using SleepFunction = std::function<void(std::chrono::milliseconds)>;

void sleepFor(std::chrono::milliseconds duration);

// Installs a replacement and returns the previous one. An empty function restores the real sleep.
SleepFunction setSleepFunction(SleepFunction function);

}  // namespace airh
