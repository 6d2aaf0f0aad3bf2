#pragma once
// The dragging side of X drags that we handle ourselves: the answers to the targets' requests for
// the drag's data, and whether the window under the pointer takes the drop.
#include <QAbstractNativeEventFilter>
#include <QMimeData>
#include <QPointer>
#include <cstdint>

// Qt answers a request for the drag's data only when it can match it to the drag: by the time
// the drag started or was dropped, or by the drop target's window. GTK 4 asks while hovering, at
// CurrentTime, from a window of its own, and Qt refuses it; it refuses naming no target either,
// and GTK 4 then waits for an answer for ever, refusing every drop that follows. So every request
// for the drag selection is answered here, from the drag's data, and every refusal names what was
// asked for. The targets' status answers are noted too: at the button's release they tell
// whether the window under the pointer will get the drop.
// Installed on the application when on X11; elsewhere it does nothing.
class XdndSource : public QAbstractNativeEventFilter {
public:
    XdndSource();
    ~XdndSource() override;
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    // The data the requests are answered from from now on: one drag's, kept until the next drag
    // (targets ask after the drop too) or until Qt lets go of it.
    void serve(QMimeData* data);
    // Whether the last target to answer has taken the drag and is still under the pointer.
    bool targetUnderPointerAccepts() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Request {
        std::uint32_t requestor, selection, target, property, time;
    };
    void answer(const Request& request);

    bool installed_ = false;
    QPointer<QMimeData> data_;
    std::uint32_t statusWindow_ = 0;
    bool statusAccepts_ = false;
};
