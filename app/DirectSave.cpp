// The X direct-save protocol over XCB: the offered name, the target's folder, the answer.
#include "DirectSave.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

#include "XcbSupport.h"

namespace direct_save {

using xcb_support::atom;
using xcb_support::connection;

// Asks the X server and waits for its reply. No connection, a failed request and a selection
// nobody owns all give nullopt, so a caller never gets window 0.
std::optional<std::uint32_t> dragSelectionOwner() {
    xcb_connection_t* c = connection();
    if (!c) return std::nullopt;
    // XCB allocates replies with malloc, so they are released with free, not delete.
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, "XdndSelection")),
                                      nullptr),
        &std::free);
    if (!reply || reply->owner == XCB_WINDOW_NONE) return std::nullopt;
    return reply->owner;
}

void offerFileName(std::uint32_t window, const QString& name) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const QByteArray bytes = name.toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, kFormat),
                        atom(c, "text/plain"), 8, uint32_t(bytes.size()), bytes.constData());
    // XCB buffers requests; without the flush the target could look for the name before the server
    // has it.
    xcb_flush(c);
}

void withdraw(std::uint32_t window) {
    xcb_connection_t* c = connection();
    if (!c) return;
    xcb_delete_property(c, window, atom(c, kFormat));
    xcb_flush(c);
}

// The target writes its URL over the offered name in the same property. If it has written nothing,
// the name is read back, and a plain one such as photo.jpg yields no folder because it lacks the
// file scheme.
QString chosenFolder(std::uint32_t window) {
    xcb_connection_t* c = connection();
    if (!c) return {};
    // The length counts 32-bit units, so up to 16384 bytes are read; the 0 after the connection
    // leaves the property in place.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom(c, kFormat), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            nullptr),
        &std::free);
    // A missing property comes back with format 0 and ends here too.
    if (!reply || reply->format != 8) return {};
    const QByteArray url(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         xcb_get_property_value_length(reply.get()));
    return folderFromUrl(url, QSysInfo::machineHostName());
}

QString folderFromUrl(const QByteArray& url, const QString& localHostName) {
    const QUrl parsed = QUrl::fromEncoded(url.trimmed());
    if (parsed.scheme() != QLatin1String("file")) return {};
    const QString host = parsed.host();
    if (!host.isEmpty() && host != QLatin1String("localhost") &&
        host.compare(localHostName, Qt::CaseInsensitive) != 0)
        return {};
    // The URL names the file the target wants; the files go into its folder.
    QString path = parsed.path();
    if (path.isEmpty()) return {};
    if (path.endsWith(QLatin1Char('/'))) return path;
    return QFileInfo(path).path();
}

}  // namespace direct_save
