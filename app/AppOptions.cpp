// The application's options from its command line, and their defaults.
#include "AppOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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

void AppOptions::configurePhone(AirHPhone& phone) const {
    phone.setDevicePath(QFile::encodeName(devicePath).toStdString());
    phone.setFileTypeTablePath(QFile::encodeName(fileTypeTablePath).toStdString());
    if (silenceLimit) phone.setSilenceLimit(*silenceLimit);
}

namespace {

// The program's options, shared by the early look at --help and --version and the full parse.
struct OptionSet {
    QCommandLineOption device;
    QCommandLineOption driverBundle;
    QCommandLineOption noDragFolder;
    QCommandLineOption backUp;
};

OptionSet addOptions(QCommandLineParser& parser, const AppOptions& defaults) {
    parser.setApplicationDescription(
        QCoreApplication::translate("AppOptions", "Files stored in the AIR-EDGE PHONE."));
    parser.addHelpOption();
    parser.addVersionOption();
    OptionSet set{
        QCommandLineOption(
            QStringLiteral("device"),
            QCoreApplication::translate("AppOptions",
                                        "The serial device of the handset (default %1).")
                .arg(defaults.devicePath),
            QCoreApplication::translate("AppOptions", "path")),
        QCommandLineOption(
            QStringLiteral("driver-bundle"),
            QCoreApplication::translate("AppOptions",
                                        "The handset's driver bundle whose version is checked at "
                                        "launch (default %1).")
                .arg(defaults.driverBundlePath),
            QCoreApplication::translate("AppOptions", "path")),
        QCommandLineOption(
            QStringLiteral("no-drag-folder"),
            QCoreApplication::translate(
                "AppOptions",
                "Copy dragged files into a private folder before the drop instead of handing "
                "file managers a folder that reads them from the handset as they copy.")),
        QCommandLineOption(
            QStringLiteral("back-up"),
            QCoreApplication::translate(
                "AppOptions",
                "Once the list is read, back the handset up, as File > Back Up Handset... does.")),
    };
    parser.addOption(set.device);
    parser.addOption(set.driverBundle);
    parser.addOption(set.noDragFolder);
    parser.addOption(set.backUp);
    return set;
}

}  // namespace

std::optional<int> AppOptions::printInformation(const QStringList& arguments) {
    QCommandLineParser parser;
    addOptions(parser, defaults());
    // Errors are not reported here: an option this parser does not know may be one of Qt's.
    (void)parser.parse(arguments);
    if (parser.isSet(QStringLiteral("version"))) {
        // The program's own name rather than the application's display name, as manual page
        // generators and package tools expect: "ah-k3001v 1.0.0".
        const QString program =
            arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
        std::printf("%s %s\n", qUtf8Printable(program),
                    qUtf8Printable(QCoreApplication::applicationVersion()));
        return EXIT_SUCCESS;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        return EXIT_SUCCESS;
    }
    return std::nullopt;
}

bool AppOptions::asksForQtOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    addOptions(parser, defaults());
    (void)parser.parse(arguments);
    return parser.isSet(QStringLiteral("help-all")) && !parser.isSet(QStringLiteral("help")) &&
           !parser.isSet(QStringLiteral("version"));
}

AppOptions AppOptions::fromCommandLine(const QStringList& arguments) {
    AppOptions options = defaults();
    QCommandLineParser parser;
    const OptionSet set = addOptions(parser, options);
    parser.process(arguments);  // exits with a message on --help, --version or an error

    if (!parser.positionalArguments().isEmpty()) {
        // As QCommandLineParser does for its own errors: a line on stderr, status 1.
        const QString error = QCoreApplication::translate("AppOptions", "Unexpected argument: %1")
                                  .arg(parser.positionalArguments().first());
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        std::exit(1);
    }
    if (parser.isSet(set.device)) options.devicePath = parser.value(set.device);
    if (parser.isSet(set.driverBundle)) options.driverBundlePath = parser.value(set.driverBundle);
    if (parser.isSet(set.noDragFolder)) options.dragFolder = false;
    if (parser.isSet(set.backUp)) options.backUpAtStart = true;
    return options;
}
