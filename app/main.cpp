// The desktop application: one window listing the files stored in the handset.
#include <QApplication>
#include <QTimer>

#include "AppOptions.h"
#include "BackupController.h"
#include "DirectoryController.h"
#include "KeychainSecretStore.h"
#include "MainWindow.h"
#include "Translations.h"
#include "UtilityPresence.h"

namespace {

void describeApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("airh"));
    QCoreApplication::setApplicationName(QStringLiteral("AH-K3001V"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AIRH_VERSION));
}

// --help and --version answered by a core application, before any display is needed: they work
// over ssh, in a build without a display, and for manual page generators.
std::optional<int> answerInformationOptions(int& argc, char** argv) {
    QCoreApplication core(argc, argv);
    describeApplication();
    installTranslations(core);
    const QStringList arguments = QCoreApplication::arguments();
    // Only the GUI application lists Qt's window-system options; the offscreen platform lets it
    // start without a display just to print them.
    if (AppOptions::asksForQtOptions(arguments)) qputenv("QT_QPA_PLATFORM", "offscreen");
    return AppOptions::printInformation(arguments);
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = answerInformationOptions(argc, argv)) return *status;

    QApplication application(argc, argv);
    describeApplication();
    QApplication::setDesktopFileName(QStringLiteral("ah-k3001v"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ah-k3001v.svg")));
    installTranslations(application);

    const AppOptions options = AppOptions::fromCommandLine(QApplication::arguments());
    KeychainSecretStore keychain;
    MainWindow window(keychain, options);
    QObject::connect(&window.directoryController(), &DirectoryController::applicationShouldTerminate,
                     &application, &QCoreApplication::exit);
    window.show();
    // While the window is open, plugging the handset in shows no notification of its own.
    const std::unique_ptr<airh::folder::UtilityPresence> presence =
        airh::folder::UtilityPresence::announce();
    // The driver check and the first refresh come once the event loop runs, with the window up;
    // then the backup, when asked for.
    QTimer::singleShot(0, &window, [&window, backUp = options.backUpAtStart] {
        if (window.directoryController().startOnceRunning() && backUp)
            window.backupController().chooseFolderAndBackUp();
    });
    return application.exec();
}
