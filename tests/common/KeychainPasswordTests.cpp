// The password sheet over the real keychain store: with a working keyring the ticked box saves
// there; with a locked keyring, or no Secret Service on the session bus at all, the typed password
// still lets the repeated action in and the window is told why it was not saved. Run under
// session-bus.sh (with and without --keyring), one suite each.
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "KeychainSecretStore.h"
#include "LockedLoginKeyring.h"
#include "PasswordController.h"

namespace {

class PasswordSheetOverKeychain : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            << "run under session-bus.sh";
        window.show();
    }

    // Types the password with the box ticked and confirms; returns the password the repeated
    // action found, once it has run.
    std::optional<QString> confirmWithTheBoxTicked(const QString& password) {
        std::optional<QString> seenByAction;
        bool ran = false;
        controller.inputPasswordForWindow(&window, &window, [&] {
            ran = true;
            seenByAction = controller.findPassword();
        });
        QTest::keyClicks(controller.passwordField(), password);
        controller.savePasswordButton()->setChecked(true);
        controller.clickOKButton();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, airh::test::kGuiDeadlineMs));
        return seenByAction;
    }

    const QString service = PasswordController::kServiceName;
    const QString account = PasswordController::kAccountName;
    KeychainSecretStore keychain;
    PasswordController controller{keychain};
    QSignalSpy notices{&controller, &PasswordController::keychainNotice};
    QMainWindow window;
};

using PasswordSheetWithoutSecretService = PasswordSheetOverKeychain;
using PasswordSheetWithKeyring = PasswordSheetOverKeychain;

TEST_F(PasswordSheetWithoutSecretService, TheTypedPasswordIsUsedAndTheReasonShown) {
    EXPECT_EQ(confirmWithTheBoxTicked("1234"), QString("1234"));
    EXPECT_EQ(controller.currentPassword(), QString("1234"));
    ASSERT_EQ(notices.size(), 1);
    const QString notice = notices[0][0].toString();
    EXPECT_TRUE(notice.contains("org.freedesktop.secrets")) << notice.toStdString();
    // And again at the next action, without the sheet.
    EXPECT_EQ(controller.findPassword(), QString("1234"));
}

TEST_F(PasswordSheetWithKeyring, TheTickedBoxSavesInTheKeyring) {
    EXPECT_EQ(confirmWithTheBoxTicked("4321"), QString("4321"));
    EXPECT_FALSE(controller.currentPassword().has_value());
    const auto stored = keychain.find(service, account);
    ASSERT_EQ(stored.status, SecretStore::Status::Found);
    EXPECT_EQ(stored.secret, QByteArray("4321"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0][0].toString().isEmpty());
}

TEST_F(PasswordSheetWithKeyring, ALockedKeyringKeepsItsItemAndTheTypedPasswordIsUsed) {
    ASSERT_TRUE(keychain.save(service, account, "4321").stored);
    {
        airh::test::LockedLoginKeyring locked;
        ASSERT_TRUE(locked.locked());
        EXPECT_EQ(confirmWithTheBoxTicked("9999"), QString("9999"));
        EXPECT_EQ(controller.currentPassword(), QString("9999"));
        ASSERT_EQ(notices.size(), 1);
        EXPECT_FALSE(notices[0][0].toString().isEmpty());
    }
    const auto stored = keychain.find(service, account);
    ASSERT_EQ(stored.status, SecretStore::Status::Found);
    EXPECT_EQ(stored.secret, QByteArray("4321"));
}

}  // namespace
