// The frame of an exchange: how a failure ends it (the clean-up, then one alert, whatever the
// clean-up does), and that exchanges never run inside one another, whichever window starts them.
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

#include "AirHPhoneException.h"
#include "Alerts.h"
#include "GuiTestSupport.h"
#include "MemorySecretStore.h"
#include "PasswordController.h"
#include "ProgressController.h"
#include "TestSupport.h"
#include "TransactionRunner.h"
#include "WindowHandle.h"

namespace {

using airh::test::MemorySecretStore;
using Kind = AirHPhoneException::Kind;

class TransactionRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.items[{PasswordController::kServiceName, PasswordController::kAccountName}] = "1234";
        window.show();
    }
    void TearDown() override { airh::test::deliverQueued(); }

    QMessageBox* failureAlert() {
        auto* alert = window.findChild<QMessageBox*>("failureAlert");
        return alert && alert->isVisible() ? alert : nullptr;
    }
    // An operation that is done without touching the phone.
    static bool done(AirHPhone&, const std::string&, ProgressProtocol&) { return true; }

    airh::test::NoSleep noSleep;  // the full bar's pause at each closing
    MemorySecretStore store;
    QMainWindow window;
    ProgressController progress;
    PasswordController passwords{store};
    TransactionRunner runner{&window, progress, passwords, {}};
};

TEST_F(TransactionRunnerTest, AFailureIsCleanedUpAndShownOnceAndTheNextExchangeRuns) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        bool cleanUpFailsToo;
        QString reason;
        bool details = false;  // what the system shows of the handset
    };
    const Case cases[] = {
        {"the handset could not be opened",
         [] { throw AirHPhoneException(Kind::CannotOpenPort); }, false,
         airh::msg::kCannotOpenPort, true},
        {"the library's failure, with the system's reason",
         [] {
             throw AirHPhoneException(AirHPhoneException::Kind::CannotWriteFile,
                                      "No space left on device");
         },
         false, "Couldn't write a file.\nNo space left on device"},
        // The clean-up's own failure (typically the same broken line) must not hide the first.
        {"a clean-up that fails as well",
         [] { throw AirHPhoneException(AirHPhoneException::Kind::CannotReadPort); }, true,
         airh::msg::kCannotReadPort},
        {"another exception", [] { throw std::runtime_error("something else"); }, false,
         "something else"},
        {"something that is no exception", [] { throw 42; }, true, "An unexpected error occurred."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int cleanUps = 0;
        bool finished = false;
        const bool result = runner.run({
            .failureMessage = "Couldn't do it.",
            .operation = [&](AirHPhone&, const std::string&, ProgressProtocol&) -> bool {
                c.raise();
                return true;
            },
            .finish = [&](bool) { finished = true; },
            .cleanUpOnFailure =
                [&] {
                    ++cleanUps;
                    if (c.cleanUpFailsToo) throw std::runtime_error("the clean-up failed");
                },
        });
        EXPECT_FALSE(result);
        EXPECT_EQ(cleanUps, 1);
        EXPECT_FALSE(finished);
        QMessageBox* alert = failureAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), "Couldn't do it.");
        EXPECT_EQ(alert->informativeText(), c.reason);
        EXPECT_EQ(!alert->detailedText().isEmpty(), c.details)
            << alert->detailedText().toStdString();
        EXPECT_FALSE(passwords.passwordSheet() && passwords.passwordSheet()->isVisible());
        alert->close();
        airh::test::deliverQueued();

        EXPECT_TRUE(runner.run({.failureMessage = "Couldn't do it.", .operation = done}));
    }
}

TEST(Alerts, OnlyAHandsetThatCouldNotBeOpenedGetsTheSystemsFindings) {
    struct Case {
        std::exception_ptr failure;
        bool details;
    };
    const Case cases[] = {
        {std::make_exception_ptr(AirHPhoneException(Kind::NotConnected)), true},
        {std::make_exception_ptr(AirHPhoneException(Kind::CannotOpenPort)), true},
        {std::make_exception_ptr(AirHPhoneException(Kind::CannotSetOptions)), true},
        // The line was open: the device was found.
        {std::make_exception_ptr(AirHPhoneException(Kind::CannotReadPort)), false},
        {std::make_exception_ptr(AirHPhoneException(Kind::NotTopScreen)), false},
        {std::make_exception_ptr(std::runtime_error(airh::msg::kNotConnected)), false},
        {std::make_exception_ptr(42), false},
    };
    for (const Case& c : cases) {
        const QString details = Alerts::failureDetails(c.failure, "/nonexistent/device");
        EXPECT_EQ(!details.isEmpty(), c.details) << Alerts::failureReason(c.failure).toStdString();
        if (c.details) {
            EXPECT_TRUE(details.contains("/nonexistent/device does not exist."))
                << details.toStdString();
        }
    }
}

