#include "AppOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

#include "AirHPhone.h"
#include "FileTypeTable.h"

namespace {
// macOS has the handset's own driver; on Linux the build names the bundle installed with the
// udev rule that publishes the handset.
#ifdef AIRH_DRIVER_BUNDLE_PATH
constexpr const char* kDriverBundlePath = AIRH_DRIVER_BUNDLE_PATH;
#else
constexpr const char* kDriverBundlePath = kDefaultDriverBundlePath;
#endif
}  // namespace

AppOptions AppOptions::defaults() {
    AppOptions options;
    options.devicePath = QString::fromUtf8(kDefaultDevicePath);
    options.driverBundlePath = QString::fromUtf8(kDriverBundlePath);
    options.fileTypeTablePath = QString::fromStdString(airh::FileTypeTable::defaultPath());
    // The runtime folder goes at logout, which suits copies made for a drop. Without one, Qt would
    // make its own under /tmp: the cache folder is the user's own instead.
    const QString runtime = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                                ? QString()
                                : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    options.stagingRoot =
        runtime.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                  QStringLiteral("/drag")
            : runtime + QStringLiteral("/ah-k3001v-drag");
    return options;
}

AppOptions AppOptions::fromCommandLine(const QStringList& arguments) {
    AppOptions options = defaults();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("AppOptions", "Files stored in the AIR-EDGE PHONE."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption device(
        QStringLiteral("device"),
        QCoreApplication::translate("AppOptions", "The serial device of the handset (default %1).")
            .arg(options.devicePath),
        QCoreApplication::translate("AppOptions", "path"));
    const QCommandLineOption driverBundle(
        QStringLiteral("driver-bundle"),
        QCoreApplication::translate("AppOptions",
                                    "The handset's driver bundle whose version is checked at "
                                    "launch (default %1).")
            .arg(options.driverBundlePath),
        QCoreApplication::translate("AppOptions", "path"));
    parser.addOption(device);
    parser.addOption(driverBundle);
    parser.process(arguments);  // exits with a message on --help, --version or an error

    if (!parser.positionalArguments().isEmpty()) {
        // As QCommandLineParser does for its own errors: a line on stderr, status 1.
        const QString error = QCoreApplication::translate("AppOptions", "Unexpected argument: %1")
                                  .arg(parser.positionalArguments().first());
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        std::exit(1);
    }
    if (parser.isSet(device)) options.devicePath = parser.value(device);
    if (parser.isSet(driverBundle)) options.driverBundlePath = parser.value(driverBundle);
    return options;
}
