#pragma once
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "AirHFile.h"
#include "AppOptions.h"

class AirHPhone;
class FileListModel;
class PasswordController;
class ProgressController;
class QMainWindow;
class QMessageBox;
class QSortFilterProxyModel;
class QTableView;

// The main window's controller: it holds the list of the handset's files, checks the driver at
// launch, and runs every exchange with the handset as one transaction (password, phone object,
// library operation, then the new list, the password sheet or the failure alert).
class DirectoryController : public QObject {
    Q_OBJECT
public:
    // Where the column layout (order, widths, sorting) is kept in the settings.
    static constexpr char kColumnLayoutKey[] = "FileDirectory";
    // The action messages of the failure alert.
    static constexpr char kUpdateDirectoryFailure[] =
        QT_TRANSLATE_NOOP("DirectoryController", "Couldn't get the directory from the AIR-EDGE PHONE.");
    static constexpr char kReadFilesFailure[] =
        QT_TRANSLATE_NOOP("DirectoryController", "Couldn't get the files from the AIR-EDGE PHONE.");
    static constexpr char kWriteFilesFailure[] =
        QT_TRANSLATE_NOOP("DirectoryController", "Couldn't put the files into the AIR-EDGE PHONE.");

    // Sets up the list in tableView (model, sorting, column layout, date column) and watches the
    // window for its closing and for locale changes.
    DirectoryController(QMainWindow* window, QTableView* tableView,
                        ProgressController& progressController,
                        PasswordController& passwordController, AppOptions options,
                        QObject* parent = nullptr);
    ~DirectoryController() override;  // saves the column layout

    // Once the event loop runs: the driver check (an alert and the end of the run without it),
    // then the type names' transformer and the first refresh.
    void applicationDidFinishLaunching();
    // Gives the date column a formatter for the current locale.
    void setupDateFormatter();
    void saveColumnLayout();

    // The records shown, in the handset's order, and as the list arranges them.
    void setContent(std::vector<AirHFile> files);
    const std::vector<AirHFile>& content() const;
    std::vector<AirHFile> arrangedObjects() const;
    FileListModel* model() const { return model_; }
    QSortFilterProxyModel* arrangedModel() const { return arranged_; }

    // The failure alert, opened on the window and answered later: the action's message (English,
    // as kUpdateDirectoryFailure) and the failure's own, both through the string table, with the
    // system's reason on a line of its own when the failure carries one.
    void showAlertMessageText(const char* messageText, const std::exception& exception);

    const AppOptions& options() const { return options_; }
    // How long each phone object waits for the handset to answer (tests shorten it).
    void setReadTimeLimit(std::chrono::milliseconds limit) { options_.readTimeLimit = limit; }

public slots:
    // Reads the handset's directory into the list.
    void updateDirectory();

signals:
    // The run should end with this status: the window was closed (0), or the driver is missing.
    void applicationShouldTerminate(int exitCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One exchange with the handset, generic over the library operation it runs.
    struct Transaction {
        const char* failureMessage;  // English, looked up in the string table when shown
        // Runs the library operation; true when done, false when the password was refused.
        std::function<bool(AirHPhone& phone, const std::string& password)> operation;
        // After the operation was done, or after the password sheet was opened (done false).
        std::function<void(bool done)> finish;
        // After a failure, before the alert.
        std::function<void()> cleanUpOnFailure;
        // What the password sheet's confirmation runs again.
        std::function<void()> repeat;
    };
    void runTransaction(const Transaction& transaction);
    void configurePhone(AirHPhone& phone) const;
    void showAlert(const char* messageText, const QString& reason);
    void showDriverAlert();

    // Kept as a QWidget: events reach the filter while the window is being destroyed, when it is
    // no longer a QMainWindow.
    QPointer<QWidget> window_;
    QPointer<QTableView> tableView_;
    ProgressController& progressController_;
    PasswordController& passwordController_;
    AppOptions options_;
    QSettings settings_;
    FileListModel* model_;
    QSortFilterProxyModel* arranged_;
    bool transactionRunning_ = false;
};
