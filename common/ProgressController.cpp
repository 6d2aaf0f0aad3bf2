// The progress sheet over a window while the handset is busy, and the stop between files.
#include "ProgressController.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>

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
    layout->addWidget(progressBar_);
    layout->addLayout(buttons);
    sheet->setMinimumWidth(360);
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

double ProgressController::value() const {
    return progressBar_ ? progressBar_->value() / scale_ : 0.0;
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

    maxValue_ = maxValue;
    scale_ = kBarSteps;
    if (maxValue > 0 && maxValue * scale_ > INT_MAX) scale_ = INT_MAX / maxValue;
    progressBar_->setRange(0, std::max(0, toBar(maxValue)));
    progressBar_->setValue(0);
    progressMessage_->setText(message ? localizedLibraryText(*message)
                                      : tr("Communicating..."));
    stopRequested_ = false;
    stopInsideFileRequested_ = false;
    currentFile_ = 0;
    stoppedBeforeFile_.reset();
    updateStopButton();
    progressSheet_->adjustSize();  // with or without the button, as this operation has it

    progressSheet_->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    progressSheet_->show();
    pumpUntilShown();  // drawn before the caller goes on with its blocking work

    isOpened_ = true;
    exceptionIsRaised_ = false;
}

void ProgressController::updateProgressDoubleValue(double value) {
    if (!isOpened_) return;
    if (progressBar_) progressBar_->setValue(toBar(value));
    pump();
}

void ProgressController::closeProgress() {
    if (isOpened_) {
        updateProgressDoubleValue(maxValue_);
        airh::sleepFor(kFullBarPause);
        // Hiding the sheet also lifts its modality. This happens after a failure too: the failure
        // alert comes next on the same window and needs it taking input again, and every opening
        // must end exactly once.
        if (progressSheet_) progressSheet_->hide();
        isOpened_ = false;
    }
    exceptionIsRaised_ = false;
    stopOffered_ = false;
}

void ProgressController::notifyException(const std::exception&) { exceptionIsRaised_ = true; }

bool ProgressController::shouldCopyFile(std::size_t number) {
    if (stopRequested_ || stopInsideFileRequested_) {
        stoppedBeforeFile_ = number;
        return false;
    }
    currentFile_ = number;
    updateStopButton();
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
