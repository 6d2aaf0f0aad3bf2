// Quitting while the handset is busy: the Quit key on the progress sheet and the window's close
// request never end the run inside one of the handset's requests. A copy into the handset asks
// first; stopped, the file under way is completed with zero bytes, and the run ends once the
// handset has logged out.
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <fstream>

#include "AppTestSupport.h"
#include "FileListModel.h"

namespace {

using namespace airh;
using namespace airh::test;
namespace fs = std::filesystem;

// Runs an action once, from the progress sheet's own rounds of events, when the copy under way
// has come this far (in files).
class WhenCopyReaches {
public:
    WhenCopyReaches(const ProgressController& progress, double value, std::function<void()> action)
        : progress_(progress), value_(value), action_(std::move(action)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (done || !progress_.isOpened() || progress_.value() < value_) return;
            done = true;
            action_();
        });
        timer_.start();
    }
    bool done = false;

private:
    const ProgressController& progress_;
    double value_;
    std::function<void()> action_;
    QTimer timer_;
};

class QuitTest : public AppTest {
protected:
    static constexpr std::uint64_t kLinePace = 200000;  // bytes a second
    const std::string kBig = std::string(300000, 'b');

    void slowLine(EmulatorFixture& handset) {
        emu::Faults faults;
        faults.bytesPerSecond = kLinePace;
        handset.emulator().setFaults(faults);
    }
    static std::size_t framesOf(const emu::HandsetEmulator& emulator, std::uint16_t command) {
        std::size_t count = 0;
        for (const emu::Frame& frame : emulator.receivedFrames())
            if (frame.command() == command) ++count;
        return count;
    }
    QMessageBox* stopQuestion() const {
        auto* question = window->findChild<QMessageBox*>("stopCopyAlert");
        return question && question->isVisible() ? question : nullptr;
    }
    void pressQuitKey() {
        QTest::keyClick(window->progressController().progressSheet(), Qt::Key_Q,
                        Qt::ControlModifier);
    }
};

TEST_F(QuitTest, AQuitDuringACopyInAsksAndNeverEndsTheRunInsideTheHandsetsRequest) {
    enum class Ask { QuitKey, CloseWindow };
    enum class Answer { Stop, KeepCopying, None };
    struct Case {
        const char* name;
        Ask ask;
        Answer answer;
        bool runEnds;
    };
    const Case cases[] = {
        {"the Quit key, stopped", Ask::QuitKey, Answer::Stop, true},
        {"the window closed, kept copying", Ask::CloseWindow, Answer::KeepCopying, false},
        {"the Quit key, the copy ends before the answer", Ask::QuitKey, Answer::None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorFixture handset;
        keychainHolds("1234");
        makeWindow(handset.devicePath());
        directory().updateDirectory();
        ASSERT_TRUE(waitForLogout(handset.emulator()));
        const TempDir local;
        std::ofstream(local.path() / "1-big.bin", std::ios::binary) << kBig;
        std::ofstream(local.path() / "2-a.txt", std::ios::binary) << "a";
        directory().setSourcePaths(
            {(local.path() / "1-big.bin").string(), (local.path() / "2-a.txt").string()});
        QSignalSpy ends(&directory(), &DirectoryController::applicationShouldTerminate);
        slowLine(handset);
        handset.emulator().clearReceivedFrames();

        QString asked;
        bool hiddenAtOnce = false;
        WhenCopyReaches quit(window->progressController(), 0.1, [&] {
            if (c.ask == Ask::QuitKey)
                pressQuitKey();
            else
                window->close();
            QMessageBox* question = stopQuestion();
            if (!question) return;
            asked = question->informativeText();
            if (c.answer == Answer::None) return;
            buttonWithText(question, c.answer == Answer::Stop ? "Stop and Quit" : "Keep Copying")
                ->click();
            hiddenAtOnce = !window->isVisible();
        });
        directory().writeFiles();
        ASSERT_TRUE(quit.done);
        EXPECT_TRUE(asked.startsWith("If you stop now, \u201c1-big.bin\u201d is left incomplete in "
                                     "the AIR-EDGE PHONE"))
            << asked.toStdString();
        ASSERT_TRUE(waitForLogout(handset.emulator()));
        deliverQueued();

        EXPECT_EQ(stopQuestion(), nullptr);
        EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
        if (c.runEnds) {
            ASSERT_TRUE(ends.size() == 1 || ends.wait(kGuiDeadlineMs));
            EXPECT_EQ(ends.front().front().toInt(), 0);
            EXPECT_FALSE(window->isVisible());
        } else {
            EXPECT_TRUE(ends.isEmpty());
            EXPECT_TRUE(window->isVisible());
        }
        const std::string stored = EmulatorFixture::readFile(handset.storage() / "1-big.bin");
        if (c.answer == Answer::Stop) {
            // The windows went at the answer. The request was completed, with zero bytes after
            // what had been sent; the next file was not begun, and nothing was read afterwards.
            EXPECT_TRUE(hiddenAtOnce);
            ASSERT_EQ(stored.size(), kBig.size());
            EXPECT_NE(stored, kBig);
            EXPECT_EQ(stored.back(), '\0');
            EXPECT_EQ(stored.front(), 'b');
            EXPECT_FALSE(fs::exists(handset.storage() / "2-a.txt"));
        } else {
            EXPECT_EQ(stored, kBig);
            EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "2-a.txt"), "a");
        }
        // Copying on, the copy is confirmed by the list as ever; quitting, nothing is read.
        EXPECT_EQ(framesOf(handset.emulator(), wire::kCommandCount),
                  c.answer == Answer::KeepCopying ? 1u : 0u);
    }
}

TEST_F(QuitTest, AQuitDuringACopyOutEndsTheRunAfterTheFileUnderWay) {
    EmulatorFixture handset;
    handset.putFile("1-big.bin", kBig);
    handset.putFile("2-a.txt", "a");
    handset.putFile("3-b.txt", "b");
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    directory().updateDirectory();
    ASSERT_TRUE(waitForLogout(handset.emulator()));
    window->tableView()->selectAll();
    window->tableView()->sortByColumn(FileListModel::kNameColumn, Qt::AscendingOrder);
    QSignalSpy ends(&directory(), &DirectoryController::applicationShouldTerminate);
    slowLine(handset);
    const TempDir folder;

    WhenCopyReaches quit(window->progressController(), 0.1, [&] { pressQuitKey(); });
    ASSERT_TRUE(directory().startDragOfRows({0}));
    copyOut().claimNamesInFolder(
        QString::fromStdString(folder.path().string()));
    copyOut().draggedImageEnded();
    ASSERT_TRUE(quit.done);
    // Nothing to ask: the file under way is completed, the others are not begun.
    EXPECT_EQ(stopQuestion(), nullptr);
    ASSERT_TRUE(ends.size() == 1 || ends.wait(kGuiDeadlineMs));
    EXPECT_EQ(EmulatorFixture::readFile(folder.path() / "1-big.bin"), kBig);
    EXPECT_FALSE(fs::exists(folder.path() / "2-a.txt"));
    EXPECT_FALSE(fs::exists(folder.path() / "3-b.txt"));
    EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
}

}  // namespace
