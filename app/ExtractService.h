#pragma once
// KDE's "extract to folder" call, through which Dolphin and Plasma name a drop's folder.
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>

// KDE's "extract to folder" drop: Dolphin and the Plasma desktop find this object through the
// drag's data (the bus name and object path formats) and call it with the folder the drop was
// made on. Registered on the session bus for one drag; gone with the next drag or at exit. The
// call is answered once the files are in the folder, and with an error when they are not.
class ExtractService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.ark.DndExtract")
public:
    static constexpr char kServiceFormat[] = "application/x-kde-ark-dndextract-service";
    static constexpr char kPathFormat[] = "application/x-kde-ark-dndextract-path";

    // extract is called with the destination folder, once per drag, and tells whether the files
    // are complete there when it returns.
    explicit ExtractService(std::function<bool(const QString&)> extract, QObject* parent = nullptr);
    ~ExtractService() override;

    // Registers on the session bus; false when there is no bus.
    bool registerOnSessionBus();
    QString serviceName() const { return serviceName_; }
    QString objectPath() const { return objectPath_; }

public slots:
    // Over the bus, a call that did not bring the files gets an error reply.
    void extractSelectedFilesTo(const QString& destination);

private:
    std::function<bool(const QString&)> extract_;
    QString serviceName_;
    QString objectPath_;
    bool used_ = false;
};
