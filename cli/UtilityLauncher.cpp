// Starts the desktop utility for the user, from a notice's action.
#include "UtilityLauncher.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "QtApplication.h"
#include "UserText.h"

namespace fs = std::filesystem;

namespace airh::cli {

namespace {

constexpr char kUtility[] = "ah-k3001v";

// Installed, both programs share a folder; in a build tree they do not, and the PATH decides.
QString utilityProgram() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        fs::path beside = self.parent_path() / kUtility;
        if (::access(beside.c_str(), X_OK) == 0) return QString::fromStdString(beside.string());
    }
    return QStandardPaths::findExecutable(QString::fromLatin1(kUtility));
}

}  // namespace

std::string openUtility(const std::string& devicePath, UtilityStart start) {
    ensureQtApplication();
    QString program = utilityProgram();
    if (program.isEmpty())
        return translate("airh", "%1 was not found: install the ah-k3001v package").arg(kUtility);
    QStringList arguments;
    if (!devicePath.empty()) arguments << QStringLiteral("--device") << QString::fromStdString(devicePath);
    if (start == UtilityStart::BackUp) arguments << QStringLiteral("--back-up");
    if (!QProcess::startDetached(program, arguments))
        return translate("airh", "Couldn't start %1.").arg(program.toStdString());
    return {};
}

}  // namespace airh::cli
