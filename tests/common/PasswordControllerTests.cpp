// The password: where it is found, how the sheet asks for it, where a confirmed one is kept, and
// that only a confirmation repeats the action that asked.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

#include "GuiTestSupport.h"
#include "MemorySecretStore.h"
#include "PasswordController.h"

namespace {

using airh::test::MemorySecretStore;

// The service and account, in the order MemorySecretStore uses for its keys. Seeding or reading
// items under this pair works only while the controller asks for exactly these two strings.
const QPair<QString, QString> kItem{"AH-K3001V Password", "AH-K3001V"};

// The controller works on the store by reference, so the store is declared first and outlives it.
// The window is destroyed before the controller and takes the sheet, its child, with it.
class PasswordControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        window.show();
    }

    // Opens the sheet for an action that counts its runs.
    void ask() {
        // The action is held until after the confirmation, so the delegate must still be alive
        // when it is due.
        controller.inputPasswordForWindow(&window, &delegate, [this] { ++actionRuns; });
    }
    // Needs a sheet that is already open. A failed ASSERT leaves only this helper, not the test
    // that called it.
    void type(const QString& text, bool save) {
        ASSERT_NE(controller.passwordSheet(), nullptr);
        ASSERT_TRUE(controller.passwordSheet()->isVisible());
        // Key events exist for ASCII only; other characters arrive as an input method would.
        bool ascii = true;
        // An empty text leaves ascii true and keyClicks then sends nothing, so the field stays as
        // the opening left it. One character such as U+3042 is enough to send the whole text
        // through insert.
        for (QChar ch : text) ascii = ascii && ch.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(controller.passwordField(), text);
        else
            controller.passwordField()->insert(text);
        controller.savePasswordButton()->setChecked(save);
    }
    void click(const char* buttonName) {
        // The button is found by its object name, so "okButton" and "cancelButton" must match the
        // names set in the sheet. A sheet must have been opened before, as the pointer is used
        // unchecked.
        auto* button = controller.passwordSheet()->findChild<QPushButton*>(buttonName);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Waits (bounded) until the repeated action has run n times in all.
    bool waitForRuns(int n) {
        // The wait ends as soon as n is reached, and the second comparison then rejects an
        // overshoot: with n = 1 and two runs delivered together, the wait succeeds but the result
        // is false.
        return QTest::qWaitFor([&] { return actionRuns >= n; }, airh::test::kGuiDeadlineMs) &&
               actionRuns == n;
    }

    MemorySecretStore store;
    PasswordController controller{store};
    QMainWindow window;
    QObject delegate;
    int actionRuns = 0;
};

