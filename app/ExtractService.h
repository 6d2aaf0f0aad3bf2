#pragma once
// KDE's "extract to folder" call, through which Dolphin and Plasma name a drop's folder.
#include <QObject>
#include <QString>
#include <functional>

// KDE's "extract to folder" drop: Dolphin and the Plasma desktop find this object through the
// drag's data (the bus name and object path formats) and call it with the folder the drop was
// made on. Registered on the session bus for one drag; gone with the next drag or at exit.
class ExtractService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.ark.DndExtract")
public:
    static constexpr char kServiceFormat[] = "application/x-kde-ark-dndextract-service";
    static constexpr char kPathFormat[] = "application/x-kde-ark-dndextract-path";

    // extract is called with the destination folder, once per drag.
    explicit ExtractService(std::function<void(const QString&)> extract, QObject* parent = nullptr);
    ~ExtractService() override;

    // Registers on the session bus; false when there is no bus.
    bool registerOnSessionBus();
    QString serviceName() const { return serviceName_; }
    QString objectPath() const { return objectPath_; }

public slots:
    void extractSelectedFilesTo(const QString& destination);

private:
    std::function<void(const QString&)> extract_;
    QString serviceName_;
    QString objectPath_;
    bool used_ = false;
};
