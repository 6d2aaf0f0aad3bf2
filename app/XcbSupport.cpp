// Qt's X connection and a cache of atoms for the drag's own X traffic.
#include "XcbSupport.h"

#include <QGuiApplication>
#include <QHash>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace xcb_support {

namespace {

// Hands out Qt's X connection and translates between atoms and their names. An answer from the
// server goes into both maps, so a lookup one way also spares the later one the other way. Failed
// lookups are not remembered and are asked again. The maps have no lock of their own.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Atoms live as long as the X server, so one cache serves the whole run.
QHash<QByteArray, std::uint32_t>& atomsByName() {
    static QHash<QByteArray, std::uint32_t> atoms;
    return atoms;
}

QHash<std::uint32_t, QByteArray>& namesByAtom() {
    static QHash<std::uint32_t, QByteArray> names;
    return names;
}

}  // namespace

xcb_connection_t* connection() {
    // Null before the application object exists, and on platforms other than X11.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t atom(xcb_connection_t* c, const QByteArray& name) {
    if (const auto known = atomsByName().constFind(name); known != atomsByName().constEnd())
        return *known;
    // Waits for the server's reply, which xcb allocates with malloc, hence std::free.
    ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()),
                              nullptr),
        &std::free);
    if (!reply) return XCB_ATOM_NONE;
    atomsByName().insert(name, reply->atom);
    namesByAtom().insert(reply->atom, name);
    return reply->atom;
}

QByteArray atomName(xcb_connection_t* c, std::uint32_t atom) {
    if (atom == XCB_ATOM_NONE) return {};
    if (const auto known = namesByAtom().constFind(atom); known != namesByAtom().constEnd())
        return *known;
    ReplyPtr<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr), &std::free);
    if (!reply) return {};
    // The name in the reply has no terminating zero, so its length must be passed; the copy
    // outlives the reply.
    const QByteArray name(xcb_get_atom_name_name(reply.get()),
                          xcb_get_atom_name_name_length(reply.get()));
    atomsByName().insert(name, atom);
    namesByAtom().insert(atom, name);
    return name;
}

}  // namespace xcb_support
