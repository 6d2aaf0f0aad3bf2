#pragma once
// The Qt application object that the keyring and the desktop's notifications need.

namespace airh::cli {

// Makes Qt's core application object the first time it is needed, so that runs that never
// reach the keyring or the desktop stay free of Qt. Never destroyed: at exit, Qt's own globals
// may already be gone.
void ensureQtApplication();

}  // namespace airh::cli
