// Our own answers to the X selection requests of a drag out, and the targets' status.
#include "XdndSource.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

#include "XcbSupport.h"

namespace {

// Watches the application's native X events during and after a drag. Requests for the drag
// selection are answered from data_ and kept from Qt, while status messages are only noted and
// passed on. serve() has to come first for each drag: it sets the data and forgets the last
// target's status. targetUnderPointerAccepts() then joins the noted status with the pointer's
// present position.
constexpr char kSelection[] = "XdndSelection";
constexpr char kStatus[] = "XdndStatus";
constexpr char kTargets[] = "TARGETS";
constexpr std::uint32_t kStatusAccepts = 1;  // bit 0 of a status's flags

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

XdndSource::XdndSource() {
    // Without an X connection installed_ stays false, and the filter and the destructor then do
    // nothing.
    if (!xcb_support::connection()) return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
}

XdndSource::~XdndSource() {
    // The application may already be gone when this object is destroyed.
    if (installed_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void XdndSource::serve(QMimeData* data) {
    data_ = data;
    // A status left from the previous drag must not count for this one before a target has
    // answered it.
    statusWindow_ = 0;
    statusAccepts_ = false;
}

bool XdndSource::targetUnderPointerAccepts() const {
    xcb_connection_t* c = xcb_support::connection();
    if (!c || !statusWindow_ || !statusAccepts_) return false;
    ReplyPtr<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, statusWindow_), nullptr), &std::free);
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, statusWindow_), nullptr), &std::free);
    // win_x and win_y are relative to the window's own origin, so a window 300 wide holds 0 to
    // 299. If the window has gone meanwhile, the replies are null and the answer is false.
    return pointer && geometry && pointer->same_screen && pointer->win_x >= 0 &&
           pointer->win_y >= 0 && pointer->win_x < geometry->width &&
           pointer->win_y < geometry->height;
}

bool XdndSource::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!installed_ || eventType != "xcb_generic_event_t") return false;
    xcb_connection_t* c = xcb_support::connection();
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, as status messages are: 0xA1 becomes
    // 0x21, a client message.
    switch (event->response_type & ~0x80) {
    case XCB_CLIENT_MESSAGE: {
        // Noted only; Qt goes on with it.
        const auto* status = static_cast<const xcb_client_message_event_t*>(message);
        if (status->format == 32 && status->type == xcb_support::atom(c, kStatus)) {
            // The first word is the answering window, the second its flags: 3 counts as accepted,
            // 2 does not.
            statusWindow_ = status->data.data32[0];
            statusAccepts_ = (status->data.data32[1] & kStatusAccepts) != 0;
        }
        return false;
    }
    case XCB_SELECTION_REQUEST: {
        const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
        // data_ becomes null by itself when the data is deleted; such requests go on to Qt.
        if (!data_ || request->selection != xcb_support::atom(c, kSelection)) return false;
        answer({request->requestor, request->selection, request->target, request->property,
                request->time});
        // Stops Qt from sending an answer of its own to the same request.
        return true;
    }
    default:
        return false;
    }
}

void XdndSource::answer(const Request& request) {
    xcb_connection_t* c = xcb_support::connection();
    const QByteArray target = xcb_support::atomName(c, request.target);
    // Old clients name no property: the target's name serves.
    const std::uint32_t property = request.property ? request.property : request.target;
    bool answered = false;
    if (target == kTargets) {
        std::vector<std::uint32_t> atoms{xcb_support::atom(c, kTargets)};
        for (const QString& format : data_->formats())
            atoms.push_back(xcb_support::atom(c, format.toUtf8()));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM,
                            32, uint32_t(atoms.size()), atoms.data());
        answered = true;
    } else if (const QString format = QString::fromUtf8(target);
               !target.isEmpty() && data_->hasFormat(format)) {
        // May take a while: a file list at the drop is made by copying the files first.
        const QByteArray bytes = data_->data(format);
        // Within one request; file lists and names are far smaller.
        const std::size_t room = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
        // The maximum length counts units of four bytes, and 64 bytes are left for the request's
        // header: 65535 units give room for 262076 bytes. Data that is empty, such as a file list
        // whose staging failed, or too large is refused.
        if (!bytes.isEmpty() && std::size_t(bytes.size()) <= room) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                request.target, 8, uint32_t(bytes.size()), bytes.constData());
            answered = true;
        }
    }
    // Sent in every case, or the target would go on waiting, and after the property is written,
    // since the target reads it on this notice.
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    // A refusal names what was asked for, with no property.
    notify.target = request.target;
    notify.property = answered ? property : std::uint32_t(XCB_ATOM_NONE);
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    // Nothing here waits for a reply, so without the flush the answer could stay in the output
    // buffer.
    xcb_flush(c);
}
