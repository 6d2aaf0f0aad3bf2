// The desktop application: one window listing the files stored in the handset.
#include <QApplication>
#include <QTimer>

#include "AppOptions.h"
#include "DirectoryController.h"
#include "KeychainSecretStore.h"
#include "MainWindow.h"
#include "Translations.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("airh"));
    QApplication::setApplicationName(QStringLiteral("AH-K3001V"));
    QApplication::setApplicationVersion(QStringLiteral(AIRH_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("ah-k3001v"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ah-k3001v.svg")));
    installTranslations(application);

    const AppOptions options = AppOptions::fromCommandLine(QApplication::arguments());
    KeychainSecretStore keychain;
    MainWindow window(keychain, options);
    QObject::connect(&window.directoryController(), &DirectoryController::applicationShouldTerminate,
                     &application, &QCoreApplication::exit);
    window.show();
    // The driver check and the first refresh come once the event loop runs, with the window up.
    QTimer::singleShot(0, &window.directoryController(),
                       &DirectoryController::applicationDidFinishLaunching);
    return application.exec();
}
