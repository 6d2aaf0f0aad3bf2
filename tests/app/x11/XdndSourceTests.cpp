// The drag's own answers to X selection requests, on a real X server: a second connection plays
// the drop target as GTK 4 behaves (asking while hovering, at CurrentTime, from a window of its
// own), and the status answers that tell whether the window under the pointer takes the drop.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMimeData>
#include <QUrl>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

#include "GuiTestSupport.h"
#include "XcbSupport.h"
#include "XdndSource.h"

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

struct Answer {
    QByteArray target;  // the target the notification names ("" for None)
    bool refused;
    QByteArray data;
    std::uint32_t type;
};

class XdndSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = xcb_support::connection();
        ASSERT_NE(app_, nullptr) << "needs the xcb platform on an X server";
        target_ = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(target_), 0);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(target_)).data;
        root_ = screen->root;
        // The drag's side: a window of the program's connection owns the drag selection.
        owner_ = makeWindow(app_, 0, 0, 1, 1, false);
        xcb_set_selection_owner(app_, owner_, atom("XdndSelection"), XCB_CURRENT_TIME);
        xcb_flush(app_);
        // The target's side: a window it asks from, and the window the drop would go to.
        requestor_ = makeWindow(target_, 0, 0, 1, 1, false);
        dropWindow_ = makeWindow(target_, 100, 100, 200, 200, true);
        xcb_flush(target_);
    }
    void TearDown() override {
        if (target_) xcb_disconnect(target_);
        if (app_ && owner_) {
            xcb_destroy_window(app_, owner_);
            xcb_flush(app_);
        }
    }

    std::uint32_t makeWindow(xcb_connection_t* c, int16_t x, int16_t y, uint16_t width,
                             uint16_t height, bool mapped) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const std::uint32_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        if (mapped) xcb_map_window(c, window);
        return window;
    }
    std::uint32_t atom(const char* name) { return xcb_support::atom(app_, name); }

    // Asks for the drag selection converted to the target, as GTK 4 does while hovering, and
    // waits (bounded) for the notification, with the program's events flowing meanwhile.
    std::optional<Answer> ask(const char* targetName) {
        const std::uint32_t property = atom("AIRH_TEST_ANSWER");
        xcb_convert_selection(target_, requestor_, atom("XdndSelection"), atom(targetName),
                              property, XCB_CURRENT_TIME);
        xcb_flush(target_);
        const QDeadlineTimer deadline(airh::test::kGuiDeadlineMs);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
                xcb_poll_for_event(target_), &std::free);
            if (!event || (event->response_type & ~0x80) != XCB_SELECTION_NOTIFY) continue;
            const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
            Answer answer{xcb_support::atomName(app_, notify->target),
                          notify->property == XCB_ATOM_NONE, {}, 0};
            if (!answer.refused) {
                ReplyPtr<xcb_get_property_reply_t> reply(
                    xcb_get_property_reply(target_,
                                           xcb_get_property(target_, 1, requestor_, property,
                                                            XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
                                           nullptr),
                    &std::free);
                if (reply) {
                    answer.type = reply->type;
                    answer.data = QByteArray(
                        static_cast<const char*>(xcb_get_property_value(reply.get())),
                        xcb_get_property_value_length(reply.get()));
                }
            }
            return answer;
        }
        return std::nullopt;
    }

    // The target's status answer to the drag, as it sends one to every position.
    void sendStatus(bool accepts) {
        xcb_client_message_event_t status{};
        status.response_type = XCB_CLIENT_MESSAGE;
        status.format = 32;
        status.window = owner_;
        status.type = atom("XdndStatus");
        status.data.data32[0] = dropWindow_;
        status.data.data32[1] = accepts ? 1 : 0;
        xcb_send_event(target_, 0, owner_, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&status));
        xcb_flush(target_);
    }
    void movePointer(int16_t x, int16_t y) {
        xcb_warp_pointer(target_, XCB_NONE, root_, 0, 0, 0, 0, x, y);
        xcb_flush(target_);
        // Once the server has moved it, a round trip later.
        std::free(xcb_get_input_focus_reply(target_, xcb_get_input_focus(target_), nullptr));
    }
    bool waitForAcceptance(const XdndSource& source, bool expected) {
        const QDeadlineTimer deadline(airh::test::kGuiDeadlineMs);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (source.targetUnderPointerAccepts() == expected) return true;
        }
        return false;
    }

    xcb_connection_t* app_ = nullptr;
    xcb_connection_t* target_ = nullptr;
    std::uint32_t root_ = 0, owner_ = 0, requestor_ = 0, dropWindow_ = 0;
};

TEST_F(XdndSourceTest, AnswersEveryRequestFromTheDragsDataAndNamesTheTargetItRefuses) {
    XdndSource source;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/staging/日本語.txt")});
    data.setData("application/x-kde-ark-dndextract-path", "/DndExtract/1");
    source.serve(&data);

    struct Case {
        const char* target;
        bool refused;
        QByteArray data;  // checked when not empty
    };
    const Case cases[] = {
        {"text/uri-list", false, "file:///staging/%E6%97%A5%E6%9C%AC%E8%AA%9E.txt\r\n"},
        {"application/x-kde-ark-dndextract-path", false, "/DndExtract/1"},
        // What GNOME Files asks for first where a portal runs; a refusal naming no target
        // would keep it waiting for ever.
        {"application/vnd.portal.filetransfer", true, {}},
        {"image/png", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::optional<Answer> answer = ask(c.target);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->target, c.target);
        EXPECT_EQ(answer->refused, c.refused);
        if (!c.data.isEmpty()) {
            EXPECT_EQ(answer->data, c.data);
        }
    }

    // TARGETS lists the formats the drag has.
    const std::optional<Answer> targets = ask("TARGETS");
    ASSERT_TRUE(targets.has_value());
    ASSERT_FALSE(targets->refused);
    EXPECT_EQ(targets->type, std::uint32_t(XCB_ATOM_ATOM));
    QList<QByteArray> names;
    for (int at = 0; at + 4 <= targets->data.size(); at += 4)
        names << xcb_support::atomName(
                     app_, *reinterpret_cast<const std::uint32_t*>(targets->data.constData() + at));
    EXPECT_TRUE(names.contains("text/uri-list"));
    EXPECT_TRUE(names.contains("application/x-kde-ark-dndextract-path"));

    // A file list that cannot be made (its copy failed) is refused, still naming the target.
    data.setData("text/uri-list", {});
    const std::optional<Answer> empty = ask("text/uri-list");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->refused);
    EXPECT_EQ(empty->target, "text/uri-list");
}

TEST_F(XdndSourceTest, TellsWhetherTheTargetUnderThePointerTookTheDrag) {
    XdndSource source;
    QMimeData data;
    source.serve(&data);
    movePointer(150, 150);  // over the target's window
    EXPECT_FALSE(source.targetUnderPointerAccepts());  // it has not answered yet

    sendStatus(true);
    EXPECT_TRUE(waitForAcceptance(source, true));
    movePointer(20, 20);  // over the bare screen: the drop would go nowhere
    EXPECT_FALSE(source.targetUnderPointerAccepts());
    movePointer(299, 299);  // the window's last pixel
    EXPECT_TRUE(source.targetUnderPointerAccepts());

    sendStatus(false);
    EXPECT_TRUE(waitForAcceptance(source, false));

    // A new drag starts with no target's word.
    sendStatus(true);
    EXPECT_TRUE(waitForAcceptance(source, true));
    source.serve(&data);
    EXPECT_FALSE(source.targetUnderPointerAccepts());
}

}  // namespace