// Each case has its own store and controller, so a password kept in memory by one case cannot
// answer the look-up of the next.
TEST_F(PasswordControllerTest, FindingPrefersMemoryThenTheKeychain) {
    struct Case {
        const char* name;
        // No value means that nothing was typed; an empty string means that an empty password was
        // confirmed, which must still win over the keychain.
        std::optional<QString> typedWithBoxOff;  // confirmed earlier, kept in memory
        std::optional<QByteArray> keychain;
        bool keychainFails;
        std::optional<QString> expected;
        bool keychainConsulted;
    };
    const Case cases[] = {
        {"nothing anywhere", std::nullopt, std::nullopt, false, std::nullopt, true},
        {"keychain only", std::nullopt, QByteArray("4321"), false, QString("4321"), true},
        {"keychain failing", std::nullopt, QByteArray("4321"), true, std::nullopt, true},
        {"memory wins", QString("1111"), QByteArray("4321"), false, QString("1111"), false},
        {"empty memory is a password", QString(""), QByteArray("4321"), false, QString(""), false},
        {"UTF-8 from the keychain", std::nullopt, QByteArray("p\xC3\xA4\xE3\x81\x82"), false,
         QString::fromUtf8("p\xC3\xA4\xE3\x81\x82"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySecretStore caseStore;
        PasswordController caseController(caseStore);
        if (c.typedWithBoxOff) {
            caseController.inputPasswordForWindow(&window, &delegate, [] {});
            QTest::keyClicks(caseController.passwordField(), *c.typedWithBoxOff);
            caseController.clickOKButton();
        }
        if (c.keychain) caseStore.items[kItem] = *c.keychain;
        caseStore.failFind = c.keychainFails;
        // Reset after the typing, so that only the look-ups made by findPassword below are
        // counted.
        caseStore.findCount = 0;

        const std::optional<QString> found = caseController.findPassword();
        EXPECT_EQ(found.has_value(), c.expected.has_value());
        // Both must hold a value before they are compared; a mismatch in presence has already been
        // reported by the line before.
        if (found && c.expected) {
            EXPECT_EQ(*found, *c.expected);
        }
        EXPECT_EQ(caseStore.findCount > 0, c.keychainConsulted);
        // Finding never asks the user. The pointer is tested first for the cases in which no sheet
        // was opened.
        EXPECT_FALSE(caseController.passwordSheet() && caseController.passwordSheet()->isVisible());
    }
    airh::test::deliverQueued();
}

TEST_F(PasswordControllerTest, TheKeychainIsReadAgainAtEveryLookup) {
    store.items[kItem] = "1234";
    EXPECT_EQ(controller.findPassword(), QString("1234"));
    store.items[kItem] = "5678";
    EXPECT_EQ(controller.findPassword(), QString("5678"));
    store.items.clear();
    EXPECT_EQ(controller.findPassword(), std::nullopt);
    EXPECT_EQ(store.findCount, 3);
    // A password read from the keychain is not copied into memory. If it were, the second look-up
    // would have answered 1234 instead of 5678.
    EXPECT_FALSE(controller.currentPassword().has_value());
}

TEST_F(PasswordControllerTest, TheSheetAlwaysOpensEmptyWithTheBoxOffOverTheWindow) {
    ask();
    // Text and box are both changed before the cancelling, so the second opening shows that they
    // are reset and not merely untouched.
    type("9999", true);
    click("cancelButton");
    ask();
    QDialog* sheet = controller.passwordSheet();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(QApplication::activeModalWidget(), sheet);
    EXPECT_TRUE(controller.passwordField()->text().isEmpty());
    EXPECT_EQ(controller.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(controller.savePasswordButton()->isChecked());
    click("cancelButton");
}

TEST_F(PasswordControllerTest, AskingReturnsAtOnceAndTheActionRunsOnlyAfterConfirmation) {
    // Differs from the password typed below, so the later checks can tell which of the two places
    // answered.
    store.items[kItem] = "0000";
    ask();
    // Gives an action queued by mistake at the opening the chance to run; without this the next
    // check would prove only that nothing ran during the call itself.
    airh::test::deliverQueued();
    EXPECT_EQ(actionRuns, 0);
    type("1234", false);
    QSignalSpy ended(&controller, &PasswordController::passwordSheetDidEnd);
    click("okButton");
    // Asserted, because the next line reads the first emission. Its argument is true for a
    // confirmation and false for a cancelled sheet.
    ASSERT_EQ(ended.size(), 1);
    EXPECT_TRUE(ended[0][0].toBool());
    EXPECT_FALSE(controller.passwordSheet()->isVisible());
    // The repetition comes from the event loop, after the sheet has ended.
    EXPECT_EQ(actionRuns, 0);
    EXPECT_TRUE(waitForRuns(1));

    // Kept in memory only; it wins over the keychain from now on.
    EXPECT_EQ(controller.currentPassword(), QString("1234"));
    EXPECT_EQ(store.storeCount(), 0);
    EXPECT_EQ(store.items[kItem], QByteArray("0000"));
    EXPECT_EQ(controller.findPassword(), QString("1234"));
    // The typed text does not linger in the hidden field.
    EXPECT_TRUE(controller.passwordField()->text().isEmpty());
}

TEST_F(PasswordControllerTest, ConfirmingWithTheBoxOnStoresInTheKeychainAndClearsMemory) {
    struct Case {
        const char* name;
        std::optional<QByteArray> existing;
        QString typed;
        QByteArray stored;
    };
    const Case cases[] = {
        {"adds a new item", std::nullopt, "1234", "1234"},
        {"replaces the item", QByteArray("0000"), "5678", "5678"},
        {"UTF-8 bytes", std::nullopt, QString::fromUtf8("\xE3\x81\x82"), "\xE3\x81\x82"},
        {"an empty password is zero bytes", QByteArray("0000"), "", ""},
    };
    QSignalSpy notices(&controller, &PasswordController::keychainNotice);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.items.clear();
        if (c.existing) store.items[kItem] = *c.existing;
        // The fixture's store and controller serve all the cases, so the counters start again
        // here. Confirming "old" with the box off must leave them at zero, or the counts below
        // would be too high.
        store.findCount = store.modifyCount = store.addCount = 0;
        // Something typed earlier with the box off, which the keychain must now take over from.
        controller.inputPasswordForWindow(&window, &delegate, [] {});
        type("old", false);
        click("okButton");
        ASSERT_EQ(controller.currentPassword(), QString("old"));

        // The count goes on from case to case, and the "old" request adds nothing to it because
        // its action is empty.
        const int runsBefore = actionRuns;
        ask();
        type(c.typed, true);
        click("okButton");
        EXPECT_TRUE(waitForRuns(runsBefore + 1));
        // If "old" stayed in memory, it would hide the newly stored password from findPassword.
        EXPECT_FALSE(controller.currentPassword().has_value());
        // Checked before the item is read, because operator[] inserts an empty item for a missing
        // key, and that would pass for the stored empty password.
        ASSERT_TRUE(store.items.contains(kItem));
        EXPECT_EQ(store.items[kItem], c.stored);
        EXPECT_EQ(store.items.size(), 1);
        // Looked up first: the item found is modified, a missing one added.
        EXPECT_EQ(store.findCount, 1);
        // With an existing "0000" the counts are one look-up, one modify and no add; without an
        // item they are one look-up, no modify and one add.
        EXPECT_EQ(store.modifyCount, c.existing ? 1 : 0);
        EXPECT_EQ(store.addCount, c.existing ? 0 : 1);
        // Comes after the counts, since this look-up goes to the keychain and raises findCount to
        // 2.
        EXPECT_EQ(controller.findPassword(), c.typed);
    }
    // A save that works has nothing to tell.
    ASSERT_FALSE(notices.isEmpty());
    for (const auto& notice : notices) EXPECT_TRUE(notice[0].toString().isEmpty());
}

TEST_F(PasswordControllerTest, AnEmptyPasswordWithTheBoxOffIsKeptAsEmptyNotAbsent) {
    ask();
    type("", false);
    click("okButton");
    EXPECT_TRUE(waitForRuns(1));
    ASSERT_TRUE(controller.currentPassword().has_value());
    EXPECT_TRUE(controller.currentPassword()->isEmpty());
    ASSERT_TRUE(controller.findPassword().has_value());
    // Treating the empty text as no password would have sent the look-up on to the keychain.
    EXPECT_EQ(store.findCount, 0);
}

TEST_F(PasswordControllerTest, APasswordTheKeychainCannotTakeIsKeptForTheRunAndTheWindowIsTold) {
    struct Case {
        const char* name;
        bool lookUpFails;  // else the look-up finds nothing and the add is refused
        std::optional<QByteArray> existing;
        QString reason;
        int adds;
    };
    const Case cases[] = {
        // Nothing may be written where nothing could be read: no add, no modify.
        {"look-up fails", true, QByteArray("0000"), MemorySecretStore::kFindFailure, 0},
        {"add refused", false, std::nullopt, MemorySecretStore::kWriteFailure, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySecretStore caseStore;
        if (c.existing) caseStore.items[kItem] = *c.existing;
        caseStore.failFind = c.lookUpFails;
        // Set in both cases, but with a failing look-up it is never reached, which the expected
        // count of 0 adds shows.
        caseStore.failStore = true;
        PasswordController caseController(caseStore);
        QSignalSpy notices(&caseController, &PasswordController::keychainNotice);
        std::optional<QString> passwordInAction;
        int runs = 0;
        caseController.inputPasswordForWindow(&window, &delegate, [&] {
            ++runs;
            // Looked up inside the action, to show that the typed password is already in place
            // when the action runs.
            passwordInAction = caseController.findPassword();
        });
        QTest::keyClicks(caseController.passwordField(), "1234");
        caseController.savePasswordButton()->setChecked(true);
        caseController.clickOKButton();

        // The repeated action logs in with what was typed, as with the box off.
        ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, airh::test::kGuiDeadlineMs));
        EXPECT_EQ(passwordInAction, QString("1234"));
        EXPECT_EQ(caseController.currentPassword(), QString("1234"));
        // The store counts an add before refusing it, so this is the number of attempts: 1 for the
        // refused add, although nothing was stored.
        EXPECT_EQ(caseStore.addCount, c.adds);
        EXPECT_EQ(caseStore.modifyCount, 0);
        // Reads with value(), which inserts nothing; a missing item gives empty bytes, the same as
        // the fallback for a case without an existing item.
        EXPECT_EQ(caseStore.items.value(kItem), c.existing.value_or(QByteArray()));
        // Told once, with the reason, and without an alert in the way.
        ASSERT_EQ(notices.size(), 1);
        const QString notice = notices[0][0].toString();
        EXPECT_TRUE(notice.contains("couldn't be saved in the keychain")) << notice.toStdString();
        EXPECT_TRUE(notice.contains(c.reason)) << notice.toStdString();
        // The notice is shown text and must not give away the password.
        EXPECT_FALSE(notice.contains("1234"));
        EXPECT_TRUE(airh::test::visibleDialogs<QDialog>().isEmpty());

        // Later look-ups use the kept password without asking the failing keychain.
        caseStore.findCount = 0;
        EXPECT_EQ(caseController.findPassword(), QString("1234"));
        EXPECT_EQ(caseStore.findCount, 0);

        // Once the keychain works again, a save there clears the notice and the kept copy.
        caseStore.failFind = caseStore.failStore = false;
        caseController.inputPasswordForWindow(&window, &delegate, [] {});
        QTest::keyClicks(caseController.passwordField(), "5678");
        caseController.savePasswordButton()->setChecked(true);
        caseController.clickOKButton();
        ASSERT_EQ(notices.size(), 2);
        // An empty text withdraws the notice given before.
        EXPECT_TRUE(notices[1][0].toString().isEmpty());
        EXPECT_FALSE(caseController.currentPassword().has_value());
        EXPECT_EQ(caseStore.items.value(kItem), QByteArray("5678"));
        airh::test::deliverQueued();
    }
}

TEST_F(PasswordControllerTest, CancelChangesNothingAndRepeatsNothing) {
    // Each way of cancelling: the button, Escape, the window's close box.
    const std::function<void()> cancels[] = {
        [&] { click("cancelButton"); },
        [&] { QTest::keyClick(controller.passwordField(), Qt::Key_Escape); },
        [&] { controller.passwordSheet()->close(); },
    };
    // Keychain and memory each hold a password of their own, so a cancelled sheet that touched
    // either one would show.
    store.items[kItem] = "0000";
    controller.inputPasswordForWindow(&window, &delegate, [] {});
    type("1111", false);
    click("okButton");
    airh::test::deliverQueued();

    for (const auto& cancel : cancels) {
        QSignalSpy ended(&controller, &PasswordController::passwordSheetDidEnd);
        ask();
        // With the box on, a cancel mistaken for a confirmation would write to the store and drop
        // 1111 from memory.
        type("2222", true);
        cancel();
        ASSERT_EQ(ended.size(), 1);
        EXPECT_FALSE(ended[0][0].toBool());
        EXPECT_FALSE(controller.passwordSheet()->isVisible());
        airh::test::deliverQueued();
        EXPECT_EQ(actionRuns, 0);
        EXPECT_EQ(controller.currentPassword(), QString("1111"));
        EXPECT_EQ(store.items[kItem], QByteArray("0000"));
        EXPECT_EQ(store.storeCount(), 0);
    }
}

TEST_F(PasswordControllerTest, AnActionWhoseDelegateHasGoneIsDropped) {
    auto shortLived = std::make_unique<QObject>();
    controller.inputPasswordForWindow(&window, shortLived.get(), [this] { ++actionRuns; });
    type("1234", false);
    // The delegate goes while the sheet is still open, between the request and its confirmation.
    shortLived.reset();
    click("okButton");
    // The queue is emptied instead of calling waitForRuns(0), which would be satisfied at once,
    // before a wrongly kept action could run.
    airh::test::deliverQueued();
    EXPECT_EQ(actionRuns, 0);
    // Only the action depends on the delegate; the confirmed password is kept all the same.
    EXPECT_EQ(controller.currentPassword(), QString("1234"));
}

TEST_F(PasswordControllerTest, EachConfirmationRepeatsOnlyTheActionOfItsOwnRequest) {
    int otherRuns = 0;
    controller.inputPasswordForWindow(&window, &delegate, [&] { ++otherRuns; });
    click("cancelButton");
    ask();
    type("1234", false);
    click("okButton");
    EXPECT_TRUE(waitForRuns(1));
    // The first request was cancelled, so its action must not be left over for the confirmation of
    // the second.
    EXPECT_EQ(otherRuns, 0);
}

}  // namespace
