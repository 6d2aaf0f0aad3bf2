// The progress sheet: what it shows, when it lets events through, and that every opening ends
// exactly once with the bar full, also after a failure.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "AirHPhoneException.h"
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
        window.resize(400, 300);
        window.show();
        airh::test::deliverQueued();
    }
    AirHWindow handle() { return airhWindowFor(&window); }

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

}  // namespace
