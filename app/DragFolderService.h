#pragma once
// The private folder through which a drag hands file managers the handset's files.
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "AirHFile.h"
#include "DragFolder.h"

namespace airh {
class RunFolder;
}
namespace airh::folder {
class DragFolderMount;
class MountCache;
}  // namespace airh::folder

// A drag out of the list offers its rows as paths in a read-only FUSE folder that this program
// serves (DragFolder): the drop is answered at once, the file manager's own copy reads the files,
// and each read waits until the handset has sent that part. The folder is mounted at the first
// drag, in a run folder of its own under the staging root (readable by the user only), and
// unmounted when the program ends, after the file managers have finished reading what they
// have open (for at most kReadersDeadline).
//
// A program that opens a dragged file asks for the drag's copy (offerWanted, in the main thread);
// the window runs it as a copy out into the folder's local copies.
class DragFolderService : public QObject {
    Q_OBJECT
public:
    // At the end of the run, file managers reading what they have open are waited for this long.
    static constexpr std::chrono::seconds kReadersDeadline{30};

    explicit DragFolderService(QString stagingRoot, QObject* parent = nullptr);
    ~DragFolderService() override;

    // Mounts the folder unless it is mounted; true when it is. Otherwise unavailableReason() says
    // why, for a person (FUSE missing, or the mount failed).
    bool ensureMounted();
    bool isMounted() const { return mount_ != nullptr; }
    QString unavailableReason() const { return unavailableReason_; }

    // Offers the records: their URLs in the folder, in order.
    QList<QUrl> offer(const std::vector<AirHFile>& records, airh::folder::DragFolder::OfferId& id);
    // The folder the copies of offers are made in and told of; only while mounted.
    airh::folder::DragFolder& folder() { return *folder_; }

signals:
    // A program opened a file of this offer, which nobody is copying.
    void offerWanted(airh::folder::DragFolder::OfferId offer);

private:
    QString stagingRoot_;
    QString unavailableReason_;
    // In the order they are made, and go in the reverse.
    std::unique_ptr<airh::RunFolder> run_;
    std::unique_ptr<airh::folder::MountCache> copies_;
    std::unique_ptr<airh::folder::DragFolder> folder_;
    std::unique_ptr<airh::folder::DragFolderMount> mount_;
};
