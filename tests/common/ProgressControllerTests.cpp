// The progress sheet: what it shows, when it lets events through, and that every opening ends
// exactly once with the bar full, also after a failure; what it says of a copy it was told of.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "AirHPhoneException.h"
#include "ElidedLabel.h"
#include "GuiTestSupport.h"
#include "ProgressController.h"
#include "TestSupport.h"
#include "WindowHandle.h"

using namespace std::chrono_literals;

namespace {

// Counts the posted events it receives: shows whether the event loop ran.
class EventCounter : public QObject {
public:
    int received = 0;
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            ++received;
            return true;
        }
        return QObject::event(event);
    }
};

class ProgressControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The byte counts are written as an English (US) locale writes them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        progress.setClock([this] { return now; });
        window.resize(400, 300);
        window.show();
        airh::test::deliverQueued();
    }
    void TearDown() override { QLocale::setDefault(previousLocale); }
    AirHWindow handle() { return airhWindowFor(&window); }
    // The bar's share of its maximum.
    double barShare() const {
        const QProgressBar* bar = progress.progressBar();
        return bar->maximum() > 0 ? double(bar->value()) / bar->maximum() : -1;
    }
    // The four lines of a described copy, as one text: "file | count | bytes | time left".
    QString copyLines() const {
        return progress.fileLabel()->text() + " | " + progress.countLabel()->text() + " | " +
               progress.bytesLabel()->text() + " | " + progress.timeLeftLabel()->text();
    }
    bool copyLinesShown() const {
        return progress.fileLabel()->isVisible() && progress.bytesLabel()->isVisible();
    }
    static ProgressDescription copyOf(std::vector<std::int64_t> sizes) {
        ProgressDescription description{.message = "Copying"};
        for (std::size_t i = 0; i < sizes.size(); ++i)
            description.files.push_back({QString("file%1").arg(i), sizes[i]});
        return description;
    }

    QLocale previousLocale;
    std::chrono::steady_clock::time_point now{};
    airh::test::NoSleep noSleep;
    QMainWindow window;
    ProgressController progress;
    EventCounter counter;
};

