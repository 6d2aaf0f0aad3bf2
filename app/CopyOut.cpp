// The copy out of the window, into a named folder or the drag folder.
#include "CopyOut.h"

#include <QFileDialog>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "AirHPhone.h"
#include "Alerts.h"
#include "DirectoryController.h"
#include "DragFolderService.h"
#include "LocalNames.h"
#include "LocalPaths.h"
#include "ProgressController.h"
#include "TransactionRunner.h"

using airh::folder::DragFolder;

namespace {

QString readFilesFailure() {
    return DirectoryController::tr(DirectoryController::kReadFilesFailure);
}

// The progress of a copy into the drag folder, passed on to the sheet; on its way it tells the
// folder that data came, which files are complete, and lets the copy stop before a file that the
// program reading the drag no longer wants.
class OfferProgress : public ProgressProtocol {
public:
    OfferProgress(ProgressProtocol& sheet, DragFolder& folder, DragFolder::OfferId offer,
                  const std::vector<DragFolder::Copy>& copies,
                  const std::vector<std::string>& destinations)
        : sheet_(sheet),
          folder_(folder),
          offer_(offer),
          copies_(copies),
          destinations_(destinations) {}

    void openProgressForWindow(AirHWindow window, double maxValue,
                               const std::optional<std::string>& message) override {
        sheet_.openProgressForWindow(window, maxValue, message);
    }
    void updateProgressDoubleValue(double value) override {
        folder_.dataArrived();
        sheet_.updateProgressDoubleValue(value);
    }
    // The files done are complete for their readers before the sheet's last pause, not after it.
    void closeProgress() override {
        completeUpTo(copies_.size() - destinations_.size());
        sheet_.closeProgress();
    }
    void notifyException(const std::exception& exception) override {
        sheet_.notifyException(exception);
    }
    bool shouldCopyFile(std::size_t number) override {
        completeUpTo(number);
        if (!folder_.wantsFile(offer_, copies_[number].number)) return false;
        if (sheet_.shouldCopyFile(number)) return true;
        stoppedByUser_ = true;
        return false;
    }
    bool shouldStopFile(std::size_t number) override { return sheet_.shouldStopFile(number); }

    bool stoppedByUser() const { return stoppedByUser_; }

private:
    // Every file before the one numbered `end` (in this copy) is complete.
    void completeUpTo(std::size_t end) {
        for (; completed_ < end && completed_ < copies_.size(); ++completed_)
            folder_.fileCompleted(offer_, copies_[completed_].number);
    }

    ProgressProtocol& sheet_;
    DragFolder& folder_;
    DragFolder::OfferId offer_;
    const std::vector<DragFolder::Copy>& copies_;
    const std::vector<std::string>& destinations_;
    std::size_t completed_ = 0;
    bool stoppedByUser_ = false;
};

}  // namespace

CopyOut::CopyOut(QWidget* window, ProgressController& progressController,
                 TransactionRunner& transactionRunner,
                 std::function<std::vector<AirHFile>()> selection, QObject* parent)
    : QObject(parent),
      window_(window),
      progressController_(progressController),
      transactionRunner_(transactionRunner),
      selection_(std::move(selection)) {
    connect(&transactionRunner_, &TransactionRunner::lineFreed, this,
            &CopyOut::copyWaitingOffers);
}

CopyOut::~CopyOut() {
    stopOffering();
    // The run ends: no copy will fill the placeholders still waiting (a drop whose password sheet
    // is up, or whose drag has not ended).
    removeCreatedPaths(std::vector<std::string>(createdPaths_.begin(), createdPaths_.end()));
}

// ---------------------------------------------------------------------------------------------
// Into a named folder

void CopyOut::keepCompletedCopies() {
    removeCreatedPaths(destinationFiles_);
    destinationFiles_.clear();
    createdPaths_.clear();  // complete copies are the user's files now
}

