// The Qt application object that the keyring and the desktop's notifications need.
#include "QtApplication.h"

#include <QCoreApplication>

namespace airh::cli {

void ensureQtApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "airh";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

}  // namespace airh::cli
