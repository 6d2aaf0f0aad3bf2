#pragma once
// The application's command line: the handset's device, the driver bundle, and the defaults.
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class AirHPhone;

// Where the application finds the handset, its driver and the file-type table.
struct AppOptions {
    QString devicePath;
    QString driverBundlePath;
    QString fileTypeTablePath;
    // How long a wait on a silent line lasts; the library's own limit when absent.
    std::optional<std::chrono::milliseconds> silenceLimit;
    // Where copies are staged for file managers that take a file list: a private folder under the
    // user's runtime folder, or under the cache folder when there is none.
    QString stagingRoot;
    // Whether a drag hands file managers its files through the drag folder (FUSE), which is
    // mounted under stagingRoot, when it can be; otherwise they are staged.
    bool dragFolder = true;
    // Once the window is open and the list read, File > Back Up Handset... (its folder chooser,
    // at the folder used last): what the handset's plug-in notification asks for.
    bool backUpAtStart = false;

    // The defaults: the paths the handset's driver publishes, the installed file-type table, the
    // user's own staging folder.
    static AppOptions defaults();
    // Points a new phone object at the handset: device, file-type table, silence limit.
    void configurePhone(AirHPhone& phone) const;

    // --help and --version: prints what they ask for and gives the exit status; nothing when the
    // command line asks for neither. Needs only a QCoreApplication, so it runs before the window
    // system is touched and works without a display. Other mistakes are left to fromCommandLine,
    // because Qt's own options (-platform, -style, ...) are known only to the GUI application.
    static std::optional<int> printInformation(const QStringList& arguments);
    // --help-all, which lists Qt's options too: the GUI application knows them all, so it is
    // answered by fromCommandLine once that exists.
    static bool asksForQtOptions(const QStringList& arguments);
    // --device PATH and --driver-bundle PATH (plus Qt's own options, already taken out by the
    // application object). Prints usage or an error and exits on --help or a bad command line.
    static AppOptions fromCommandLine(const QStringList& arguments);
};
