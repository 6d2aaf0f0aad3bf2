#pragma once
// The window's preferences: whether the handset is mounted on the desktop when it is plugged in
// (the same setting as `airh automount on|off`), and the eject of that mount while it is there.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesDialog(QWidget* parent = nullptr);

    QCheckBox* automountBox() const { return automountBox_; }
    // Shown while the handset is mounted on the desktop.
    QPushButton* ejectButton() const { return ejectButton_; }
    // Why the last change could not be made; empty when it was.
    QLabel* failureLabel() const { return failure_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The box as the setting now stands, which another program may have changed meanwhile.
    void readSetting();
    void turnAutomount(bool on);
    // The eject button and its line, as the mount now stands.
    void readMount();
    void eject();

    QCheckBox* automountBox_;
    QLabel* failure_;
    QLabel* mounted_;
    QPushButton* ejectButton_;
    QString mountPoint_;
};
