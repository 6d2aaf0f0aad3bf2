// KDE's extract call: one D-Bus object per drag that hands on the folder it is called with.
#include "ExtractService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

ExtractService::ExtractService(std::function<bool(const QString&)> extract, QObject* parent)
    : QObject(parent), extract_(std::move(extract)) {}

ExtractService::~ExtractService() {
    if (!objectPath_.isEmpty()) QDBusConnection::sessionBus().unregisterObject(objectPath_);
}

bool ExtractService::registerOnSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // One path per drag, so that a late call from an earlier drag finds nothing.
    static int serial = 0;
    const QString path = QStringLiteral("/DndExtract/%1").arg(++serial);
    if (!bus.registerObject(path, this, QDBusConnection::ExportAllSlots)) return false;
    objectPath_ = path;
    serviceName_ = bus.baseService();
    return true;
}

void ExtractService::extractSelectedFilesTo(const QString& destination) {
    // One folder per drag: a second call, or one without a folder, brings nothing.
    bool delivered = false;
    if (!used_ && !destination.isEmpty()) {
        used_ = true;
        delivered = extract_(destination);
    }
    // The caller takes a plain reply for the files being there.
    if (!delivered && calledFromDBus())
        sendErrorReply(QDBusError::Failed,
                       QStringLiteral("The files were not copied into %1.").arg(destination));
}