void CopyOut::removeCreatedPaths(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // Only what this program made: a path the user's file occupies is never touched.
        if (createdPaths_.erase(path) == 0) continue;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

void CopyOut::forgetDrop() {
    removeCreatedPaths(destinationFiles_);
    sourceFiles_.clear();
    destinationFiles_.clear();
}

void CopyOut::readFiles() { (void)copyOut(repeatCopyOut()); }

std::function<void()> CopyOut::repeatCopyOut() {
    // The password sheet's confirmation copies the same files into the same places, whatever the
    // lists hold by then.
    return [this, sources = sourceFiles_, destinations = destinationFiles_] {
        sourceFiles_ = sources;
        destinationFiles_ = destinations;
        readFiles();
    };
}

bool CopyOut::copyOut(std::function<void()> repeat) {
    // Nothing to copy (a staged drop that was given up): no login for nothing.
    if (sourceFiles_.empty() || destinationFiles_.empty()) return false;
    emit notice(QString());
    return transactionRunner_.run({
        .failureMessage = readFilesFailure(),
        .operation = [this](AirHPhone& phone, const std::string& password,
                            ProgressProtocol& progress) {
            const bool done =
                phone.readFileFrom(sourceFiles_, destinationFiles_, password, progress);
            // A copy stopped between files leaves the placeholders of those not begun.
            if (done) keepCompletedCopies();
            return done;
        },
        .finish =
            [this](bool done) {
                if (done)
                    reportStoppedCopy(progressController_.stoppedBeforeFile(), sourceFiles_.size());
            },
        // The file that failed goes too.
        .cleanUpOnFailure = [this] { keepCompletedCopies(); },
        .repeat = std::move(repeat),
        .stoppableBetweenFiles = true,
        .progressDescription = ProgressController::describeCopyOut(sourceFiles_),
        // The password sheet was cancelled: nothing will fill the placeholders.
        .abandoned = [this, destinations = destinationFiles_] {
            removeCreatedPaths(destinations);
            if (destinationFiles_ == destinations) {
                sourceFiles_.clear();
                destinationFiles_.clear();
            }
        },
    });
}

void CopyOut::startDrag() {
    withdrawTentativeNames();
    sourceFiles_.clear();
    destinationFiles_.clear();
    dragUnderWay_ = true;
}

QStringList CopyOut::claimNamesInFolder(const QString& folder) {
    sourceFiles_ = selection_();
    destinationFiles_.clear();
    QStringList names;
    const std::filesystem::path destination(localPath(folder));
    try {
        for (const AirHFile& file : sourceFiles_) {
            // Free, safe, and made at once, so later records of the drop see it taken.
            const std::filesystem::path path =
                airh::createPlaceholder(destination, file.fileName().value_or(std::string()));
            createdPaths_.insert(path.string());
            destinationFiles_.push_back(path.string());
            names << fromLocalPath(path.filename().string());
        }
    } catch (const std::exception& exception) {
        // Without all its placeholders the drop cannot be kept: the ones made go, nothing runs.
        forgetDrop();
        Alerts::showFailure(window_, readFilesFailure(), Alerts::failureReason(exception));
        return {};
    }
    return names;
}

void CopyOut::draggedImageEnded() {
    dragUnderWay_ = false;
    if (dragFolder_ && dragFolder_->isMounted()) dragFolder_->folder().setDragUnderWay(false);
    // A target looked at the tentative names but took the files some other way, or not at all.
    withdrawTentativeNames();
    if (!sourceFiles_.empty() && !destinationFiles_.empty()) readFiles();
    copyWaitingOffers();
    emit dragEnded();
}

bool CopyOut::dropOnFolder(const QString& folder) {
    withdrawTentativeNames();
    if (!sourceFiles_.empty() || !destinationFiles_.empty()) return false;
    const QString local = droppedFolder(folder);
    if (local.isEmpty()) return false;
    if (claimNamesInFolder(local).isEmpty()) return false;
    // The target takes the answer for the files being there, so the copy runs before it, while
    // the drag may still be under way.
    if (copyOut(repeatCopyOut())) return true;
    // Failed (the placeholders are gone), or waiting for the password sheet, whose confirmation
    // fills the placeholders: the drag's end does not copy again. The records stay, so that the
    // drag takes no second folder.
    destinationFiles_.clear();
    return false;
}

std::vector<std::string> CopyOut::namesForHoveringTarget(
    const std::function<QString()>& makeFolder) {
    if (tentativePaths_.empty()) {
        if (!sourceFiles_.empty() || !destinationFiles_.empty()) return {};  // named elsewhere
        const QString folder = makeFolder();
        if (folder.isEmpty() || claimNamesInFolder(folder).isEmpty()) return {};
        tentativePaths_ = destinationFiles_;
    }
    return tentativePaths_;
}

void CopyOut::withdrawTentativeNames() {
    if (tentativePaths_.empty()) return;
    tentativePaths_.clear();
    forgetDrop();
}

std::vector<std::string> CopyOut::readFilesForWaitingTarget() {
    std::vector<std::string> paths = std::exchange(tentativePaths_, {});
    if (paths.empty()) return {};
    const bool copied = copyOut([this] {
        Alerts::showFailure(window_, readFilesFailure(),
                            tr("The folder got no files because the password was asked for "
                               "first. Drag the files again."));
    });
    if (!copied) {
        forgetDrop();
        return {};
    }
    // Stopped between files: only the first ones are there.
    if (const std::optional<std::size_t> completed = progressController_.stoppedBeforeFile())
        paths.resize(std::min(*completed, paths.size()));
    return paths;
}

void CopyOut::copyToFolder() {
    if (selection_().empty()) return;
    auto* chooser = new QFileDialog(window_, tr("Copy to Folder"));
    chooser->setObjectName(QStringLiteral("copyToFolderDialog"));
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(Qt::WindowModal);
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        if (folder.isEmpty()) return;
        // The chooser tells its choice while it is still on screen; the copy blocks the window,
        // so it starts from the event loop once the chooser has gone.
        QMetaObject::invokeMethod(
            this,
            [this, folder] {
                // The same two steps as a drop: names and placeholders, then the copy.
                startDrag();
                if (claimNamesInFolder(folder).isEmpty()) {
                    dragUnderWay_ = false;
                    return;
                }
                draggedImageEnded();
            },
            Qt::QueuedConnection);
    });
    chooser->open();
}

