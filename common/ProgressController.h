#pragma once
#include <QObject>
#include <QPointer>

#include "ProgressProtocol.h"

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

// The progress sheet shown over the main window while a library operation runs. The operation
// blocks the main thread; this sheet is the only place where events are processed meanwhile: when
// it opens, until the window system has shown it, and once at every update. Being window-modal, it keeps the window from taking
// input while it is up.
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

    bool isOpened() const { return isOpened_; }
    bool exceptionIsRaised() const { return exceptionIsRaised_; }
    // The bar in the operation's units.
    double value() const;
    double maxValue() const { return maxValue_; }

    // The sheet's widgets; null before the first opening.
    QDialog* progressSheet() const;
    QProgressBar* progressBar() const;
    QLabel* progressMessage() const;

private:
    void makeSheet(QWidget* parentWindow);
    int toBar(double value) const;
    void pump();
    void pumpUntilShown();

    QPointer<QDialog> progressSheet_;
    QPointer<QProgressBar> progressBar_;
    QPointer<QLabel> progressMessage_;
    bool isOpened_ = false;
    bool exceptionIsRaised_ = false;
    double maxValue_ = 0;
    double scale_ = 1;  // bar units per operation unit: QProgressBar counts in ints
};