TEST_F(ProgressControllerTest, OpeningShowsAWindowModalSheetWithItsMessageAndAnEmptyBar) {
    struct Case {
        std::optional<std::string> message;
        QString shown;
    };
    const Case cases[] = {
        {std::nullopt, "Communicating..."},
        {"Updating the file list...", "Updating the file list..."},
        {"A text nobody translated", "A text nobody translated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        progress.openProgressForWindow(handle(), 4.0, c.message);
        ASSERT_NE(progress.progressSheet(), nullptr);
        EXPECT_TRUE(progress.isOpened());
        EXPECT_TRUE(progress.progressSheet()->isVisible());
        // On screen before the caller's blocking work begins.
        ASSERT_NE(progress.progressSheet()->windowHandle(), nullptr);
        EXPECT_TRUE(progress.progressSheet()->windowHandle()->isExposed());
        EXPECT_EQ(progress.progressSheet()->parentWidget(), &window);
        EXPECT_EQ(progress.progressSheet()->windowModality(), Qt::WindowModal);
        EXPECT_EQ(progress.progressMessage()->text(), c.shown);
        EXPECT_EQ(progress.value(), 0.0);
        EXPECT_EQ(progress.maxValue(), 4.0);
        progress.closeProgress();
    }
}

TEST_F(ProgressControllerTest, EventsAreProcessedOnceAtOpeningAndAtEachUpdateOnlyWhileOpen) {
    counter.post();
    progress.updateProgressDoubleValue(0.5);  // before the first opening
    EXPECT_EQ(counter.received, 0);

    progress.openProgressForWindow(handle(), 1.0, std::nullopt);
    EXPECT_EQ(counter.received, 1);

    counter.post();
    progress.updateProgressDoubleValue(0.25);
    EXPECT_EQ(counter.received, 2);
    EXPECT_DOUBLE_EQ(progress.value(), 0.25);

    progress.closeProgress();
    counter.post();
    progress.updateProgressDoubleValue(0.75);  // after the closing
    EXPECT_EQ(counter.received, 2);
    EXPECT_FALSE(progress.isOpened());
    airh::test::deliverQueued();
}

TEST_F(ProgressControllerTest, UpdatesAreNeitherClampedNorCompared) {
    progress.openProgressForWindow(handle(), 3.0, std::nullopt);
    for (double value : {1.0, 2.0, 1.0, 3.0}) {
        progress.updateProgressDoubleValue(value);
        EXPECT_DOUBLE_EQ(progress.value(), value);
    }
    progress.closeProgress();
}

TEST_F(ProgressControllerTest, FractionsAndLargeMaximaKeepTheirProportions) {
    // 1/3 of 1.0 must not round to nothing, and a byte count beyond an int must not overflow.
    struct Case {
        double maximum;
        double value;
    };
    for (const Case& c : {Case{1.0, 1.0 / 3}, Case{5e9, 2.5e9}, Case{2147483647.0, 1e9}}) {
        SCOPED_TRACE(c.maximum);
        progress.openProgressForWindow(handle(), c.maximum, std::nullopt);
        progress.updateProgressDoubleValue(c.value);
        EXPECT_GT(progress.progressBar()->maximum(), 0);
        const double shownFraction =
            double(progress.progressBar()->value()) / progress.progressBar()->maximum();
        EXPECT_NEAR(shownFraction, c.value / c.maximum, 1e-3);
        progress.closeProgress();
    }
}

TEST_F(ProgressControllerTest, ClosingFillsTheBarPausesHalfASecondAndReleasesTheWindow) {
    progress.openProgressForWindow(handle(), 10.0, std::nullopt);
    progress.updateProgressDoubleValue(3.0);
    EXPECT_EQ(QApplication::activeModalWidget(), progress.progressSheet());

    double valueDuringPause = -1;
    bool visibleDuringPause = false;
    noSleep.onWait = [&](int) {
        valueDuringPause = progress.value();
        visibleDuringPause = progress.progressSheet()->isVisible();
    };
    progress.closeProgress();

    ASSERT_EQ(noSleep.waits.size(), 1u);
    EXPECT_EQ(noSleep.waits[0], 500ms);
    EXPECT_DOUBLE_EQ(valueDuringPause, 10.0);
    EXPECT_TRUE(visibleDuringPause);
    EXPECT_FALSE(progress.progressSheet()->isVisible());
    EXPECT_FALSE(progress.isOpened());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ProgressControllerTest, ClosingAfterAFailureStillEndsTheSheetAndClearsTheMark) {
    progress.openProgressForWindow(handle(), 1.0, std::nullopt);
    progress.notifyException(AirHPhoneException(AirHPhoneException::Kind::CannotReadPort));
    EXPECT_TRUE(progress.exceptionIsRaised());
    EXPECT_TRUE(progress.isOpened());

    progress.closeProgress();
    EXPECT_FALSE(progress.exceptionIsRaised());
    EXPECT_FALSE(progress.isOpened());
    EXPECT_FALSE(progress.progressSheet()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(noSleep.waits.size(), 1u);
    EXPECT_DOUBLE_EQ(progress.value(), 1.0);

    // The window takes input again: a window-modal dialog opened on it right after is usable.
    QDialog alert(&window);
    alert.open();
    EXPECT_EQ(QApplication::activeModalWidget(), &alert);
    alert.close();
}

TEST_F(ProgressControllerTest, AClosingWhileClosedDoesNothingButClearTheMark) {
    progress.openProgressForWindow(handle(), 2.0, std::nullopt);
    progress.updateProgressDoubleValue(1.0);
    progress.closeProgress();
    ASSERT_EQ(noSleep.waits.size(), 1u);

    progress.notifyException(std::runtime_error("late"));
    EXPECT_TRUE(progress.exceptionIsRaised());
    counter.post();
    progress.closeProgress();  // second closing
    EXPECT_FALSE(progress.exceptionIsRaised());
    EXPECT_EQ(noSleep.waits.size(), 1u);
    EXPECT_EQ(counter.received, 0);
    EXPECT_FALSE(progress.progressSheet()->isVisible());
    airh::test::deliverQueued();
}

TEST_F(ProgressControllerTest, ANewOpeningClearsTheMarkAndStartsFromZero) {
    progress.openProgressForWindow(handle(), 5.0, "first");
    progress.updateProgressDoubleValue(4.0);
    progress.notifyException(std::runtime_error("failed"));
    progress.closeProgress();

    progress.notifyException(std::runtime_error("between"));
    progress.openProgressForWindow(handle(), 2.0, std::nullopt);
    EXPECT_FALSE(progress.exceptionIsRaised());
    EXPECT_EQ(progress.value(), 0.0);
    EXPECT_EQ(progress.maxValue(), 2.0);
    EXPECT_EQ(progress.progressMessage()->text(), "Communicating...");
    progress.closeProgress();
}

TEST_F(ProgressControllerTest, DestroyingAnOpenControllerClosesItFirst) {
    auto controller = std::make_unique<ProgressController>();
    controller->openProgressForWindow(handle(), 1.0, std::nullopt);
    QPointer<QDialog> sheet = controller->progressSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    controller.reset();
    EXPECT_EQ(noSleep.waits.size(), 1u);
    EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ProgressControllerTest, TheUserCannotDismissTheSheet) {
    for (bool stopOffered : {false, true}) {
        SCOPED_TRACE(stopOffered);
        if (stopOffered) progress.offerStopBetweenFiles();
        progress.openProgressForWindow(handle(), 3.0, std::nullopt);
        QTest::keyClick(progress.progressSheet(), Qt::Key_Escape);
        progress.progressSheet()->close();
        EXPECT_TRUE(progress.progressSheet()->isVisible());
        EXPECT_TRUE(progress.isOpened());
        // Escape asks a copy to stop, and does nothing else.
        EXPECT_EQ(progress.stopRequested(), stopOffered);
        progress.closeProgress();
    }
}

TEST_F(ProgressControllerTest, TheStopButtonIsOfferedForCopiesAndEnabledWhileAFileWouldBeLeftOut) {
    struct Case {
        const char* name;
        bool offered;
        double files;
        std::optional<std::size_t> asked;  // the file the copy asked to begin last
        bool visible;
        bool enabled;
    };
    const Case cases[] = {
        {"a listing", false, 1.0, std::nullopt, false, false},
        {"a single file, logging in", true, 1.0, std::nullopt, true, false},
        {"a single file, under way", true, 1.0, 0, true, false},
        {"three files, logging in", true, 3.0, std::nullopt, true, true},
        {"three files, the second under way", true, 3.0, 1, true, true},
        {"three files, the last under way", true, 3.0, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.offered) progress.offerStopBetweenFiles();
        progress.openProgressForWindow(handle(), c.files, std::nullopt);
        if (c.asked) {
            EXPECT_TRUE(progress.shouldCopyFile(*c.asked));
        }
        QPushButton* stop = progress.stopButton();
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(stop->isVisible(), c.visible);
        EXPECT_EQ(stop->isEnabled(), c.enabled);
        EXPECT_EQ(stop->text(), "Stop After This File");
        progress.closeProgress();
    }
}

TEST_F(ProgressControllerTest, StoppingLetsTheCurrentFileEndAndRefusesTheNext) {
    progress.offerStopBetweenFiles();
    progress.openProgressForWindow(handle(), 3.0, std::nullopt);
    ASSERT_TRUE(progress.shouldCopyFile(0));
    QTest::mouseClick(progress.stopButton(), Qt::LeftButton);
    EXPECT_TRUE(progress.stopRequested());
    EXPECT_FALSE(progress.stopButton()->isEnabled());
    EXPECT_EQ(progress.progressMessage()->text(), "Stopping after the current file...");
    // The file under way goes on reporting; the next one is not begun.
    progress.updateProgressDoubleValue(0.5);
    EXPECT_TRUE(progress.isOpened());
    EXPECT_EQ(progress.stoppedBeforeFile(), std::nullopt);
    EXPECT_FALSE(progress.shouldCopyFile(1));
    EXPECT_EQ(progress.stoppedBeforeFile(), 1u);
    progress.closeProgress();
    EXPECT_EQ(progress.stoppedBeforeFile(), 1u);  // for the caller, after the operation

    // The next operation starts afresh and, not offered a stop, shows no button.
    progress.openProgressForWindow(handle(), 1.0, "Updating the file list...");
    EXPECT_FALSE(progress.stopRequested());
    EXPECT_EQ(progress.stoppedBeforeFile(), std::nullopt);
    EXPECT_FALSE(progress.stopButton()->isVisible());
    EXPECT_TRUE(progress.shouldCopyFile(0));
    progress.closeProgress();
}

TEST_F(ProgressControllerTest, AStopInsideTheFileIsAskedAfterEachBlockUntilTheNextOpening) {
    // What a copy into the handset asks after each block of its file, and the Quit key that the
    // sheet takes for the window it blocks.
    QSignalSpy quits(&progress, &ProgressController::quitRequested);
    QSignalSpy begun(&progress, &ProgressController::fileBegun);
    progress.offerStopBetweenFiles();
    progress.openProgressForWindow(handle(), 3.0, std::nullopt);
    ASSERT_TRUE(progress.shouldCopyFile(0));
    EXPECT_FALSE(progress.shouldStopFile(0));
    ASSERT_TRUE(progress.shouldCopyFile(1));
    EXPECT_EQ(progress.currentFile(), 1u);
    EXPECT_EQ(begun.size(), 2);
    QTest::keyClick(progress.progressSheet(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits.size(), 1);
    EXPECT_FALSE(progress.shouldStopFile(1));  // the key alone stops nothing

    progress.requestStopInsideFile();
    EXPECT_TRUE(progress.shouldStopFile(1));
    EXPECT_FALSE(progress.stopButton()->isEnabled());
    EXPECT_EQ(progress.progressMessage()->text(), "Stopping...");
    // Had the file ended first, the next one is not begun.
    EXPECT_FALSE(progress.shouldCopyFile(2));
    EXPECT_EQ(progress.stoppedBeforeFile(), 2u);
    progress.closeProgress();

    progress.openProgressForWindow(handle(), 1.0, std::nullopt);
    EXPECT_FALSE(progress.shouldStopFile(0));
    EXPECT_TRUE(progress.shouldCopyFile(0));
    progress.closeProgress();
    // Closed, nothing is to be stopped.
    progress.requestStopInsideFile();
    progress.openProgressForWindow(handle(), 1.0, std::nullopt);
    EXPECT_FALSE(progress.shouldStopFile(0));
    progress.closeProgress();
}

// ---------------------------------------------------------------------------------------------
// A copy described before it runs

TEST_F(ProgressControllerTest, ACopysLinesFollowItsFilesBytesAndMeasuredRate) {
    // Two photos out of the handset at a handset's 20000 bytes a second, as the library reports
    // them: the login takes a second, each block is reported as it arrives.
    const std::vector<AirHFile> records = {
        airh::test::fileRecord("写真0001.jpg", "jpeg", 300000, std::nullopt),
        airh::test::fileRecord("memo.txt", "text", 100000, std::nullopt)};
    struct Step {
        double at;                  // seconds after the opening
        std::optional<std::size_t> begins;  // the file the copy asks to begin, else a report
        double value;
        QString lines;
    };
    const Step steps[] = {
        {0, std::nullopt, -1, "写真0001.jpg | 1 of 2 | 0 bytes of 390.6 KiB | "},
        {1.0, 0, 0, "写真0001.jpg | 1 of 2 | 0 bytes of 390.6 KiB | "},
        {1.2, std::nullopt, 4000 / 300000.0, "写真0001.jpg | 1 of 2 | 3.9 KiB of 390.6 KiB | "},
        // Too little measured yet to say how long the rest takes.
        {2.5, std::nullopt, 30000 / 300000.0, "写真0001.jpg | 1 of 2 | 29.3 KiB of 390.6 KiB | "},
        {4.2, std::nullopt, 64000 / 300000.0,
         "写真0001.jpg | 1 of 2 | 62.5 KiB of 390.6 KiB | about 20 s left"},
        {16.0, std::nullopt, 1.0, "写真0001.jpg | 1 of 2 | 293.0 KiB of 390.6 KiB | about 5 s left"},
        {16.3, 1, 0, "memo.txt | 2 of 2 | 293.0 KiB of 390.6 KiB | about 5 s left"},
        {16.5, std::nullopt, 1.04, "memo.txt | 2 of 2 | 296.9 KiB of 390.6 KiB | about 5 s left"},
        // Done: nothing left to wait for.
        {21.3, std::nullopt, 2.0, "memo.txt | 2 of 2 | 390.6 KiB of 390.6 KiB | "},
    };
    progress.describeNextOpening(ProgressController::describeCopyOut(records));
    progress.offerStopBetweenFiles();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        now = std::chrono::steady_clock::time_point{} +
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  std::chrono::duration<double>(step.at));
        if (step.at == 0)
            progress.openProgressForWindow(handle(), 2.0, std::nullopt);
        else if (step.begins)
            ASSERT_TRUE(progress.shouldCopyFile(*step.begins));
        else
            progress.updateProgressDoubleValue(step.value);
        EXPECT_EQ(copyLines(), step.lines);
        EXPECT_EQ(progress.progressMessage()->text(), "Copying from the AIR-EDGE PHONE...");
        EXPECT_TRUE(copyLinesShown());
        EXPECT_EQ(progress.fileLabel()->toolTip(), progress.fileLabel()->text());
        // The operation's own units stay as it reported them.
        if (!step.begins && step.at > 0) {
            EXPECT_DOUBLE_EQ(progress.value(), step.value);
        }
    }
    EXPECT_TRUE(progress.stopButton()->isVisible());
    progress.closeProgress();
    EXPECT_EQ(barShare(), 1.0);
}

TEST_F(ProgressControllerTest, TheBarOfADescribedCopyMovesByBytesAcrossFilesOfAnySize) {
    struct Report {
        std::optional<std::size_t> begins;  // else a report of the value
        double value;
        double share;  // of the bar
        QString count;
    };
    struct Case {
        const char* name;
        std::vector<std::int64_t> sizes;
        std::vector<Report> reports;
    };
    const Case cases[] = {
        {"unequal sizes with an empty file between",
         {3000, 0, 1000},
         {{0, 0, 0, "1 of 3"},
          {std::nullopt, 0.5, 0.375, "1 of 3"},  // by files it would be 1/6
          {std::nullopt, 1.0, 0.75, "1 of 3"},
          // The empty file reports nothing and moves nothing.
          {1, 0, 0.75, "2 of 3"},
          {2, 0, 0.75, "3 of 3"},
          {std::nullopt, 2.5, 0.875, "3 of 3"},
          {std::nullopt, 3.0, 1.0, "3 of 3"}}},
        {"an empty file last",
         {2000, 0},
         {{0, 0, 0, "1 of 2"}, {std::nullopt, 1.0, 1.0, "1 of 2"}, {1, 0, 1.0, "2 of 2"}}},
        // No bytes at all: the bar moves by files, and nothing is divided by nothing.
        {"only empty files",
         {0, 0},
         {{0, 0, 0, "1 of 2"}, {std::nullopt, 1.0, 0.5, "1 of 2"}, {1, 0, 0.5, "2 of 2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        progress.describeNextOpening(copyOf(c.sizes));
        progress.openProgressForWindow(handle(), double(c.sizes.size()), std::nullopt);
        ASSERT_GT(progress.progressBar()->maximum(), 0);
        for (const Report& report : c.reports) {
            SCOPED_TRACE(report.value);
            if (report.begins)
                ASSERT_TRUE(progress.shouldCopyFile(*report.begins));
            else
                progress.updateProgressDoubleValue(report.value);
            EXPECT_NEAR(barShare(), report.share, 1e-3);
            EXPECT_EQ(progress.countLabel()->text(), report.count);
        }
        progress.closeProgress();
        EXPECT_EQ(barShare(), 1.0);
    }
}

TEST_F(ProgressControllerTest, AFailedOrStoppedCopyFillsTheBarButTellsOnlyWhatWasDone) {
    progress.describeNextOpening(copyOf({1000, 1000, 1000}));
    progress.offerStopBetweenFiles();
    progress.openProgressForWindow(handle(), 3.0, std::nullopt);
    ASSERT_TRUE(progress.shouldCopyFile(0));
    progress.updateProgressDoubleValue(1.0);
    progress.requestStop();
    EXPECT_FALSE(progress.shouldCopyFile(1));
    QString linesDuringPause;
    noSleep.onWait = [&](int) { linesDuringPause = copyLines(); };
    progress.closeProgress();
    EXPECT_EQ(linesDuringPause, "file0 | 1 of 3 | 1,000 bytes of 2.9 KiB | ");
    EXPECT_EQ(progress.value(), 3.0);
}

TEST_F(ProgressControllerTest, ADescriptionIsTheNextOpeningsOnly) {
    // Taken by the next opening and withdrawn at its closing: the listing after it is plain.
    progress.describeNextOpening(copyOf({5000, 5000}));
    progress.openProgressForWindow(handle(), 2.0, std::nullopt);
    EXPECT_TRUE(copyLinesShown());
    EXPECT_EQ(progress.progressMessage()->text(), "Copying");
    progress.updateProgressDoubleValue(0.5);
    EXPECT_NEAR(barShare(), 0.25, 1e-3);
    progress.closeProgress();

    progress.openProgressForWindow(handle(), 4.0, "Updating the file list...");
    EXPECT_FALSE(copyLinesShown());
    EXPECT_EQ(progress.progressMessage()->text(), "Updating the file list...");
    progress.updateProgressDoubleValue(1.0);
    EXPECT_NEAR(barShare(), 0.25, 1e-3);  // in the operation's own units again
    progress.closeProgress();

    // A description given and then left unused (the password was asked for first) is replaced
    // by the next one, or withdrawn by any closing.
    progress.describeNextOpening(copyOf({5000, 5000}));
    progress.closeProgress();
    progress.openProgressForWindow(handle(), 2.0, std::nullopt);
    EXPECT_FALSE(copyLinesShown());
    EXPECT_EQ(progress.progressMessage()->text(), "Communicating...");
    progress.closeProgress();

    // Files that are not the operation's (their number is not its maximum) are not shown for it;
    // the message still is.
    progress.describeNextOpening(copyOf({5000, 5000}));
    progress.openProgressForWindow(handle(), 1.0, std::nullopt);
    EXPECT_FALSE(copyLinesShown());
    EXPECT_EQ(progress.progressMessage()->text(), "Copying");
    progress.updateProgressDoubleValue(0.5);
    EXPECT_NEAR(barShare(), 0.5, 1e-3);
    progress.closeProgress();
}

TEST_F(ProgressControllerTest, TheSheetKeepsItsSizeAndShortensLongNamesInTheMiddle) {
    const QString longName =
        QString("夏休みの思い出").repeated(12) + QString("_最後の一枚.jpg");
    ProgressDescription description = copyOf({40000, 2000000, 3000});
    description.files[1].name = longName;
    progress.describeNextOpening(description);
    progress.offerStopBetweenFiles();
    progress.openProgressForWindow(handle(), 3.0, std::nullopt);
    QDialog* sheet = progress.progressSheet();
    const QSize opened = sheet->size();
    EXPECT_LE(opened.width(), 600);

    // Nothing moves out of the sheet or over its neighbour; the name as it is drawn.
    auto checkLayout = [&]() -> QString {
        airh::test::deliverQueued();
        EXPECT_EQ(sheet->size(), opened);
        QLabel* count = progress.countLabel();
        EXPECT_LE(progress.fileLabel()->geometry().right(), count->geometry().left());
        EXPECT_LE(count->mapTo(sheet, QPoint(count->width(), 0)).x(), sheet->width());
        EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(count->text()));
        EXPECT_TRUE(sheet->rect().contains(progress.stopButton()->geometry()));
        EXPECT_TRUE(progress.stopButton()->isVisible());
        auto* label = dynamic_cast<ElidedLabel*>(progress.fileLabel());
        if (!label) {
            ADD_FAILURE() << "the file's line does not shorten its text";
            return {};
        }
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->shownText()),
                  label->contentsRect().width());
        return label->shownText();
    };
    checkLayout();
    ASSERT_TRUE(progress.shouldCopyFile(0));
    progress.updateProgressDoubleValue(0.5);
    ASSERT_TRUE(progress.shouldCopyFile(1));
    for (int second = 1; second <= 30; ++second) {
        now += std::chrono::seconds(1);
        progress.updateProgressDoubleValue(1.0 + second / 100.0);
    }
    EXPECT_FALSE(progress.timeLeftLabel()->text().isEmpty());
    EXPECT_EQ(progress.fileLabel()->text(), longName);
    // The beginning and the end of the name, the middle left out.
    const QString shown = checkLayout();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("夏休み")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("一枚.jpg")) << shown.toStdString();
    // The stop and its texts, which take the message's place, do not move the sheet either.
    progress.requestStop();
    checkLayout();
    progress.closeProgress();

    // A plain operation after it gets its own, smaller sheet, without the copy's lines.
    progress.openProgressForWindow(handle(), 1.0, std::nullopt);
    EXPECT_LT(progress.progressSheet()->height(), opened.height());
    progress.closeProgress();
}

