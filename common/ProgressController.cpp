// The progress sheet over a window while the handset is busy, and the stop between files.
#include "ProgressController.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

#include "AirHFile.h"
#include "ElidedLabel.h"
#include "LibraryText.h"
#include "Sleeper.h"
#include "WindowHandle.h"

namespace {

// The full bar stays in view this long before the sheet goes.
constexpr std::chrono::milliseconds kFullBarPause{500};
// How long an opening waits for the window system to show the sheet (a sheet over a minimised
// window may never be shown).
constexpr std::chrono::milliseconds kShowDeadline{1000};
// Fractions of the maximum (progress reports such as 1/3 of 1.0) need finer steps than ints.
constexpr double kBarSteps = 1000.0;
// The sheet's width: enough for its texts, and for a copy's file names (shortened in the middle
// beyond it).
constexpr int kSheetWidth = 360;
constexpr int kCopySheetWidth = 440;

// "1.5 MiB", in the user's locale.
QString dataSize(std::int64_t bytes) { return QLocale().formattedDataSize(bytes, 1); }

// A sheet the user cannot dismiss: it goes when the operation ends, not on Escape or a close.
// Escape presses the stop button instead, when there is one to press. The Quit key, which the
// window under the sheet cannot take while it is up, is passed on.
class ProgressSheet : public QDialog {
public:
    ProgressSheet(QWidget* parent, Qt::WindowFlags flags, std::function<void()> escape,
                  std::function<void()> quit)
        : QDialog(parent, flags), escape_(std::move(escape)), quit_(std::move(quit)) {}

protected:
    void reject() override { escape_(); }
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
    void keyPressEvent(QKeyEvent* event) override {
        // The platform's Quit key (Ctrl+Q on Linux desktops); Ctrl+Q where it names none.
        const bool quit = QKeySequence::keyBindings(QKeySequence::Quit).isEmpty()
                              ? event->keyCombination() ==
                                    QKeyCombination(Qt::ControlModifier, Qt::Key_Q)
                              : event->matches(QKeySequence::Quit);
        if (quit) {
            quit_();
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    std::function<void()> escape_;
    std::function<void()> quit_;
};

}  // namespace

ProgressController::ProgressController(QObject* parent) : QObject(parent) {}

ProgressController::~ProgressController() {
    if (isOpened_) closeProgress();
    delete progressSheet_.data();
}

void ProgressController::makeSheet(QWidget* parentWindow) {
    if (progressSheet_) {
        if (progressSheet_->parentWidget() != parentWindow)
            progressSheet_->setParent(parentWindow, progressSheet_->windowFlags());
        return;
    }
    auto* sheet = new ProgressSheet(
        parentWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint, [this] {
            if (stopButton_ && stopButton_->isVisible() && stopButton_->isEnabled())
                stopButton_->click();
        },
        [this] { emit quitRequested(); });
    sheet->setObjectName(QStringLiteral("progressSheet"));
    sheet->setWindowTitle(QStringLiteral("AH-K3001V"));
    progressMessage_ = new QLabel(sheet);
    progressMessage_->setObjectName(QStringLiteral("progressMessage"));
    progressMessage_->setTextFormat(Qt::PlainText);
    // A copy's lines: above the bar the file under way and "N of M", below it the bytes and the
    // time left. A long name is shortened in its middle, where it tells least.
    auto line = [sheet](QLabel* left, QLabel* right) {
        auto* row = new QWidget(sheet);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(left, 1);
        layout->addWidget(right);
        right->setTextFormat(Qt::PlainText);
        right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return row;
    };
    fileLabel_ = new ElidedLabel(Qt::ElideMiddle, sheet);
    fileLabel_->setObjectName(QStringLiteral("progressFile"));
    countLabel_ = new QLabel(sheet);
    countLabel_->setObjectName(QStringLiteral("progressCount"));
    bytesLabel_ = new ElidedLabel(Qt::ElideRight, sheet);
    bytesLabel_->setObjectName(QStringLiteral("progressBytes"));
    timeLeftLabel_ = new QLabel(sheet);
    timeLeftLabel_->setObjectName(QStringLiteral("progressTimeLeft"));
    transferLines_[0] = line(fileLabel_, countLabel_);
    transferLines_[1] = line(bytesLabel_, timeLeftLabel_);
    progressBar_ = new QProgressBar(sheet);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setTextVisible(false);
    stopButton_ = new QPushButton(tr("Stop After This File"), sheet);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    stopButton_->setAutoDefault(false);
    stopButton_->setToolTip(tr("A file is never stopped part way: the copy stops between two "
                               "files, and the file under way is completed first."));
    connect(stopButton_, &QPushButton::clicked, this, &ProgressController::requestStop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(stopButton_);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(10);
    layout->addWidget(progressMessage_);
    layout->addWidget(transferLines_[0]);
    layout->addWidget(progressBar_);
    layout->addWidget(transferLines_[1]);
    layout->addLayout(buttons);
    progressSheet_ = sheet;
}

int ProgressController::toBar(double value) const {
    // Out-of-range values are kept out of range (the bar ignores them) but never overflow an int.
    const double scaled = value * scale_;
    return static_cast<int>(std::clamp(scaled, double(INT_MIN), double(INT_MAX)));
}

QDialog* ProgressController::progressSheet() const { return progressSheet_.data(); }
QProgressBar* ProgressController::progressBar() const { return progressBar_.data(); }
QLabel* ProgressController::progressMessage() const { return progressMessage_.data(); }
QPushButton* ProgressController::stopButton() const { return stopButton_.data(); }
QLabel* ProgressController::fileLabel() const { return fileLabel_.data(); }
QLabel* ProgressController::countLabel() const { return countLabel_.data(); }
QLabel* ProgressController::bytesLabel() const { return bytesLabel_.data(); }
QLabel* ProgressController::timeLeftLabel() const { return timeLeftLabel_.data(); }

ProgressDescription ProgressController::describeCopyOut(const std::vector<AirHFile>& records) {
    ProgressDescription description{.message = tr("Copying from the AIR-EDGE PHONE...")};
    for (const AirHFile& record : records)
        description.files.push_back(
            {QString::fromStdString(record.fileName().value_or(std::string())),
             record.fileSize()});
    return description;
}

ProgressDescription ProgressController::describeCopyIn(const std::vector<std::string>& localPaths) {
    ProgressDescription description{.message = tr("Copying into the AIR-EDGE PHONE...")};
    for (const std::string& path : localPaths) {
        // A file that cannot be looked at counts no bytes; its copy says what is wrong with it.
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        description.files.push_back(
            {QFile::decodeName(QByteArray::fromStdString(
                 std::filesystem::path(path).filename().string())),
             error ? 0 : static_cast<std::int64_t>(size)});
    }
    return description;
}

ProgressDescription ProgressController::describeBookmarkReading() {
    return {.message = tr("Reading the bookmarks from the AIR-EDGE PHONE...")};
}

ProgressDescription ProgressController::describeBookmarkWriting() {
    return {.message = tr("Writing the bookmarks into the AIR-EDGE PHONE...")};
}

void ProgressController::pump() { QCoreApplication::processEvents(); }

void ProgressController::pumpUntilShown() {
    // Under X11 a new window is mapped and exposed by the server some time after show(), and only
    // then drawn: one round of events often comes too early. The caller's blocking work must not
    // begin before the sheet is on screen, or it stays blank (and whatever it covers unpainted)
    // until the first progress report.
    QWindow* handle = progressSheet_->windowHandle();
    const QDeadlineTimer deadline(kShowDeadline);
    QTimer wakeUp;  // ends the last wait for events at the deadline
    wakeUp.setSingleShot(true);
    wakeUp.start(kShowDeadline);
    while (handle && !handle->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    pump();  // the drawing that the exposure asked for
}

void ProgressController::openProgressForWindow(AirHWindow parentWindow, double maxValue,
                                               const std::optional<std::string>& message) {
    QWidget* window = widgetForAirHWindow(parentWindow);
    makeSheet(window);

    // The description is this opening's; a later one is the next opening's.
    shown_ = std::exchange(description_, {});
    transferShown_ = !shown_.files.empty() &&
                     static_cast<double>(shown_.files.size()) == maxValue;
    std::vector<std::int64_t> sizes;
    if (transferShown_)
        for (const ProgressDescription::File& file : shown_.files) sizes.push_back(file.size);
    meter_ = airh::TransferMeter(std::move(sizes));
    // By bytes when there are any: a copy of empty files moves by files.
    barByBytes_ = transferShown_ && meter_.totalBytes() > 0;

    maxValue_ = maxValue;
    value_ = 0;
    const double barMaximum = barByBytes_ ? static_cast<double>(meter_.totalBytes()) : maxValue;
    scale_ = kBarSteps;
    if (barMaximum > 0 && barMaximum * scale_ > INT_MAX) scale_ = INT_MAX / barMaximum;
    progressBar_->setRange(0, std::max(0, toBar(barMaximum)));
    progressBar_->setValue(0);
    if (message)
        progressMessage_->setText(localizedLibraryText(*message));
    else
        progressMessage_->setText(shown_.message.isEmpty() ? tr("Communicating...")
                                                           : shown_.message);
    stopRequested_ = false;
    stopInsideFileRequested_ = false;
    currentFile_ = 0;
    stoppedBeforeFile_.reset();
    updateStopButton();
    if (transferShown_) updateTransferLines();
    layOutForOpening();

    progressSheet_->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    progressSheet_->show();
    pumpUntilShown();  // drawn before the caller goes on with its blocking work

    isOpened_ = true;
    exceptionIsRaised_ = false;
}

void ProgressController::layOutForOpening() {
    // The sheet takes its size once, at the opening, as this operation has it (with or without
    // the copy's lines and the button), and keeps it until the closing: the texts that change
    // meanwhile never make it jump.
    progressSheet_->setMinimumSize(0, 0);
    progressSheet_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    for (QWidget* line : transferLines_) line->setVisible(transferShown_);
    // Room for the texts that may take the message's place during the operation.
    const QFontMetrics metrics = progressMessage_->fontMetrics();
    int messageWidth = metrics.horizontalAdvance(progressMessage_->text());
    if (stopOffered_)
        for (const QString& text : {tr("Stopping after the current file..."), tr("Stopping...")})
            messageWidth = std::max(messageWidth, metrics.horizontalAdvance(text));
    progressMessage_->setMinimumWidth(messageWidth);
    // And for the widest count, so that the name beside it keeps its room.
    const QString files = QLocale().toString(qulonglong(shown_.files.size()));
    countLabel_->setMinimumWidth(
        countLabel_->fontMetrics().horizontalAdvance(tr("%1 of %2").arg(files, files)));
    progressSheet_->layout()->activate();
    const int width = transferShown_ ? kCopySheetWidth : kSheetWidth;
    progressSheet_->setFixedSize(progressSheet_->sizeHint().expandedTo(QSize(width, 0)));
}

void ProgressController::showValue(double value) {
    value_ = value;
    if (!progressBar_) return;
    progressBar_->setValue(
        toBar(barByBytes_ ? static_cast<double>(meter_.bytesAt(value)) : value));
}

void ProgressController::updateTransferLines() {
    if (!fileLabel_ || shown_.files.empty()) return;
    const std::size_t number = std::min(currentFile_, shown_.files.size() - 1);
    const QLocale locale;
    fileLabel_->setText(shown_.files[number].name);
    fileLabel_->setToolTip(shown_.files[number].name);
    countLabel_->setText(tr("%1 of %2").arg(locale.toString(qulonglong(number + 1)),
                                            locale.toString(qulonglong(shown_.files.size()))));
    bytesLabel_->setText(
        tr("%1 of %2").arg(dataSize(meter_.bytesDone()), dataSize(meter_.totalBytes())));
    QString timeLeft;
    if (const std::optional<std::chrono::seconds> left = meter_.timeLeft()) {
        const auto seconds = left->count();
        if (seconds < 60)
            timeLeft = tr("about %1 s left").arg(locale.toString(qlonglong(seconds)));
        else if (seconds < 3600)
            timeLeft = tr("about %1 min left").arg(locale.toString(qlonglong(seconds / 60)));
        else
            timeLeft = tr("about %1 h %2 min left")
                           .arg(locale.toString(qlonglong(seconds / 3600)),
                                locale.toString(qlonglong(seconds % 3600 / 60)));
    }
    timeLeftLabel_->setText(timeLeft);
}

void ProgressController::updateProgressDoubleValue(double value) {
    if (!isOpened_) return;
    showValue(value);
    if (transferShown_) {
        meter_.record(clock_(), value);
        updateTransferLines();
    }
    pump();
}

void ProgressController::closeProgress() {
    if (isOpened_) {
        // The bar shows full; the copy's lines keep what was reported last, which is all of it
        // after a complete copy, and tells no more than was done after a stopped or failed one.
        showValue(maxValue_);
        pump();
        airh::sleepFor(kFullBarPause);
        // Hiding the sheet also lifts its modality. This happens after a failure too: the failure
        // alert comes next on the same window and needs it taking input again, and every opening
        // must end exactly once.
        if (progressSheet_) progressSheet_->hide();
        isOpened_ = false;
    }
    exceptionIsRaised_ = false;
    stopOffered_ = false;
    description_ = {};
    shown_ = {};
    transferShown_ = false;
}

void ProgressController::notifyException(const std::exception&) { exceptionIsRaised_ = true; }

bool ProgressController::shouldCopyFile(std::size_t number) {
    if (stopRequested_ || stopInsideFileRequested_) {
        stoppedBeforeFile_ = number;
        return false;
    }
    currentFile_ = number;
    updateStopButton();
    if (transferShown_) updateTransferLines();
    emit fileBegun(number);
    return true;
}

bool ProgressController::shouldStopFile(std::size_t) { return stopInsideFileRequested_; }

void ProgressController::requestStopInsideFile() {
    if (!isOpened_ || stopInsideFileRequested_) return;
    stopInsideFileRequested_ = true;
    progressMessage_->setText(tr("Stopping..."));
    updateStopButton();
}

void ProgressController::requestStop() {
    // Also while the opening waits for the sheet to show: the offer stands from then on.
    if (!stopOffered_ || stopRequested_ || !progressSheet_ || !progressSheet_->isVisible()) return;
    stopRequested_ = true;
    progressMessage_->setText(tr("Stopping after the current file..."));
    updateStopButton();
}

void ProgressController::updateStopButton() {
    if (!stopButton_) return;
    stopButton_->setVisible(stopOffered_);
    // Pressing it must leave out at least one file: the one under way is always completed.
    const bool fileAfterThisOne = static_cast<double>(currentFile_ + 1) < maxValue_;
    stopButton_->setEnabled(stopOffered_ && !stopRequested_ && !stopInsideFileRequested_ &&
                            fileAfterThisOne);
}
