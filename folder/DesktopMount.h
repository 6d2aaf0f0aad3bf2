#pragma once
// The desktop's mount of the handset seen from outside the program that serves it: whether it is
// there, and its unmount, as the file manager's eject makes it.
#include <filesystem>
#include <string>

namespace airh::folder {

// True when the handset's folder (a FUSE mount of airh) is mounted on mountPoint.
bool handsetMountedOn(const std::filesystem::path& mountPoint);

// Unmounts the handset's folder from mountPoint with fusermount3 -u, which a user may do with the
// mounts they made; the program that serves it then ends. Returns an empty text when it is gone,
// else why not, for a person (a folder still in use, say).
std::string unmountHandset(const std::filesystem::path& mountPoint);

}  // namespace airh::folder
