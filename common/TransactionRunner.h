#pragma once
// One exchange with the handset as a window runs it: password, phone object, library operation,
// and then the result, the password sheet or the failure alert.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <string>

#include "ProgressDescription.h"

class AirHPhone;
class PasswordController;
class ProgressController;
class ProgressProtocol;
class QWidget;

// The frame of every action that reaches the handset, for any window: a new phone object for the
// window, the password from the password controller, one library operation with the window's
// progress sheet; then, when the password was missing or refused, the password sheet, whose
// confirmation runs the action again; and after a failure the action's clean-up and the failure
// alert. The handset has one line, so one exchange runs at a time: the progress sheet pumps
// events, and an action started from inside them is not run.
class TransactionRunner : public QObject {
    Q_OBJECT
public:
    // Filled in by name; what a transaction leaves out does nothing.
    struct Transaction {
        // The action's message in the failure alert, already translated.
        QString failureMessage = {};
        // Runs the library operation; true when done, false when the password was refused.
        std::function<bool(AirHPhone& phone, const std::string& password,
                           ProgressProtocol& progress)>
            operation = nullptr;
        // After the operation was done, or after the password sheet was opened (done false).
        std::function<void(bool done)> finish = nullptr;
        // After a failure, before the alert; what it may raise itself is not reported.
        std::function<void()> cleanUpOnFailure = nullptr;
        // What the password sheet's confirmation runs again.
        std::function<void()> repeat = nullptr;
        // A copy of files that the progress sheet offers to stop between files.
        bool stoppableBetweenFiles = false;
        // What the progress sheet says of the operation beyond the library's reports.
        ProgressDescription progressDescription = {};
        // When the password sheet opened for this exchange ends without repeating it (Cancel).
        std::function<void()> abandoned = nullptr;
        // Shows the failure in place of the failure alert (after the clean-up), with the alert's
        // details.
        std::function<void(const std::exception_ptr& failure, const QString& details)>
            showFailure = nullptr;
    };

    // configurePhone sets each new phone object up (device, file types, silence limit).
    TransactionRunner(QWidget* window, ProgressController& progressController,
                      PasswordController& passwordController,
                      std::function<void(AirHPhone&)> configurePhone, QObject* parent = nullptr);

    ~TransactionRunner() override;

    // True when the operation was done: not refused, not failed, and not refused for running
    // inside another exchange.
    bool run(const Transaction& transaction);

    // Whether an exchange runs now, in whichever window.
    static bool lineBusy() { return lineBusy_; }

signals:
    // An exchange has ended, in whichever window it ran: every runner tells its own listeners.
    void lineFreed();

private:
    QPointer<QWidget> window_;
    ProgressController& progressController_;
    PasswordController& passwordController_;
    std::function<void(AirHPhone&)> configurePhone_;
    // Whether an exchange runs, in whichever window.
    static inline bool lineBusy_ = false;
    static inline QList<TransactionRunner*> runners_;
};
