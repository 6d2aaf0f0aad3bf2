// The frame of every exchange with the handset, and its one way of ending in a failure.
#include "TransactionRunner.h"

#include <optional>

#include "AirHPhone.h"
#include "Alerts.h"
#include "PasswordController.h"
#include "ProgressController.h"
#include "WindowHandle.h"

TransactionRunner::TransactionRunner(QWidget* window, ProgressController& progressController,
                                     PasswordController& passwordController,
                                     std::function<void(AirHPhone&)> configurePhone,
                                     QObject* parent)
    : QObject(parent),
      window_(window),
      progressController_(progressController),
      passwordController_(passwordController),
      configurePhone_(std::move(configurePhone)) {
    runners_.append(this);
}

TransactionRunner::~TransactionRunner() { runners_.removeOne(this); }

bool TransactionRunner::run(const Transaction& transaction) {
    if (lineBusy_) return false;
    lineBusy_ = true;
    bool done = false;
    std::string devicePath;  // for the failure alert's details
    try {
        {
            // A new phone object per exchange, dropped (and its port closed) at its end.
            AirHPhone phone(airhWindowFor(window_));
            if (configurePhone_) configurePhone_(phone);
            devicePath = phone.devicePath();
            // Set for every exchange: an operation that failed before its sheet opened leaves no
            // offer or description behind for the next one.
            progressController_.offerStopBetweenFiles(transaction.stoppableBetweenFiles);
            progressController_.describeNextOpening(transaction.progressDescription);
            if (const std::optional<QString> password = passwordController_.findPassword())
                done = transaction.operation(phone, password->toUtf8().toStdString(),
                                             progressController_);
        }
        if (!done)
            passwordController_.inputPasswordForWindow(window_, this, transaction.repeat,
                                                       transaction.abandoned);
        if (transaction.finish) transaction.finish(done);
    } catch (...) {
        done = false;
        const std::exception_ptr failure = std::current_exception();
        if (transaction.cleanUpOnFailure) {
            try {
                transaction.cleanUpOnFailure();
            } catch (...) {
                // The first failure is the one to report; the clean-up failing as well adds
                // nothing the user could act on.
            }
        }
        const QString details = Alerts::failureDetails(failure, devicePath);
        if (transaction.showFailure)
            transaction.showFailure(failure, details);
        else
            Alerts::showFailure(window_, transaction.failureMessage,
                                Alerts::failureReason(failure), details);
    }
    lineBusy_ = false;
    // A copy: a listener may make a runner, or drop one, in its turn.
    const QList<QPointer<TransactionRunner>> runners(runners_.begin(), runners_.end());
    for (const QPointer<TransactionRunner>& runner : runners)
        if (runner) emit runner->lineFreed();
    return done;
}
