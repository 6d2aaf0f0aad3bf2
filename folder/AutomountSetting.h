#pragma once
// Whether the handset is mounted on the desktop when it is plugged in, and where.
//
// The choice is one file in the user's configuration folder: present, the handset's user service
// mounts it (its unit starts only when the file exists); absent, the plug-in notice is shown
// instead. `airh automount on|off` and the utility's preferences make and remove the same file.
#include <filesystem>

namespace airh::folder {

class AutomountSetting {
public:
    // The user's: $XDG_CONFIG_HOME/airh/automount, else ~/.config/airh/automount. Raises
    // FolderFailure when neither XDG_CONFIG_HOME nor HOME is set.
    static AutomountSetting forUser();
    explicit AutomountSetting(std::filesystem::path switchFile) : switchFile_(std::move(switchFile)) {}

    bool isOn() const;
    // Makes or removes the file (and its folder, when turned on). Raises FolderFailure with the
    // reason when it cannot; turning on what is on, or off what is off, changes nothing.
    void turn(bool on) const;
    const std::filesystem::path& switchFile() const { return switchFile_; }

private:
    std::filesystem::path switchFile_;
};

// The folder that the desktop's mount is made on: ~/AH-K3001V. File managers that list mounts
// through GIO show a FUSE mount in their sidebar when it is below the home folder and not hidden;
// the user may make a folder there, unlike /media or /run/media. Raises FolderFailure without HOME.
std::filesystem::path desktopMountPoint();

}  // namespace airh::folder
