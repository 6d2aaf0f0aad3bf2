#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QCheckBox;
class QDialog;
class QLineEdit;
class QWidget;
class SecretStore;

// Supplies the handset's password and asks for a new one. The password lives either in the
// user's keychain (when the user ticks the box) or in memory for the rest of the run. The sheet is
// window-modal and answers later: confirming it runs again the action that asked for it. When the
// keychain cannot take the password, it is kept in memory all the same and the window is told
// why, so that the user is neither asked again and again nor left guessing.
class PasswordController : public QObject {
    Q_OBJECT
public:
    static constexpr char kServiceName[] = "AH-K3001V Password";
    static constexpr char kAccountName[] = "AH-K3001V";

    explicit PasswordController(SecretStore& secretStore, QObject* parent = nullptr);
    ~PasswordController() override;

    // The password typed last with the box off, else the keychain's (read afresh each time), else
    // none. Keychain failures count as none.
    std::optional<QString> findPassword() const;

    // Opens the sheet on parentWindow and returns at once. When the user confirms, the password is
    // stored and action is run on delegate from the event loop. When the action will never run
    // (Cancel, or a later request takes the sheet over before it was answered), abandoned is run
    // there instead, so that whatever waited for the action can be undone. Neither runs once
    // delegate has gone.
    void inputPasswordForWindow(QWidget* parentWindow, QObject* delegate,
                                std::function<void()> action,
                                std::function<void()> abandoned = {});

    const std::optional<QString>& currentPassword() const { return currentPassword_; }

    // The sheet's widgets; null before the first request.
    QDialog* passwordSheet() const;
    QLineEdit* passwordField() const;
    QCheckBox* savePasswordButton() const;

public slots:
    void clickOKButton();
    void clickCancelButton();

signals:
    // The sheet has ended: confirmed is true for OK. Emitted after the password was stored and
    // before the action runs.
    void passwordSheetDidEnd(bool confirmed);
    // A line for the window's status bar about the keychain: why the password could not be saved
    // there, or empty once a save has worked. Emitted before passwordSheetDidEnd.
    void keychainNotice(const QString& notice);

private:
    struct PendingRequest {
        QPointer<QObject> modalDelegate;
        std::function<void()> didEndAction;
        std::function<void()> abandonedAction;
    };

    // Runs what was waiting for a request's action from the event loop: the action when
    // confirmed, else what undoes the wait.
    static void conclude(PendingRequest request, bool confirmed);

    void makeSheet(QWidget* parentWindow);
    void sheetFinished(int returnCode);
    bool savePassword(const QString& password);

    SecretStore& secretStore_;
    QPointer<QDialog> passwordSheet_;
    QPointer<QLineEdit> passwordField_;
    QPointer<QCheckBox> savePasswordButton_;
    std::optional<QString> currentPassword_;
    std::optional<PendingRequest> pendingRequest_;
};
