#pragma once
// The drag's side of X's direct save, through which Nemo and PCManFM-Qt name a drop's folder.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The X direct-save protocol (XdndDirectSave0), from the dragging side. The target reads a file
// name from a property of the window that owns the drag selection, writes there the URL of the
// folder it wants the file in, asks for the XdndDirectSave0 data, and takes "S" as done or "E" as
// failed. Only on X11; elsewhere every call does nothing.
namespace direct_save {

inline constexpr char kFormat[] = "XdndDirectSave0";
inline constexpr char kSuccess[] = "S";
inline constexpr char kFailure[] = "E";

// The window owning the drag selection now (Qt's own drag window), when on X11 during a drag.
std::optional<std::uint32_t> dragSelectionOwner();
// Offers the name on that window; clears the property again at the drag's end.
void offerFileName(std::uint32_t window, const QString& name);
void withdraw(std::uint32_t window);
// The folder the target wrote, from its file:// URL; empty when there is none, or when it names
// another host.
QString chosenFolder(std::uint32_t window);
// The local folder a direct-save URL names: file:///path or file://thishost/path.
QString folderFromUrl(const QByteArray& url, const QString& localHostName);

}  // namespace direct_save
