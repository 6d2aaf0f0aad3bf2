// The progress bar's line: what it says for a listing and for a transfer, and that it fits.
#include <gtest/gtest.h>

#include "TerminalProgress.h"
#include "TextUtil.h"

using namespace airh::cli;
using airh::displayWidth;

namespace {

TEST(ProgressBar, CountsBytesOfWholeFilesAndTheShareOfTheNext) {
    const std::vector<std::int64_t> sizes = {1000, 3000, 0, 500};
    struct Case {
        double value;
        std::int64_t bytes;
    };
    const Case cases[] = {{0, 0}, {0.5, 500}, {1, 1000}, {1.25, 1750}, {2, 4000},
                          {3, 4000}, {3.5, 4250}, {4, 4500}, {9, 4500}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(bytesDone(sizes, c.value), c.bytes);
    }
}

TEST(ProgressBar, ShowsMessageBarAndCountsAndFitsTheWidth) {
    ProgressState listing{"Updating the file list...", 0.5, 1.0, {}, {}};
    EXPECT_EQ(progressLine(listing, 80), "Updating the file list... [##########..........]  50%");

    ProgressState transfer{"Communicating...", 1.5, 2.0, {2048, 2048},
                           std::chrono::seconds(2)};
    EXPECT_EQ(progressLine(transfer, 100),
              "Communicating... [###############.....] 1/2 files  3.0 KiB  1.5 KiB/s  0:01 left");

    // The bar and the time left go with the bytes: one large file done of two is most of the way.
    ProgressState uneven{"Communicating...", 1.0, 2.0, {9000, 1000}, std::chrono::seconds(9)};
    EXPECT_EQ(progressLine(uneven, 100),
              "Communicating... [##################..] 1/2 files  8.8 KiB  1000 B/s  0:01 left");
    // Nothing received yet: no rate to tell the time by.
    ProgressState starting{"Communicating...", 0, 1.0, {5000}, std::chrono::seconds(1)};
    EXPECT_EQ(progressLine(starting, 100).find("left"), std::string::npos);

    ProgressState done{"Communicating...", 2.0, 2.0, {1, 1}, {}};
    EXPECT_NE(progressLine(done, 80).find("[####################] 2/2 files  2 B"),
              std::string::npos);

    // Nothing to do (an empty bookmark list has the maximum 0): an empty bar, not a division.
    ProgressState empty{"Communicating...", 0, 0, {}, {}};
    EXPECT_NE(progressLine(empty, 80).find("[....................]   0%"), std::string::npos);

    // A message of wide characters (Japanese) takes two columns a character.
    std::string wideText;
    for (int i = 0; i < 40; ++i) wideText += "\xE9\x80\x9A\xE4\xBF\xA1\xE4\xB8\xAD";  // 通信中
    for (int width : {10, 30, 40, 200}) {
        SCOPED_TRACE(width);
        ProgressState longMessage{std::string(300, 'm'), 0.3, 1.0, {}, {}};
        EXPECT_LE(static_cast<int>(progressLine(longMessage, width).size()), width - 1);
        EXPECT_LE(static_cast<int>(progressLine(transfer, width).size()), width - 1);
        ProgressState wideMessage{wideText, 0.3, 1.0, {}, {}};
        std::string line = progressLine(wideMessage, width);
        EXPECT_LE(static_cast<int>(displayWidth(line)), width - 1) << line;
        // Where there is room for some of it, it is cut short, not dropped.
        if (width >= 40) {
            EXPECT_NE(line.find("\xE9\x80\x9A"), std::string::npos) << line;
        }
    }
}

TEST(ProgressBar, TellsTheTimeLeftInMinutesAndHours) {
    const std::pair<double, const char*> cases[] = {
        {0.2, "0:01"}, {59, "0:59"}, {60, "1:00"}, {61.5, "1:02"}, {3599, "59:59"},
        {3600, "1:00:00"}, {3 * 3600 + 62, "3:01:02"}};
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(timeLeft(seconds), text);
    }
}

TEST(ProgressBar, AMessageCannotDriveTheTerminal) {
    ProgressState state{"evil\x1B[2Jmessage", 0, 1.0, {}, {}};
    EXPECT_EQ(progressLine(state, 80).find('\x1B'), std::string::npos);
}

}  // namespace
