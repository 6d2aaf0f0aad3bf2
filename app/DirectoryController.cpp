#include "DirectoryController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <memory>
#include <stdexcept>

#include "AirHPhone.h"
#include "DateColumnDelegate.h"
#include "FileListModel.h"
#include "LibraryText.h"
#include "LocalizeTransformer.h"
#include "PasswordController.h"
#include "ProgressController.h"
#include "WindowHandle.h"

namespace {

constexpr int kDriverMissingExitCode = 1;

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

DirectoryController::DirectoryController(QMainWindow* window, QTableView* tableView,
                                         ProgressController& progressController,
                                         PasswordController& passwordController,
                                         AppOptions options, QObject* parent)
    : QObject(parent),
      window_(window),
      tableView_(tableView),
      progressController_(progressController),
      passwordController_(passwordController),
      options_(std::move(options)),
      model_(new FileListModel(this)),
      arranged_(new QSortFilterProxyModel(this)) {
    arranged_->setSourceModel(model_);
    arranged_->setSortRole(FileListModel::kSortRole);
    arranged_->setSortLocaleAware(true);
    arranged_->setSortCaseSensitivity(Qt::CaseInsensitive);

    tableView_->setModel(arranged_);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableView_->setShowGrid(false);
    tableView_->setAlternatingRowColors(true);
    tableView_->setWordWrap(false);
    tableView_->verticalHeader()->hide();
    tableView_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tableView_->setSortingEnabled(true);

    QHeaderView* header = tableView_->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorClearable(true);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Sensible widths until the user's own layout is restored.
    header->resizeSection(FileListModel::kNameColumn, 260);
    header->resizeSection(FileListModel::kTypeColumn, 110);
    header->resizeSection(FileListModel::kSizeColumn, 90);
    header->resizeSection(FileListModel::kDateColumn, 170);
    header->setSortIndicator(-1, Qt::AscendingOrder);  // the handset's own order
    const QByteArray layout = settings_.value(kColumnLayoutKey).toByteArray();
    if (!layout.isEmpty()) header->restoreState(layout);
    tableView_->sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
    // Kept as it changes, so the layout survives however the run ends. QSettings writes the file
    // in the background, not at every step of a drag.
    connect(header, &QHeaderView::sectionMoved, this, &DirectoryController::saveColumnLayout);
    connect(header, &QHeaderView::sectionResized, this, &DirectoryController::saveColumnLayout);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            &DirectoryController::saveColumnLayout);

    setupDateFormatter();
    window_->installEventFilter(this);
}

DirectoryController::~DirectoryController() {
    saveColumnLayout();
    settings_.sync();
}

void DirectoryController::saveColumnLayout() {
    if (tableView_) settings_.setValue(kColumnLayoutKey, tableView_->horizontalHeader()->saveState());
}

void DirectoryController::setupDateFormatter() {
    const int column = model_->columnWithIdentifier(QStringLiteral("Date"));
    if (column < 0 || !tableView_) return;
    // The default locale is the system's unless the program has set one.
    QAbstractItemDelegate* previous = tableView_->itemDelegateForColumn(column);
    tableView_->setItemDelegateForColumn(column, new DateColumnDelegate(QLocale(), tableView_));
    delete previous;
    tableView_->viewport()->update();
}

bool DirectoryController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Close:
            // Closing the window ends the run; there is nothing to ask.
            saveColumnLayout();
            emit applicationShouldTerminate(0);
            break;
        case QEvent::LocaleChange:
            setupDateFormatter();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Launch

void DirectoryController::applicationDidFinishLaunching() {
    if (!AirHPhone::existsDriver(localPath(options_.driverBundlePath))) {
        showDriverAlert();
        return;
    }
    ValueTransformer::setValueTransformer(std::make_shared<LocalizeTransformer>(),
                                          QString::fromLatin1(LocalizeTransformer::kName));
    updateDirectory();
}