TEST_F(TransactionRunnerTest, AnExchangeStartedInsideAnotherIsNotRunEvenFromAnotherWindow) {
    QMainWindow otherWindow;
    TransactionRunner other{&otherWindow, progress, passwords, {}};
    // Every window hears when the line is free again, whichever window's exchange it was.
    int freedHeard = 0;
    QObject::connect(&other, &TransactionRunner::lineFreed, [&] {
        EXPECT_FALSE(TransactionRunner::lineBusy());
        ++freedHeard;
    });
    bool innerRan = false;
    bool innerResult = true;
    bool busyInside = false;
    const bool outer = runner.run({
        .failureMessage = "Couldn't do it.",
        .operation = [&](AirHPhone&, const std::string&, ProgressProtocol&) {
            busyInside = TransactionRunner::lineBusy();
            // As from an event that the progress sheet's pump delivers.
            innerResult = other.run({
                .failureMessage = "Couldn't do that.",
                .operation = [&](AirHPhone&, const std::string&, ProgressProtocol&) {
                    innerRan = true;
                    return true;
                },
            });
            return true;
        },
    });
    EXPECT_TRUE(outer);
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(freedHeard, 1);  // the refused exchange held no line to free
    EXPECT_FALSE(innerRan);
    EXPECT_FALSE(innerResult);
    EXPECT_EQ(failureAlert(), nullptr);
    EXPECT_EQ(otherWindow.findChild<QMessageBox*>(), nullptr);
    // Once the first has ended, the other window's exchange runs.
    EXPECT_TRUE(other.run({.failureMessage = "Couldn't do that.", .operation = done}));
    EXPECT_EQ(freedHeard, 2);
}

}  // namespace

namespace {

TEST_F(TransactionRunnerTest, OnlyACopyOfFilesOffersTheStopEvenAfterOneThatFailedBeforeItsSheet) {
    // Whether the sheet of an operation that opens it, as the library's do, shows the stop.
    auto stopShown = [&](bool stoppable) {
        bool shown = false;
        runner.run({
            .failureMessage = "Couldn't do it.",
            .operation = [&](AirHPhone&, const std::string&, ProgressProtocol& sheet) {
                sheet.openProgressForWindow(airhWindowFor(&window), 3, std::nullopt);
                shown = progress.stopButton()->isVisible();
                sheet.closeProgress();
                return true;
            },
            .stoppableBetweenFiles = stoppable,
        });
        return shown;
    };
    EXPECT_TRUE(stopShown(true));
    EXPECT_FALSE(stopShown(false));

    // A copy that fails before its sheet opens (a caller's mistake, an unreadable table) never
    // reaches the closing that withdraws the offer; the next exchange must not inherit it.
    runner.run({
        .failureMessage = "Couldn't do it.",
        .operation = [](AirHPhone&, const std::string&, ProgressProtocol&) -> bool {
            throw std::invalid_argument("not one target per source");
        },
        .stoppableBetweenFiles = true,
    });
    ASSERT_NE(failureAlert(), nullptr);
    failureAlert()->close();
    airh::test::deliverQueued();
    EXPECT_FALSE(stopShown(false));
}

TEST_F(TransactionRunnerTest, ACopysDescriptionReachesOnlyItsOwnSheet) {
    // What the sheet of an operation that opens it says, as the library's open it.
    auto sheetSays = [&](ProgressDescription description) {
        QString said;
        runner.run({
            .failureMessage = "Couldn't do it.",
            .operation = [&](AirHPhone&, const std::string&, ProgressProtocol& sheet) {
                sheet.openProgressForWindow(airhWindowFor(&window), 1, std::nullopt);
                said = progress.progressMessage()->text();
                if (progress.fileLabel()->isVisible()) said += " " + progress.fileLabel()->text();
                sheet.closeProgress();
                return true;
            },
            .progressDescription = std::move(description),
        });
        return said;
    };
    const ProgressDescription copy{.message = "Copying", .files = {{"photo.jpg", 1000}}};
    EXPECT_EQ(sheetSays(copy), "Copying photo.jpg");

    // A copy whose password is asked for first never opens its sheet; what opens one next
    // is told nothing of that copy.
    store.items.clear();
    EXPECT_FALSE(runner.run({
        .failureMessage = "Couldn't do it.",
        .operation = done,
        .progressDescription = copy,
    }));
    ASSERT_TRUE(passwords.passwordSheet() && passwords.passwordSheet()->isVisible());
    passwords.passwordSheet()->reject();
    airh::test::deliverQueued();
    store.items[{PasswordController::kServiceName, PasswordController::kAccountName}] = "1234";
    EXPECT_EQ(sheetSays({}), "Communicating...");
}

}  // namespace
