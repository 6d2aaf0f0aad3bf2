// A keychain that cannot save the password: the first launch still reaches the handset with the
// typed password, every later action uses it without the sheet, and the status bar says why it
// was not saved, without an alert.
#include <algorithm>

#include "AppTestSupport.h"

namespace {

using namespace airh::test;

class KeychainNoticeTest : public AppTest {
protected:
    QLabel* notice() const { return window->findChild<QLabel*>("keychainNotice"); }
};

TEST_F(KeychainNoticeTest, ATickedBoxTheKeychainRefusesStillLetsTheUserIn) {
    EmulatorFixture handset;
    handset.putFile("readme.txt", "hello");
    keychain.failFind = true;  // a keychain that answers nothing, as with no Secret Service
    keychain.failStore = true;
    makeWindow(handset.devicePath());
    ASSERT_NE(notice(), nullptr);
    EXPECT_TRUE(notice()->text().isEmpty());

    launch();
    ASSERT_TRUE(passwordSheetIsUp());
    answerPasswordSheet("1234", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !directory().content().empty(); }, kGuiDeadlineMs));
    EXPECT_EQ(names(), std::vector<std::string>{"readme.txt"});
    EXPECT_FALSE(passwordSheetIsUp());
    EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);

    // The status bar tells why, the count of files beside it.
    EXPECT_TRUE(notice()->isVisible());
    EXPECT_TRUE(notice()->text().contains(MemorySecretStore::kFindFailure))
        << notice()->text().toStdString();
    const auto labels = window->statusBar()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->isVisible() && label->text() == "1 file";
    }));

    // The next refresh logs in with the same password at once.
    handset.putFile("memo.txt", "memo");
    directory().updateDirectory();
    EXPECT_EQ(directory().content().size(), 2u);
    EXPECT_FALSE(passwordSheetIsUp());
    EXPECT_EQ((passwordsTried(handset.emulator())), (std::vector<std::string>{"1234", "1234"}));
    EXPECT_EQ(keychain.storeCount(), 0);
}

}  // namespace
