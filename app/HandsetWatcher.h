#pragma once
// Tells when the handset's device node appears and goes, as the system publishes and removes it.
#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// Watches the folder of the device path (a node udev makes, or a link to one made at any time,
// as the emulator does) through the kernel's file notifications (inotify); the device itself is
// never opened or polled. Only the entry's creation, removal and renaming are watched: a node
// whose permissions or times change (udev sets them after making it, and touches an unchanged
// link again) is the same handset. An entry made anew, even at once after the old one went, is a
// handset unplugged and plugged in again. A path that leads nowhere (a link to a node that has
// gone) is no handset. When the folder itself is missing, its nearest existing parent is watched
// until the folder appears.
class HandsetWatcher : public QObject {
    Q_OBJECT
public:
    explicit HandsetWatcher(QString devicePath, QObject* parent = nullptr);
    ~HandsetWatcher() override;

    // From now on, changes are told; whatever is there now is taken as known. Without the
    // kernel's notifications (out of watches), unavailable tells why, and nothing more comes.
    void start();
    // Looks now.
    bool isPresent() const;

signals:
    void arrived();
    void departed();
    void unavailable(const QString& reason);

private:
    void readEvents();
    // Watches the device's folder, or the nearest existing folder on the way to it.
    void watchNearestFolder();

    QByteArray devicePath_;  // absolute, in the file system's encoding
    int inotify_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    int watch_ = -1;
    // The name in the watched folder that matters: the device's own, or the next folder down.
    QByteArray awaitedName_;
    bool watchingDeviceFolder_ = false;
    bool present_ = false;
};
