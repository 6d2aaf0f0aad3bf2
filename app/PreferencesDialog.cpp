// The window's preferences: whether the handset is mounted on the desktop when it is plugged in.
#include "PreferencesDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "AutomountSetting.h"
#include "DesktopMount.h"
#include "FolderFailure.h"

using airh::folder::AutomountSetting;
using airh::folder::FolderFailure;

// Offers two things: a check box that writes the automount setting as soon as it is toggled, and a
// row with an eject button that shows only while the handset is mounted on mountPoint_. That path
// is worked out once here and stays empty when there is no home folder, which readMount() takes as
// not mounted. Both states are read again at every show, and every failure is reported through the
// one label failure_.
PreferencesDialog::PreferencesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Preferences"));
    automountBox_ = new QCheckBox(tr("&Mount the AIR-EDGE PHONE on the desktop when it is plugged in"), this);
    automountBox_->setObjectName(QStringLiteral("automountBox"));

    try {
        mountPoint_ = QString::fromStdString(airh::folder::desktopMountPoint().string());
    } catch (const FolderFailure&) {
        // No home folder: nothing is mounted there either.
    }
    // The fallback path is only for the texts; mountPoint_ itself stays empty.
    const QString folder = mountPoint_.isEmpty() ? QStringLiteral("~/AH-K3001V")
                                                 : QDir::toNativeSeparators(mountPoint_);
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

    mounted_ = new QLabel(tr("The AIR-EDGE PHONE is mounted on %1 now.").arg(folder), this);
    mounted_->setWordWrap(true);
    ejectButton_ = new QPushButton(tr("&Eject"), this);
    ejectButton_->setObjectName(QStringLiteral("ejectButton"));
    ejectButton_->setIcon(QIcon::fromTheme(QStringLiteral("media-eject")));
    connect(ejectButton_, &QPushButton::clicked, this, &PreferencesDialog::eject);
    auto* mountRow = new QHBoxLayout;
    mountRow->addWidget(mounted_, 1);
    mountRow->addWidget(ejectButton_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so a click on it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(automountBox_);
    layout->addWidget(explanation);
    layout->addLayout(mountRow);
    layout->addWidget(failure_);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(420);

    // The signal is already connected when readSetting() first sets the box, so only the blocker
    // in there keeps that from counting as a click.
    connect(automountBox_, &QCheckBox::toggled, this, &PreferencesDialog::turnAutomount);
    readSetting();
    readMount();
}

void PreferencesDialog::showEvent(QShowEvent* event) {
    readSetting();
    readMount();
    QDialog::showEvent(event);
}

void PreferencesDialog::readSetting() {
    // Without the blocker, a setting that differs from the box would emit toggled, and
    // turnAutomount() would write back what was just read.
    const QSignalBlocker quiet(automountBox_);
    try {
        automountBox_->setChecked(AutomountSetting::forUser().isOn());
        automountBox_->setEnabled(true);
    } catch (const FolderFailure& failure) {
        // A setting that can't be read must not be changed blindly; the next read that succeeds
        // enables the box again.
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
        // toggled comes after the box has changed, so the earlier state is !on: a failed switch to
        // true goes back to false. The blocker keeps this from calling turnAutomount() again.
        automountBox_->setChecked(!on);
    }
}

void PreferencesDialog::readMount() {
    const bool mounted = !mountPoint_.isEmpty() &&
                         airh::folder::handsetMountedOn(mountPoint_.toStdString());
    mounted_->setVisible(mounted);
    ejectButton_->setVisible(mounted);
}

void PreferencesDialog::eject() {
    // The result is the reason for a failure, and an empty one means success. The path isn't empty
    // here, as the button shows only for a mount that was found.
    const std::string failure = airh::folder::unmountHandset(mountPoint_.toStdString());
    if (failure.empty()) {
        failure_->clear();
        failure_->hide();
    } else {
        failure_->setText(tr("Couldn't eject the AIR-EDGE PHONE: %1").arg(QString::fromStdString(failure)));
        failure_->show();
    }
    // Needed after either outcome: the row goes once the handset is unmounted, and stays for
    // another try while it is still mounted.
    readMount();
}
