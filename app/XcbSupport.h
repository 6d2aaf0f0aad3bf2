#pragma once
// The application's X connection and atoms, for the parts of a drag that Qt leaves to us.
#include <QByteArray>
#include <cstdint>

struct xcb_connection_t;

namespace xcb_support {

// Qt's own connection to the X server; null when not on X11.
xcb_connection_t* connection();
// The atom of a name (made when new), and the name of an atom (empty when unknown). Both are
// remembered, as the names of a drag's formats are asked for again and again.
std::uint32_t atom(xcb_connection_t* c, const QByteArray& name);
QByteArray atomName(xcb_connection_t* c, std::uint32_t atom);

}  // namespace xcb_support
