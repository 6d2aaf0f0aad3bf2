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

// Waits up to the given time for the line to have room for more output; true when it has.
using RoomWaitFunction = std::function<bool(std::chrono::milliseconds)>;

// How long one wait for room lasts before the output queue is looked at again.
inline constexpr std::chrono::milliseconds kRoomCheckInterval{50};

// Waits until the line has room for more output and returns true. A terminal may report room only
// once its driver's queue has nearly emptied (a USB serial driver holds about 20 kB), so a line
// that takes bytes slowly can go without room for longer than the silence limit: each time the
// output queue is seen to have shrunk, the silence starts again. Returns false once there has been
// neither room nor a shrinking queue for silenceLimit, counted in the waits for room.
bool waitForRoom(const RoomWaitFunction& roomWithin, const QueuedBytesFunction& queuedBytes,
                 std::chrono::milliseconds silenceLimit);

}  // namespace airh
