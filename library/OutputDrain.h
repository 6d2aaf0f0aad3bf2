#pragma once
// Waiting for a serial line's queued output to leave, for as long as it keeps leaving.
#include <chrono>
#include <functional>
#include <optional>

namespace airh {

// How many bytes still wait in the line's output queue; no value when that cannot be told.
using QueuedBytesFunction = std::function<std::optional<int>()>;

// How often the queue is looked at while it drains.
inline constexpr std::chrono::milliseconds kDrainCheckInterval{10};

// Waits until the output queue is empty and returns true. Returns false, with the bytes still
// queued, once the queue has not shrunk for silenceLimit (the line takes nothing), or when its
// length cannot be read. A queue that keeps shrinking, however slowly, is waited for to the end.
// The waits between two looks go through the program's sleeper, and the silence is counted in
// those waits.
bool drainOutput(const QueuedBytesFunction& queuedBytes, std::chrono::milliseconds silenceLimit);

}  // namespace airh
