#include "PasswordController.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "SecretStore.h"

namespace {
constexpr int kReturnOK = QDialog::Accepted;
}

PasswordController::PasswordController(SecretStore& secretStore, QObject* parent)
    : QObject(parent), secretStore_(secretStore) {}

PasswordController::~PasswordController() { delete passwordSheet_.data(); }

QDialog* PasswordController::passwordSheet() const { return passwordSheet_.data(); }
QLineEdit* PasswordController::passwordField() const { return passwordField_.data(); }
QCheckBox* PasswordController::savePasswordButton() const { return savePasswordButton_.data(); }

std::optional<QString> PasswordController::findPassword() const {
    if (currentPassword_) return currentPassword_;
    const SecretStore::Lookup found =
        secretStore_.find(QString::fromLatin1(kServiceName), QString::fromLatin1(kAccountName));
    if (found.status != SecretStore::Status::Found) return std::nullopt;
    return QString::fromUtf8(found.secret);
}

void PasswordController::makeSheet(QWidget* parentWindow) {
    if (passwordSheet_) {
        if (passwordSheet_->parentWidget() != parentWindow)
            passwordSheet_->setParent(parentWindow, passwordSheet_->windowFlags());
        return;
    }
    auto* sheet = new QDialog(parentWindow);
    sheet->setObjectName(QStringLiteral("passwordSheet"));
    sheet->setWindowTitle(tr("Password"));

    auto* prompt = new QLabel(tr("Enter the password of the AIR-EDGE PHONE."), sheet);
    passwordField_ = new QLineEdit(sheet);
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    passwordField_->setEchoMode(QLineEdit::Password);
    prompt->setBuddy(passwordField_);
    savePasswordButton_ = new QCheckBox(tr("Save the password in the keychain"), sheet);
    savePasswordButton_->setObjectName(QStringLiteral("savePasswordButton"));

    auto* cancelButton = new QPushButton(tr("Cancel"), sheet);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto* okButton = new QPushButton(tr("OK"), sheet);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &PasswordController::clickOKButton);
    connect(cancelButton, &QPushButton::clicked, this, &PasswordController::clickCancelButton);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(prompt);
    layout->addWidget(passwordField_);
    layout->addWidget(savePasswordButton_);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    sheet->setMinimumWidth(360);

    // Every way the sheet ends (the buttons, Escape, the window's close box) comes through here.
    connect(sheet, &QDialog::finished, this, &PasswordController::sheetFinished);
    passwordSheet_ = sheet;
}

void PasswordController::inputPasswordForWindow(QWidget* parentWindow, QObject* delegate,
                                                std::function<void()> action,
                                                std::function<void()> abandoned) {
    makeSheet(parentWindow);
    // A request still waiting on the sheet will never get its answer.
    if (std::optional<PendingRequest> earlier = std::exchange(pendingRequest_, std::nullopt))
        conclude(std::move(*earlier), false);
    pendingRequest_ = PendingRequest{delegate, std::move(action), std::move(abandoned)};
    passwordField_->setText(QString());
    savePasswordButton_->setChecked(false);
    passwordSheet_->open();
    passwordField_->setFocus();
}

void PasswordController::clickOKButton() {
    if (passwordSheet_) passwordSheet_->done(kReturnOK);
}

void PasswordController::clickCancelButton() {
    if (passwordSheet_) passwordSheet_->done(QDialog::Rejected);
}

void PasswordController::sheetFinished(int returnCode) {
    passwordSheet_->hide();
    std::optional<PendingRequest> request = std::exchange(pendingRequest_, std::nullopt);
    const QString typed = passwordField_->text();
    // The typed password does not stay in the widget once the sheet has gone; setText, unlike
    // clear(), also drops the field's undo history, which would hold it.
    passwordField_->setText(QString());

    if (returnCode != kReturnOK) {
        emit passwordSheetDidEnd(false);
        if (request) conclude(std::move(*request), false);
        return;
    }
    if (savePasswordButton_->isChecked() && savePassword(typed)) {
        // From now on read from the keychain, like every later look-up.
        currentPassword_.reset();
    } else {
        // With the box off, or when the keychain would not take it: kept for this run only.
        currentPassword_ = typed;
    }
    emit passwordSheetDidEnd(true);
    if (request) conclude(std::move(*request), true);
}

void PasswordController::conclude(PendingRequest request, bool confirmed) {
    std::function<void()>& run = confirmed ? request.didEndAction : request.abandonedAction;
    // Run from the event loop, after the sheet has fully ended, never nested inside it.
    if (request.modalDelegate && run)
        QMetaObject::invokeMethod(request.modalDelegate.data(), std::move(run),
                                  Qt::QueuedConnection);
}

bool PasswordController::savePassword(const QString& password) {
    QByteArray secret = password.toUtf8();
    const SecretStore::Saved saved = secretStore_.save(
        QString::fromLatin1(kServiceName), QString::fromLatin1(kAccountName), secret);
    secret.fill('\0');
    if (saved.stored) {
        emit keychainNotice(QString());
        return true;
    }
    // Said once, in the status bar, not in an alert: the action goes on with the typed password.
    emit keychainNotice(
        tr("The password couldn't be saved in the keychain (%1). It is kept until you quit.")
            .arg(saved.error.isEmpty() ? tr("no reason given") : saved.error));
    return false;
}
