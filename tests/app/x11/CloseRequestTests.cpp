// The window manager's request to close the window, on a real X server, while a copy into the
// handset holds a progress sheet over it: Qt passes no close request to a window a sheet blocks,
// so the window takes it itself, and the quit asks first instead of going unheard.
#include <QMessageBox>
#include <QTimer>
#include <cstring>
#include <fstream>
#include <xcb/xcb.h>

#include "../AppTestSupport.h"

namespace {

using namespace airh;
using namespace airh::test;

class CloseRequestTest : public AppTest {
protected:
    // What a window manager sends for a click on the close box.
    static void sendCloseRequest(std::uint32_t window) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(c), 0);
        auto atom = [c](const char* name) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
            const std::uint32_t value = reply ? reply->atom : 0;
            std::free(reply);
            return value;
        };
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                      reinterpret_cast<const char*>(&event)));
        // Checked, so that the server has passed it on before this connection goes.
        EXPECT_EQ(error, nullptr);
        std::free(error);
        xcb_disconnect(c);
    }
};

TEST_F(CloseRequestTest, TheCloseBoxDuringACopyInAsksBeforeAnythingIsStopped) {
    EmulatorFixture handset;
    keychainHolds("1234");
    makeWindow(handset.devicePath());
    const TempDir local;
    const std::string big(300000, 'b');
    std::ofstream(local.path() / "big.bin", std::ios::binary) << big;
    directory().setSourcePaths({(local.path() / "big.bin").string()});
    emu::Faults faults;
    faults.bytesPerSecond = 200000;
    handset.emulator().setFaults(faults);

    // Once the copy is under way, the close box; then, asked, the copy goes on.
    bool sent = false;
    bool asked = false;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        const ProgressController& progress = window->progressController();
        if (!progress.isOpened() || progress.value() < 0.1) return;
        if (!sent) {
            sent = true;
            sendCloseRequest(std::uint32_t(window->winId()));
            return;
        }
        auto* question = window->findChild<QMessageBox*>("stopCopyAlert");
        if (asked || !question || !question->isVisible()) return;
        asked = true;
        buttonWithText(question, "Keep Copying")->click();
    });
    during.start();
    directory().writeFiles();
    EXPECT_TRUE(sent);
    EXPECT_TRUE(asked);
    EXPECT_EQ(EmulatorFixture::readFile(handset.storage() / "big.bin"), big);
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
