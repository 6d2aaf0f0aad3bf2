// The progress bar's line: what it says for a listing and for a transfer, and that it fits.
#include <gtest/gtest.h>

#include <unistd.h>

#include "TerminalProgress.h"
#include "TextUtil.h"

using namespace airh::cli;
using airh::displayWidth;

namespace {

TEST(ProgressBar, ShowsMessageBarAndCountsAndFitsTheWidth) {
    ProgressState listing{"Updating the file list...", 0.5, 1.0, {}, {}, {}};
    EXPECT_EQ(progressLine(listing, 80), "Updating the file list... [##########..........]  50%");

    // The rate and the time left only once measured.
    ProgressState starting{"Communicating...", 0.25, 2.0, {2048, 2048}, {}, {}};
    EXPECT_EQ(progressLine(starting, 80),
              "Communicating... [##..................] 0/2 files  512 B");
    ProgressState transfer{"Communicating...", 1.5, 2.0, {2048, 2048}, 1536.0,
                           std::chrono::seconds(5)};
    EXPECT_EQ(progressLine(transfer, 80),
              "Communicating... [###############.....] 1/2 files  3.0 KiB  1.5 KiB/s  5 s left");
    struct Left {
        std::chrono::seconds left;
        const char* text;
    };
    for (const Left& l : {Left{std::chrono::minutes(3), "  3 min left"},
                          Left{std::chrono::minutes(65), "  1 h 5 min left"}}) {
        ProgressState longer = transfer;
        longer.timeLeft = l.left;
        EXPECT_NE(progressLine(longer, 100).find(l.text), std::string::npos) << l.text;
    }

    // The bar goes with the bytes: one large file done of two is most of the way, and files of
    // no bytes at all are counted as files.
    ProgressState uneven{"Communicating...", 1.0, 2.0, {9000, 1000}, {}, {}};
    EXPECT_EQ(progressLine(uneven, 80),
              "Communicating... [##################..] 1/2 files  8.8 KiB");
    ProgressState empties{"Communicating...", 1.0, 2.0, {0, 0}, {}, {}};
    EXPECT_EQ(progressLine(empties, 80), "Communicating... [##########..........] 1/2 files  0 B");

    ProgressState done{"Communicating...", 2.0, 2.0, {1, 1}, {}, {}};
    EXPECT_NE(progressLine(done, 80).find("[####################] 2/2 files  2 B"),
              std::string::npos);

    // Nothing to do (an empty bookmark list has the maximum 0): an empty bar, not a division.
    ProgressState empty{"Communicating...", 0, 0, {}, {}, {}};
    EXPECT_NE(progressLine(empty, 80).find("[....................]   0%"), std::string::npos);

    // A message of wide characters (Japanese) takes two columns a character.
    std::string wideText;
    for (int i = 0; i < 40; ++i) wideText += "\xE9\x80\x9A\xE4\xBF\xA1\xE4\xB8\xAD";  // 通信中
    for (int width : {10, 30, 40, 200}) {
        SCOPED_TRACE(width);
        ProgressState longMessage{std::string(300, 'm'), 0.3, 1.0, {}, {}, {}};
        EXPECT_LE(static_cast<int>(progressLine(longMessage, width).size()), width - 1);
        EXPECT_LE(static_cast<int>(progressLine(transfer, width).size()), width - 1);
        ProgressState wideMessage{wideText, 0.3, 1.0, {}, {}, {}};
        std::string line = progressLine(wideMessage, width);
        EXPECT_LE(static_cast<int>(displayWidth(line)), width - 1) << line;
        // Where there is room for some of it, it is cut short, not dropped.
        if (width >= 40) {
            EXPECT_NE(line.find("\xE9\x80\x9A"), std::string::npos) << line;
        }
    }
}

TEST(ProgressBar, MeasuresTheRateFromTheReportsOnTheClockItIsGiven) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    std::chrono::steady_clock::time_point now{};
    TerminalProgress bar(pipeEnds[1], [&] { return now; });
    bar.setFileSizes({100000, 100000});
    bar.openProgressForWindow(nullptr, 2.0, std::nullopt);
    // The login takes 5 seconds, then the line carries 20000 bytes a second.
    now += std::chrono::seconds(5);
    bar.updateProgressDoubleValue(0.2);
    now += std::chrono::seconds(1);
    bar.updateProgressDoubleValue(0.4);
    EXPECT_FALSE(bar.state().timeLeft);  // a second says too little
    now += std::chrono::seconds(1);
    bar.updateProgressDoubleValue(0.6);
    ASSERT_TRUE(bar.state().bytesPerSecond);
    EXPECT_DOUBLE_EQ(*bar.state().bytesPerSecond, 20000);
    EXPECT_EQ(bar.state().timeLeft, std::chrono::seconds(10));  // 140000 bytes: 7 s
    now += std::chrono::seconds(7);
    bar.updateProgressDoubleValue(2.0);
    bar.closeProgress();
    ::close(pipeEnds[1]);
    std::string drawn;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) drawn.append(buffer, n);
    ::close(pipeEnds[0]);
    EXPECT_NE(drawn.find("2/2 files  195.3 KiB  19.5 KiB/s"), std::string::npos) << drawn;
}

TEST(ProgressBar, AMessageCannotDriveTheTerminal) {
    ProgressState state{"evil\x1B[2Jmessage", 0, 1.0, {}, {}, {}};
    EXPECT_EQ(progressLine(state, 80).find('\x1B'), std::string::npos);
}

}  // namespace