TEST_F(ProgressControllerTest, TheDescriptionsOfCopiesInAndOfTheBookmarksSayWhatIsGoingOn) {
    airh::test::TempDir folder;
    const std::filesystem::path photo = folder.path() / "写真.jpg";
    std::ofstream(photo, std::ios::binary) << std::string(1500, 'p');
    const ProgressDescription copyIn =
        ProgressController::describeCopyIn({photo.string(), (folder.path() / "gone").string()});
    EXPECT_EQ(copyIn.message, "Copying into the AIR-EDGE PHONE...");
    ASSERT_EQ(copyIn.files.size(), 2u);
    EXPECT_EQ(copyIn.files[0].name, "写真.jpg");
    EXPECT_EQ(copyIn.files[0].size, 1500);
    // One that cannot be looked at counts no bytes; its copy will say what is wrong.
    EXPECT_EQ(copyIn.files[1].name, "gone");
    EXPECT_EQ(copyIn.files[1].size, 0);

    struct Case {
        ProgressDescription description;
        QString message;
    };
    const Case cases[] = {
        {ProgressController::describeBookmarkReading(),
         "Reading the bookmarks from the AIR-EDGE PHONE..."},
        {ProgressController::describeBookmarkWriting(),
         "Writing the bookmarks into the AIR-EDGE PHONE..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        progress.describeNextOpening(c.description);
        progress.openProgressForWindow(handle(), 1.0, std::nullopt);
        EXPECT_EQ(progress.progressMessage()->text(), c.message);
        EXPECT_FALSE(copyLinesShown());
        progress.closeProgress();
    }
}

}  // namespace
