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

}  // namespace
