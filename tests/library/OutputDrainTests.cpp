// The drain at close: it waits while the output queue shrinks, however long that takes, and gives
// up once the queue has stood still for the silence limit. No terminal here keeps an output queue
// of its own (a pseudo-terminal's is always empty), so the queue's lengths are scripted.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "OutputDrain.h"
#include "TestSupport.h"

using namespace airh;
using namespace airh::test;
using namespace std::chrono_literals;

namespace {

constexpr auto kLimit = 50ms;

// The queue's length at each look, the last one repeated for ever.
QueuedBytesFunction scriptedQueue(std::vector<std::optional<int>> lengths, int& looks) {
    return [lengths = std::move(lengths), &looks]() {
        std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(looks), lengths.size() - 1);
        ++looks;
        return lengths[at];
    };
}

std::vector<std::optional<int>> countdown(int from, int repeatEach) {
    std::vector<std::optional<int>> lengths;
    for (int n = from; n >= 0; --n)
        for (int i = 0; i < repeatEach; ++i) lengths.push_back(n);
    return lengths;
}

TEST(OutputDrain, WaitsWhileTheQueueShrinksAndGivesUpOnceItStandsStill) {
    struct Case {
        const char* what;
        std::vector<std::optional<int>> lengths;
        bool drained;
        std::chrono::milliseconds waited;
    };
    const Case cases[] = {
        {"nothing queued", {0}, true, 0ms},
        // 300 bytes a byte per look: six limits in all, never one without progress.
        {"slow but moving", countdown(300, 1), true, 3000ms},
        // Four looks (40 ms) without change at each step: just under the limit every time.
        {"pauses shorter than the limit", countdown(20, 5), true, 1000ms},
        {"stuck", {512}, false, kLimit},
        {"moves, then sticks", {9, 8, 7}, false, 20ms + kLimit},
        {"grows", {1, 2, 3, 4, 5, 6, 7, 8}, false, kLimit},
        {"cannot be read", {std::nullopt}, false, 0ms},
        {"cannot be read any more", {30, 20, std::nullopt}, false, 20ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoSleep noSleep;
        int looks = 0;
        EXPECT_EQ(drainOutput(scriptedQueue(c.lengths, looks), kLimit), c.drained);
        EXPECT_EQ(noSleep.total(), c.waited);
        for (auto wait : noSleep.waits) EXPECT_LE(wait, kDrainCheckInterval);
    }
}

// The write's wait for room: a terminal may report room only once its driver's queue has nearly
// emptied, so a queue that shrinks keeps the wait going however long it lasts.
TEST(OutputDrain, WaitForRoomGoesOnWhileTheQueueShrinks) {
    struct Case {
        const char* what;
        int waitsWithoutRoom;  // then room comes
        std::vector<std::optional<int>> lengths;
        bool room;
        std::chrono::milliseconds waited;
    };
    const int forever = 1000000;
    const Case cases[] = {
        {"room at once", 0, {4000}, true, 0ms},
        // 2 s without room, the queue a byte shorter at every look: never a limit without progress.
        {"no room, queue draining slowly", 40, countdown(4000, 1), true, 40 * kRoomCheckInterval},
        {"no room, queue standing still", forever, {4000}, false, kLimit},
        {"queue moves, then stands still", forever, {30, 20, 10}, false, 2 * kRoomCheckInterval + kLimit},
        {"queue cannot be read", forever, {std::nullopt}, false, kLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int looks = 0;
        int waits = 0;
        std::chrono::milliseconds waited{0};
        auto roomWithin = [&](std::chrono::milliseconds wait) {
            EXPECT_LE(wait, kRoomCheckInterval);
            if (waits++ >= c.waitsWithoutRoom) return true;
            waited += wait;
            return false;
        };
        EXPECT_EQ(waitForRoom(roomWithin, scriptedQueue(c.lengths, looks), kLimit), c.room);
        EXPECT_EQ(waited, c.waited);
    }
}

}  // namespace
