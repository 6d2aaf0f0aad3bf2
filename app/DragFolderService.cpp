// The private FUSE folder of the drags out of the list.
#include "DragFolderService.h"

#include <QFile>
#include <filesystem>
#include <unistd.h>

#include "DragFolderMount.h"
#include "FuseMount.h"
#include "LocalPaths.h"
#include "MountCache.h"
#include "RunFolder.h"

namespace fs = std::filesystem;

namespace {

// Shared by the clean-up of earlier runs and the making of this run's folder: the two must agree,
// or folders left behind are no longer found.
constexpr char kRunPrefix[] = "files-";
// The mount point and the copies are siblings in the run folder, so the cache is reached directly
// and not through the mount.
constexpr char kMountPointName[] = "mnt";
constexpr char kCopiesName[] = "copies";

}  // namespace

DragFolderService::DragFolderService(QString stagingRoot, QObject* parent)
    : QObject(parent), stagingRoot_(std::move(stagingRoot)) {
    // What earlier runs left (killed, so that their mounts went with them) goes now.
    airh::RunFolder::removeEndedRuns(localPath(stagingRoot_), kRunPrefix);
}

DragFolderService::~DragFolderService() {
    if (!mount_) return;
    // A file manager still copying what it has open finishes first: an unmount would cut it.
    folder_->waitUntilUnused(std::chrono::steady_clock::now() + kReadersDeadline);
    // Unmounted here explicitly, while the DragFolder it serves and the run folder holding its
    // mount point still exist.
    mount_.reset();
}

// Mounts on first use and keeps the mount for later drags. A failure leaves mount_ null and the
// reason in unavailableReason_, so the next call tries again.
bool DragFolderService::ensureMounted() {
    if (mount_) return true;
    using namespace airh::folder;
    if (std::optional<std::string> missing = fuseUnavailableReason(FuseEnvironment::system())) {
        unavailableReason_ = QString::fromStdString(*missing);
        return false;
    }
    // Everything is built in locals first: if a step throws, they are undone in reverse order and
    // the members stay as they were.
    try {
        auto run = std::make_unique<airh::RunFolder>(localPath(stagingRoot_), kRunPrefix,
                                                     airh::RunFolder::AtEnd::Remove);
        const fs::path mountPoint = run->path() / kMountPointName;
        fs::create_directory(mountPoint);
        auto copies = std::make_unique<MountCache>(run->path() / kCopiesName);
        auto folder = std::make_unique<DragFolder>(
            *copies, DragFolder::Settings{
                         .owner = ::getuid(),
                         .group = ::getgid(),
                         // From the thread of the request: the window hears of it in its own.
                         .wanted =
                             [this](DragFolder::OfferId id) {
                                 QMetaObject::invokeMethod(
                                     this, [this, id] { emit offerWanted(id); },
                                     Qt::QueuedConnection);
                             },
                         .readInterrupted = &DragFolderMount::requestInterrupted,
                     });
        auto mount = std::make_unique<DragFolderMount>(*folder, mountPoint.string());
        // Moving the unique_ptrs leaves the objects where they are, so the references handed over
        // above still hold.
        run_ = std::move(run);
        copies_ = std::move(copies);
        folder_ = std::move(folder);
        mount_ = std::move(mount);
        unavailableReason_.clear();
        return true;
    } catch (const std::exception& failure) {
        unavailableReason_ = QString::fromLocal8Bit(failure.what());
        return false;
    }
}

// An empty list with id untouched means that the mount failed. Otherwise each offered name gives
// one URL: "a.txt" becomes the mount point, then offer.folder, then "a.txt".
QList<QUrl> DragFolderService::offer(const std::vector<AirHFile>& records,
                                     airh::folder::DragFolder::OfferId& id) {
    QList<QUrl> urls;
    if (!ensureMounted()) return urls;
    const airh::folder::DragFolder::Offer offer = folder_->offer(records);
    id = offer.id;
    const fs::path folder = fs::path(mount_->mountPoint()) / offer.folder;
    for (const std::string& name : offer.names)
        urls << QUrl::fromLocalFile(fromLocalPath((folder / name).string()));
    return urls;
}
