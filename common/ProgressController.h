#pragma once
// The progress sheet over a window while the handset is busy, and the stop between files.
#include <QObject>
#include <QPointer>

#include "ProgressDescription.h"
#include "ProgressProtocol.h"
#include "TransferMeter.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class AirHFile;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The progress sheet shown over the main window while a library operation runs. The operation
// blocks the main thread; this sheet is the only place where events are processed meanwhile: when
// it opens, until the window system has shown it, and once at every update. Being window-modal, it keeps the window from taking
// input while it is up.
//
// Told what a copy moves (describeNextOpening), the sheet says more than the library's value:
// the file under way, "N of M", the bytes done of the total and, once the rate is measured, the
// time left; its bar then moves by bytes across the files.
//
// A copy of files can be stopped from the sheet, but only between files: the button (or Escape)
// asks the copy to stop once the file under way is complete, and the copy learns of it when it
// asks whether to begin the next one. While no file would be left out (a single file, or the last
// one under way) the button is there but disabled.
//
// The run's Quit key (Ctrl+Q) reaches the application through the sheet too (quitRequested): the
// window under the sheet takes no input while it is up. What is to happen to the exchange is for
// the application to decide; for a copy into the handset it can stop the file under way
// (requestStopInsideFile).
class ProgressController : public QObject, public ProgressProtocol {
    Q_OBJECT
public:
    explicit ProgressController(QObject* parent = nullptr);
    ~ProgressController() override;  // closes first when still open

    void openProgressForWindow(AirHWindow parentWindow, double maxValue,
                               const std::optional<std::string>& message) override;
    void updateProgressDoubleValue(double value) override;
    void closeProgress() override;
    void notifyException(const std::exception& exception) override;
    bool shouldCopyFile(std::size_t number) override;
    bool shouldStopFile(std::size_t number) override;

    // Whether the next opening's sheet offers to stop between files (for a copy; its maximum is
    // its number of files). Each closing withdraws the offer, so other operations never show it.
    void offerStopBetweenFiles(bool offered = true) { stopOffered_ = offered; }
    // Describes the next opening's operation (see ProgressDescription). Each closing withdraws
    // it, so other operations show the plain sheet. A description whose files are not as many
    // as the opening's maximum says is not taken for them (only its message is).
    void describeNextOpening(ProgressDescription description) {
        description_ = std::move(description);
    }
    // The descriptions of the window's operations.
    static ProgressDescription describeCopyOut(const std::vector<AirHFile>& records);
    static ProgressDescription describeCopyIn(const std::vector<std::string>& localPaths);
    static ProgressDescription describeBookmarkReading();
    static ProgressDescription describeBookmarkWriting();

    // Where the rate of a copy takes its times from (tests set their own).
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Asks the copy under way to stop after its current file (the button and Escape do this).
    void requestStop();
    bool stopRequested() const { return stopRequested_; }
    // Asks a copy into the handset to stop inside the file under way, at its next block: the
    // library completes that file's request with zero bytes (the handset holds it incomplete)
    // and fails with UploadStopped. Between files it stops before the next one. Until the next
    // opening.
    void requestStopInsideFile();
    // The file the copy asked for last (from 0).
    std::size_t currentFile() const { return currentFile_; }
    // After a copy that was stopped: the number of files it completed (the file it stopped
    // before). None after any other operation; a new opening forgets it.
    std::optional<std::size_t> stoppedBeforeFile() const { return stoppedBeforeFile_; }

    bool isOpened() const { return isOpened_; }
    bool exceptionIsRaised() const { return exceptionIsRaised_; }
    // The last value reported, in the operation's units.
    double value() const { return value_; }
    double maxValue() const { return maxValue_; }

    // The sheet's widgets; null before the first opening.
    QDialog* progressSheet() const;
    QProgressBar* progressBar() const;
    QLabel* progressMessage() const;
    QPushButton* stopButton() const;
    // The lines of a described copy, hidden for other operations: the file under way and
    // "N of M"; the bytes done of the total and the time left.
    QLabel* fileLabel() const;
    QLabel* countLabel() const;
    QLabel* bytesLabel() const;
    QLabel* timeLeftLabel() const;

signals:
    // The Quit key was pressed on the sheet.
    void quitRequested();
    // The copy begins file number (from 0).
    void fileBegun(std::size_t number);

private:
    void makeSheet(QWidget* parentWindow);
    void updateStopButton();
    void layOutForOpening();
    void showValue(double value);
    void updateTransferLines();
    int toBar(double value) const;
    void pump();
    void pumpUntilShown();

    QPointer<QDialog> progressSheet_;
    QPointer<QProgressBar> progressBar_;
    QPointer<QLabel> progressMessage_;
    QPointer<QPushButton> stopButton_;
    QPointer<QLabel> fileLabel_;
    QPointer<QLabel> countLabel_;
    QPointer<QLabel> bytesLabel_;
    QPointer<QLabel> timeLeftLabel_;
    QPointer<QWidget> transferLines_[2];
    bool isOpened_ = false;
    bool stopOffered_ = false;
    bool stopRequested_ = false;
    bool stopInsideFileRequested_ = false;
    std::size_t currentFile_ = 0;  // the file the copy asked for last
    std::optional<std::size_t> stoppedBeforeFile_;
    bool exceptionIsRaised_ = false;
    double maxValue_ = 0;
    double value_ = 0;
    // What the next opening is, and what this one is.
    ProgressDescription description_;
    ProgressDescription shown_;
    bool transferShown_ = false;  // the copy's lines are up: shown_.files matches the maximum
    airh::TransferMeter meter_;
    bool barByBytes_ = false;  // the bar counts bytes, not the operation's units
    Clock clock_ = &std::chrono::steady_clock::now;
    double scale_ = 1;  // bar units per bar value: QProgressBar counts in ints
};
