// The bytes, rate and time left of a copy, from the library's progress values and the files'
// sizes: what the progress sheet and the terminal bar both show.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TransferMeter.h"

using airh::TransferMeter;
using namespace std::chrono_literals;

namespace {

TransferMeter::Clock::time_point at(std::chrono::milliseconds since) {
    return TransferMeter::Clock::time_point{} + since;
}

TEST(TransferMeter, CountsTheWholeFilesBeforeAndTheShareOfTheOneUnderWay) {
    // Unequal sizes, an empty file in the middle and a size that cannot be.
    const TransferMeter meter({1000, 3000, 0, 500, -20});
    EXPECT_EQ(meter.totalBytes(), 4500);
    EXPECT_EQ(meter.fileSize(4), 0);
    struct Case {
        double value;
        std::int64_t bytes;
    };
    const Case cases[] = {
        {0, 0},       {0.5, 500},   {1, 1000},    {1.25, 1750}, {2, 4000},
        {2.75, 4000},  // the empty file: whatever share is reported, it adds nothing
        {3, 4000},    {3.5, 4250},  {4, 4500},    {5, 4500},    {9, 4500},
        {-1, 0},      {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 4500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(meter.bytesAt(c.value), c.bytes);
    }
    // Nothing to copy at all.
    EXPECT_EQ(TransferMeter({0, 0}).bytesAt(1.5), 0);
    EXPECT_EQ(TransferMeter().bytesAt(1), 0);
}

TEST(TransferMeter, TellsATimeLeftOnlyOnceEnoughOfTheTransferIsMeasured) {
    struct Report {
        std::chrono::milliseconds time;
        std::int64_t bytes;
    };
    struct Case {
        const char* name;
        std::vector<Report> reports;
        std::optional<double> rate;
    };
    // A file of 1 MB; the login took 5 seconds before the first report, which must not count.
    const Case cases[] = {
        {"no report yet", {}, std::nullopt},
        {"one report", {{5000ms, 4096}}, std::nullopt},
        {"plenty of bytes, too short a span", {{5000ms, 4096}, {6900ms, 404096}}, std::nullopt},
        {"a long span, too few bytes (a stalled line)", {{5000ms, 4096}, {35000ms, 12000}},
         std::nullopt},
        {"just enough of both", {{5000ms, 4096}, {7000ms, 12288}}, 4096.0},
        {"a handset's line", {{5000ms, 4096}, {6000ms, 24096}, {8000ms, 64096}}, 20000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferMeter meter({1'000'000});
        for (const Report& report : c.reports) meter.record(at(report.time), report.bytes / 1e6);
        if (c.rate) {
            ASSERT_TRUE(meter.bytesPerSecond());
            EXPECT_NEAR(*meter.bytesPerSecond(), *c.rate, 1e-6);
            EXPECT_TRUE(meter.timeLeft());
        } else {
            EXPECT_FALSE(meter.bytesPerSecond());
            EXPECT_FALSE(meter.timeLeft());
        }
    }
}

TEST(TransferMeter, RoundsTheTimeLeftAsItIsShownAndSaysNothingOnceAllIsDone) {
    // 20000 bytes a second measured over 10 seconds; the rest decides the time left.
    struct Case {
        std::int64_t rest;
        std::optional<std::chrono::seconds> shown;
    };
    const Case cases[] = {
        {20000, 5s},                  // 1 s: never less than is left
        {100000, 5s},                 // 5 s exactly
        {820000, 45s},                // 41 s
        {1100000, 55s},               // 55 s
        {1140000, 1min},              // 57 s: a minute, not "60 s"
        {1780000, 1min},              // 89 s
        {1820000, 2min},              // 91 s
        {74500000, 62min},            // an hour and two minutes
        {0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        TransferMeter meter({200000 + c.rest});
        const auto total = static_cast<double>(meter.totalBytes());
        meter.record(at(0ms), 0);
        meter.record(at(10000ms), 200000 / total);
        EXPECT_EQ(meter.timeLeft(), c.shown);
        EXPECT_EQ(meter.bytesDone(), 200000);
    }
}

TEST(TransferMeter, TheRateFollowsTheRecentReports) {
    // 20 kB a second for 20 seconds, then 5 kB a second: within a window the old pace is gone.
    TransferMeter meter({10'000'000});
    std::int64_t bytes = 0;
    for (int tenth = 0; tenth <= 200; ++tenth, bytes += 2000)
        meter.record(at(std::chrono::milliseconds(tenth * 100)), bytes / 1e7);
    ASSERT_TRUE(meter.bytesPerSecond());
    EXPECT_NEAR(*meter.bytesPerSecond(), 20000, 1);
    for (int tenth = 201; tenth <= 350; ++tenth) {
        bytes += 500;
        meter.record(at(std::chrono::milliseconds(tenth * 100)), bytes / 1e7);
    }
    ASSERT_TRUE(meter.bytesPerSecond());
    EXPECT_NEAR(*meter.bytesPerSecond(), 5000, 100);
}

}  // namespace