QString CopyOut::stoppedCopyNotice(std::size_t completed, std::size_t fileCount) {
    return tr("Copy stopped: %1 of %2 files copied.")
        .arg(qulonglong(completed))
        .arg(qulonglong(fileCount));
}

void CopyOut::reportStoppedCopy(std::optional<std::size_t> completed, std::size_t fileCount) {
    if (completed) emit notice(stoppedCopyNotice(*completed, fileCount));
}

// ---------------------------------------------------------------------------------------------
// Into the drag folder

void CopyOut::setDragFolder(DragFolderService* dragFolder) {
    dragFolder_ = dragFolder;
    if (dragFolder_)
        connect(dragFolder_, &DragFolderService::offerWanted, this, &CopyOut::copyOffer,
                Qt::UniqueConnection);
}

QList<QUrl> CopyOut::offerSelectionToDrag() {
    if (!dragFolder_) return {};
    DragFolder::OfferId offer = 0;
    const QList<QUrl> urls = dragFolder_->offer(selection_(), offer);
    // Until the drag's end no copy can begin: a program that looks into the files meanwhile is
    // not held waiting for one.
    if (!urls.isEmpty()) dragFolder_->folder().setDragUnderWay(true);
    return urls;
}

QString CopyOut::dragFolderUnavailable() const {
    return dragFolder_ ? dragFolder_->unavailableReason() : QString();
}

void CopyOut::stopOffering() {
    offering_ = false;
    if (!dragFolder_ || !dragFolder_->isMounted()) return;
    for (DragFolder::OfferId offer : std::exchange(waitingOffers_, {}))
        dragFolder_->folder().copyEnded(offer, -EIO, true);
}

void CopyOut::copyWaitingOffers() {
    // One at a time: each copy frees the line, which brings the next.
    if (waitingOffers_.empty() || dragUnderWay_ || TransactionRunner::lineBusy()) return;
    const DragFolder::OfferId offer = waitingOffers_.front();
    waitingOffers_.erase(waitingOffers_.begin());
    // From the event loop: the line is freed from inside the transaction that just ended.
    QMetaObject::invokeMethod(this, [this, offer] { copyOffer(offer); }, Qt::QueuedConnection);
}

void CopyOut::copyOffer(DragFolder::OfferId offer) {
    if (!dragFolder_ || !dragFolder_->isMounted()) return;
    DragFolder& folder = dragFolder_->folder();
    if (!offering_) {
        folder.copyEnded(offer, -EIO, true);
        return;
    }
    // Inside the drag's own loop the copy would hold the drag (and the pointer) until its end.
    if (dragUnderWay_ || TransactionRunner::lineBusy()) {
        if (std::find(waitingOffers_.begin(), waitingOffers_.end(), offer) == waitingOffers_.end())
            waitingOffers_.push_back(offer);
        return;
    }
    auto copies = std::make_shared<std::vector<DragFolder::Copy>>();
    try {
        *copies = folder.beginCopy(offer);
    } catch (const std::exception& failure) {
        folder.copyEnded(offer, -EIO, true);
        Alerts::showFailure(window_, readFilesFailure(), Alerts::failureReason(failure));
        return;
    }
    if (copies->empty()) {
        folder.copyEnded(offer, 0, false);
        return;
    }
    std::vector<AirHFile> records;
    for (const DragFolder::Copy& copy : *copies) records.push_back(copy.record);
    emit notice(QString());
    transactionRunner_.run({
        .failureMessage = readFilesFailure(),
        .operation = [this, &folder, offer, copies, records](
                         AirHPhone& phone, const std::string& password, ProgressProtocol& sheet) {
            std::vector<std::string> destinations;
            for (const DragFolder::Copy& copy : *copies) destinations.push_back(copy.localPath);
            OfferProgress progress(sheet, folder, offer, *copies, destinations);
            bool done = false;
            try {
                done = phone.readFileFrom(records, destinations, password, progress);
            } catch (...) {
                // The alert says why; the drag's other files fail at once rather than try again,
                // each with an alert of its own, as the file manager moves on to them.
                folder.copyEnded(offer, -EIO, true);
                throw;
            }
            // Refused, the files wait for the password sheet.
            if (!done) return false;
            // Stopped on the sheet, the rest of the drag is not copied; given up by the file
            // manager, a new open of it tries again.
            if (!destinations.empty())
                folder.copyEnded(offer, -ECANCELED, progress.stoppedByUser());
            else
                folder.copyEnded(offer, 0, false);
            if (progress.stoppedByUser())
                reportStoppedCopy(copies->size() - destinations.size(), copies->size());
            return true;
        },
        .repeat = [this, offer] { copyOffer(offer); },
        .stoppableBetweenFiles = true,
        .progressDescription = ProgressController::describeCopyOut(records),
        // The files cannot be copied without the password, and the file manager, moving on to
        // the next one, is not to bring the sheet back for each.
        .abandoned = [this, offer] {
            if (dragFolder_ && dragFolder_->isMounted())
                dragFolder_->folder().copyEnded(offer, -EACCES, true);
        },
    });
}
