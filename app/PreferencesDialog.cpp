// The window's preferences: whether the handset is mounted on the desktop when it is plugged in.
#include "PreferencesDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "AutomountSetting.h"
#include "FolderFailure.h"

using airh::folder::AutomountSetting;
using airh::folder::FolderFailure;

PreferencesDialog::PreferencesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Preferences"));
    automountBox_ = new QCheckBox(tr("&Mount the AIR-EDGE PHONE on the desktop when it is plugged in"), this);
    automountBox_->setObjectName(QStringLiteral("automountBox"));

    QString folder;
    try {
        folder = QDir::toNativeSeparators(QString::fromStdString(airh::folder::desktopMountPoint().string()));
    } catch (const FolderFailure&) {
        folder = QStringLiteral("~/AH-K3001V");
    }
    auto* explanation = new QLabel(
        tr("From the next time the handset is plugged in, its files appear as the folder %1, "
           "shown in the file manager's sidebar with an eject button, with the password saved "
           "in the keyring. Otherwise a notification says that it is connected. The same as "
           "\"airh automount on\" and \"airh automount off\".")
            .arg(folder),
        this);
    explanation->setWordWrap(true);
    failure_ = new QLabel(this);
    failure_->setObjectName(QStringLiteral("automountFailure"));
    failure_->setWordWrap(true);
    failure_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(automountBox_);
    layout->addWidget(explanation);
    layout->addWidget(failure_);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(420);

    connect(automountBox_, &QCheckBox::toggled, this, &PreferencesDialog::turnAutomount);
    readSetting();
}

void PreferencesDialog::showEvent(QShowEvent* event) {
    readSetting();
    QDialog::showEvent(event);
}

void PreferencesDialog::readSetting() {
    const QSignalBlocker quiet(automountBox_);
    try {
        automountBox_->setChecked(AutomountSetting::forUser().isOn());
        automountBox_->setEnabled(true);
    } catch (const FolderFailure& failure) {
        automountBox_->setEnabled(false);
        failure_->setText(QString::fromStdString(failure.what()));
        failure_->show();
    }
}

void PreferencesDialog::turnAutomount(bool on) {
    try {
        AutomountSetting::forUser().turn(on);
        failure_->clear();
        failure_->hide();
    } catch (const FolderFailure& failure) {
        // The box goes back to what the setting still is, and says why.
        failure_->setText(tr("Couldn't change the setting: %1").arg(QString::fromStdString(failure.what())));
        failure_->show();
        const QSignalBlocker quiet(automountBox_);
        automountBox_->setChecked(!on);
    }
}