void DirectoryController::showDriverAlert() {
    const QString driver = QString::fromStdString(AirHPhone::humanReadableDriverName());
    auto* alert = new QMessageBox(window_);
    alert->setObjectName(QStringLiteral("driverAlert"));
    alert->setIcon(QMessageBox::Critical);
    alert->setWindowTitle(QStringLiteral("AH-K3001V"));
    // The formats are looked up first and filled in afterwards.
    alert->setText(tr("Couldn't use this application because the %@ didn't exist.")
                       .replace(QLatin1String("%@"), driver));
    alert->setInformativeText(tr("You need to install the %@ or later. The application will be quited.")
                                  .replace(QLatin1String("%@"), driver));
    QPushButton* quit = alert->addButton(tr("Quit"), QMessageBox::AcceptRole);
    alert->setDefaultButton(quit);
    alert->setEscapeButton(quit);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // However the alert goes away, the run ends.
    connect(alert, &QDialog::finished, this,
            [this] { emit applicationShouldTerminate(kDriverMissingExitCode); });
    alert->show();
}

// ---------------------------------------------------------------------------------------------
// The list

void DirectoryController::setContent(std::vector<AirHFile> files) {
    model_->setContent(std::move(files));
}

const std::vector<AirHFile>& DirectoryController::content() const { return model_->content(); }

std::vector<AirHFile> DirectoryController::arrangedObjects() const {
    std::vector<AirHFile> arranged;
    arranged.reserve(std::size_t(arranged_->rowCount()));
    for (int row = 0; row < arranged_->rowCount(); ++row) {
        const int source = arranged_->mapToSource(arranged_->index(row, 0)).row();
        arranged.push_back(model_->content()[std::size_t(source)]);
    }
    return arranged;
}

// ---------------------------------------------------------------------------------------------
// Transactions

void DirectoryController::configurePhone(AirHPhone& phone) const {
    phone.setDevicePath(localPath(options_.devicePath));
    phone.setFileTypeTablePath(localPath(options_.fileTypeTablePath));
    if (options_.readTimeLimit) phone.setReadTimeLimit(*options_.readTimeLimit);
}

void DirectoryController::runTransaction(const Transaction& transaction) {
    // A transaction pumps events through its progress sheet; a second one must not start inside.
    if (transactionRunning_) return;
    transactionRunning_ = true;
    try {
        bool done = false;
        {
            // A new phone object per transaction, dropped at its end.
            AirHPhone phone(airhWindowFor(window_));
            configurePhone(phone);
            if (const std::optional<QString> password = passwordController_.findPassword())
                done = transaction.operation(phone, password->toUtf8().toStdString());
        }
        if (!done)
            passwordController_.inputPasswordForWindow(window_, this, transaction.repeat);
        if (transaction.finish) transaction.finish(done);
    } catch (const std::exception& exception) {
        if (transaction.cleanUpOnFailure) transaction.cleanUpOnFailure();
        showAlertMessageText(transaction.failureMessage, exception);
    } catch (...) {
        if (transaction.cleanUpOnFailure) transaction.cleanUpOnFailure();
        showAlert(transaction.failureMessage, tr("An unexpected error occurred."));
    }
    transactionRunning_ = false;
}

void DirectoryController::updateDirectory() {
    auto directory = std::make_shared<std::vector<AirHFile>>();
    runTransaction({
        kUpdateDirectoryFailure,
        [this, directory](AirHPhone& phone, const std::string& password) {
            return phone.readDirectory(*directory, password, progressController_);
        },
        // The handset's list when done; an empty one when the password was missing or refused.
        [this, directory](bool) { setContent(std::move(*directory)); },
        {},  // after a failure the list keeps what it showed
        [this] { updateDirectory(); },
    });
}

void DirectoryController::showAlertMessageText(const char* messageText,
                                               const std::exception& exception) {
    // The library's messages are English keys of the string table too; other exceptions carry
    // their own text, which has no entry and shows unchanged.
    QString reason = localizedLibraryText(exception.what());
    if (const auto* phoneException = dynamic_cast<const AirHPhoneException*>(&exception);
        phoneException && !phoneException->detail().empty()) {
        reason += QLatin1Char('\n') + QString::fromStdString(phoneException->detail());
    }
    showAlert(messageText, reason);
}

void DirectoryController::showAlert(const char* messageText, const QString& reason) {
    auto* alert = new QMessageBox(window_);
    alert->setObjectName(QStringLiteral("failureAlert"));
    alert->setIcon(QMessageBox::Critical);
    alert->setWindowTitle(QStringLiteral("AH-K3001V"));
    alert->setText(tr(messageText));
    alert->setInformativeText(reason);
    QPushButton* ok = alert->addButton(tr("OK"), QMessageBox::AcceptRole);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();  // window-modal; nothing waits for its answer
}
