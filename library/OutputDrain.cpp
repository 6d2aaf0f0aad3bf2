// Waiting for a serial line's queued output to leave, for as long as it keeps leaving.
#include "OutputDrain.h"

#include <algorithm>

#include "Sleeper.h"

namespace airh {

bool drainOutput(const QueuedBytesFunction& queuedBytes, std::chrono::milliseconds silenceLimit) {
    std::optional<int> queued = queuedBytes();
    std::chrono::milliseconds silent{0};
    while (queued && *queued > 0) {
        if (silent >= silenceLimit) return false;
        auto wait = std::min(kDrainCheckInterval, silenceLimit - silent);
        sleepFor(wait);
        silent += wait;
        std::optional<int> now = queuedBytes();
        // Only a shrinking queue is progress: one that stays or grows is a line that takes
        // nothing.
        if (now && *now < *queued) silent = std::chrono::milliseconds{0};
        queued = now;
    }
    return queued.has_value();
}

bool waitForRoom(const RoomWaitFunction& roomWithin, const QueuedBytesFunction& queuedBytes,
                 std::chrono::milliseconds silenceLimit) {
    std::optional<int> queued = queuedBytes();
    std::chrono::milliseconds silent{0};
    while (true) {
        auto wait = std::min(kRoomCheckInterval, silenceLimit - silent);
        if (roomWithin(wait)) return true;
        silent += wait;
        std::optional<int> now = queuedBytes();
        if (now && queued && *now < *queued) silent = std::chrono::milliseconds{0};
        queued = now;
        if (silent >= silenceLimit) return false;
    }
}

}  // namespace airh
