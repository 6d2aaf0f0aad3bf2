// Finding the handset on this computer, from sysfs, /dev, udev's records and /proc.
#include "HandsetDetection.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "AirHPhone.h"
#include "PhoneLink.h"

namespace fs = std::filesystem;

namespace airh::detect {

namespace {

// These paths have no leading slash on purpose: joining an absolute path to root would replace
// root altogether.
constexpr char kUsbDevices[] = "sys/bus/usb/devices";
constexpr char kDevices[] = "dev";
constexpr char kProcesses[] = "proc";
constexpr char kModemManager[] = "ModemManager";
// A tty sits at most this deep below its interface: <interface>/tty/ttyACM0 for the ACM driver,
// <interface>/ttyUSB0/tty/ttyUSB0 for the USB serial drivers.
constexpr int kTtyDepth = 3;

// A sysfs attribute: its first line, without the line end.
std::optional<std::string> attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    // A file that cannot be opened or is empty gives none, while one holding just a line end gives
    // an empty text.
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

// "166:0"
std::optional<dev_t> deviceNumber(const std::string& text) {
    unsigned major = 0, minor = 0;
    char end = 0;
    // The trailing %c catches leftovers: "166:0" converts two fields and is accepted, "166:0x"
    // converts three and is refused.
    if (std::sscanf(text.c_str(), "%u:%u%c", &major, &minor, &end) != 2) return std::nullopt;
    return makedev(major, minor);
}

// The attribute is hexadecimal without a prefix, so "0a" gives 10. Text with anything after the
// digits gives none.
std::optional<int> hexNumber(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    long value = std::strtol(text->c_str(), &end, 16);
    if (*end != '\0') return std::nullopt;
    return static_cast<int>(value);
}

// A folder that cannot be read gives an empty list instead of an error. Sorting makes results
// repeatable, since directory order is unspecified; it goes by text, so "1-10" comes before "1-2".
std::vector<fs::path> sortedEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<TtyFinding> ttysOf(const fs::path& root, const UdevRecords& udevRecords,
                               const fs::path& interface) {
    std::vector<TtyFinding> ttys;
    std::error_code error;
    fs::recursive_directory_iterator it(interface, error), end;
    for (; !error && it != end; it.increment(error)) {
        // Direct children have depth 0, so depth 2 is the third level. For ttyUSB0/tty/ttyUSB0 the
        // inner folder is still visited but not entered.
        if (it.depth() >= kTtyDepth - 1) it.disable_recursion_pending();
        // is_directory follows links, so links are ruled out first; sysfs uses them to point at
        // other parts of its tree.
        if (it->is_symlink() || !it->is_directory()) continue;
        const fs::path& path = it->path();
        // The outer ttyUSB0 folder of a USB serial driver fails this test; only the inner one,
        // below "tty", is the tty itself.
        if (path.parent_path().filename() != "tty") continue;
        auto number = attribute(path / "dev");
        if (!number) continue;
        TtyFinding tty;
        tty.name = path.filename().string();
        tty.device = deviceNumber(*number);
        tty.node = readNodeAccess(root / kDevices / tty.name);
        if (tty.device) tty.udev = udevRecords.recordOf(*tty.device);
        ttys.push_back(std::move(tty));
    }
    std::sort(ttys.begin(), ttys.end(),
              [](const TtyFinding& a, const TtyFinding& b) { return a.name < b.name; });
    return ttys;
}

InterfaceFinding interfaceAt(const fs::path& root, const UdevRecords& udevRecords,
                             const fs::path& path) {
    InterfaceFinding interface;
    interface.sysfsName = path.filename().string();
    interface.number = hexNumber(attribute(path / "bInterfaceNumber"));
    // Missing codes keep their place: class "02" and protocol "01" without a subclass give
    // "02/?/01".
    for (const char* name : {"bInterfaceClass", "bInterfaceSubClass", "bInterfaceProtocol"}) {
        if (!interface.classCodes.empty()) interface.classCodes += "/";
        interface.classCodes += attribute(path / name).value_or("?");
    }
    std::error_code error;
    // The link leads to the driver's folder, whose last component is the driver's name. An
    // interface with no driver bound has no such link, and the field keeps its default.
    fs::path driver = fs::read_symlink(path / "driver", error);
    if (!error) interface.driver = driver.filename().string();
    interface.ttys = ttysOf(root, udevRecords, path);
    return interface;
}

// Whether two names lead to the same node.
bool sameNode(const fs::path& a, const NodeAccess& node) {
    if (node.error != 0) return false;
    struct stat info {};
    if (::stat(a.c_str(), &info) != 0) return false;
    // Two separate nodes with one device number open the same device, so numbers are compared
    // here; anything else falls through to the comparison of the files themselves.
    if (S_ISCHR(info.st_mode) && node.characterDevice) return info.st_rdev == node.device;
    std::error_code error;
    return fs::equivalent(a, node.path, error);
}

// Besides describing the link, this marks the ttys it leads to as published, so the devices must
// be complete before the call.
LinkFinding linkAt(const fs::path& path, std::vector<UsbDeviceFinding>& devices) {
    LinkFinding link;
    link.path = path;
    struct stat info {};
    // lstat looks at the link itself, so a dangling link exists without resolving. The stat below
    // overwrites info, which is why the link test has to come before it.
    if (::lstat(path.c_str(), &info) != 0) return link;
    link.exists = true;
    std::error_code error;
    if (S_ISLNK(info.st_mode)) link.target = fs::read_symlink(path, error).string();
    link.resolves = ::stat(path.c_str(), &info) == 0;
    for (auto& device : devices)
        for (auto& interface : device.interfaces)
            for (auto& tty : interface.ttys) {
                if (!link.resolves || !sameNode(path, tty.node)) continue;
                tty.published = true;
                if (!link.tty) link.tty = tty.name;
            }
    return link;
}

// Who has the handset's ttys open, and whether ModemManager runs.
void lookAtProcesses(const fs::path& root, Findings& findings) {
    // The map points into the vectors inside findings, so no device, interface or tty may be added
    // or moved while it is in use.
    std::map<dev_t, TtyFinding*> ttys;
    for (auto& device : findings.devices)
        for (auto& interface : device.interfaces)
            for (auto& tty : interface.ttys) {
                // The number from sysfs is preferred; the one of the node under /dev stands in
                // when sysfs gave none that could be read.
                if (tty.device) ttys[*tty.device] = &tty;
                else if (tty.node.characterDevice) ttys[tty.node.device] = &tty;
            }

    const std::string self = std::to_string(::getpid());
    const std::string devices = (root / kDevices).string() + "/";
    for (const fs::path& process : sortedEntries(root / kProcesses)) {
        const std::string pidText = process.filename().string();
        if (pidText.empty() || pidText == self ||
            !std::all_of(pidText.begin(), pidText.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const auto pid = static_cast<pid_t>(std::atol(pidText.c_str()));
        const std::string command = attribute(process / "comm").value_or("?");
        // This comes before the ttys and descriptors are considered, so ModemManager is noticed
        // even with no handset attached or when its descriptors may not be read.
        if (command == kModemManager) findings.modemManager.push_back(pid);
        if (ttys.empty()) continue;

        std::error_code error;
        fs::directory_iterator descriptors(process / "fd", error);
        if (error) {
            // Gone meanwhile, or another user's process this one may not look into.
            if (error.value() == EACCES || error.value() == EPERM) ++findings.unreadableProcesses;
            continue;
        }
        // A process may hold one tty through several descriptors; this list makes it appear once
        // among that tty's holders.
        std::vector<TtyFinding*> held;
        for (fs::directory_iterator end; descriptors != end; descriptors.increment(error)) {
            // Only nodes under /dev are looked at: following a descriptor to a file on a network
            // or FUSE file system could wait on that file system for ever.
            std::error_code unreadable;
            const std::string target = fs::read_symlink(descriptors->path(), unreadable).string();
            if (unreadable || (target.rfind("/dev/", 0) != 0 && target.rfind(devices, 0) != 0))
                continue;
            struct stat info {};
            if (::stat(descriptors->path().c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) continue;
            // Matching by device number also finds a process that opened the tty under another
            // name, such as a link in /dev.
            auto found = ttys.find(info.st_rdev);
            if (found == ttys.end()) continue;
            if (std::find(held.begin(), held.end(), found->second) != held.end()) continue;
            held.push_back(found->second);
            found->second->holders.push_back({pid, command});
        }
    }
}

}  // namespace

fs::path systemRootFromEnvironment() {
    const char* root = std::getenv(kSystemRootVariable);
    // A variable that is set but empty counts as unset.
    return root && *root ? fs::path(root) : fs::path("/");
}

HandsetDetection::HandsetDetection(fs::path root, fs::path devicePath,
                                   std::shared_ptr<const UdevRecords> udevRecords)
    : root_(std::move(root)),
      devicePath_(std::move(devicePath)),
      udevRecords_(udevRecords ? std::move(udevRecords) : UdevRecords::forRoot(root_)) {
    // relative_path drops the leading slash, so the default path lands below root. Any other path
    // given by the caller is used as it stands, whatever root is.
    if (devicePath_.empty() || devicePath_ == kDefaultDevicePath)
        devicePath_ = root_ / fs::path(kDefaultDevicePath).relative_path();
}

Findings HandsetDetection::find() const {
    Findings findings;
    const fs::path usbDevices = root_ / kUsbDevices;
    std::error_code error;
    // A missing folder is noted but does not end the search: the device loop then finds no
    // entries, and the link and the processes are still looked at.
    if (!fs::is_directory(usbDevices, error)) {
        findings.sysfsProblem = usbDevices.string() + ": " +
                                (error ? error.message() : std::strerror(ENOENT));
    }
    for (const fs::path& entry : sortedEntries(usbDevices)) {
        auto vendor = attribute(entry / "idVendor");
        if (!vendor) continue;  // an interface, not a device
        ++findings.usbDevicesSeen;
        // A device without an idProduct attribute never matches, because an empty optional equals
        // no value.
        if (vendor != kHandsetVendorId || attribute(entry / "idProduct") != kHandsetProductId)
            continue;
        UsbDeviceFinding device;
        device.sysfsName = entry.filename().string();
        device.busNumber = attribute(entry / "busnum").value_or("?");
        device.deviceNumber = attribute(entry / "devnum").value_or("?");
        // The device's interfaces are the folders named after it, "1-1:1.0" for device "1-1".
        for (const fs::path& child : sortedEntries(entry)) {
            // The colon keeps out devices plugged in behind this one: "1-1:1.0" is an interface of
            // "1-1", but "1-1.4" is a device of its own.
            if (child.filename().string().rfind(device.sysfsName + ":", 0) == 0)
                device.interfaces.push_back(interfaceAt(root_, *udevRecords_, child));
        }
        std::stable_sort(device.interfaces.begin(), device.interfaces.end(),
                         [](const InterfaceFinding& a, const InterfaceFinding& b) {
                             // Interfaces without a readable number count as -1 and come first;
                             // the stable sort leaves equal ones in the order of their names.
                             return a.number.value_or(-1) < b.number.value_or(-1);
                         });
        findings.devices.push_back(std::move(device));
    }
    // Both calls write into the ttys found above, so they can run only after the last device has
    // been added.
    findings.link = linkAt(devicePath_, findings.devices);
    lookAtProcesses(root_, findings);
    return findings;
}

std::vector<fs::path> HandsetDetection::probeCandidates(const Findings& findings) {
    std::vector<fs::path> nodes;
    for (const auto& device : findings.devices)
        for (const auto& interface : device.interfaces)
            for (const auto& tty : interface.ttys)
                if (tty.node.error == 0) nodes.push_back(tty.node.path);
    // A link that leads to one of the handset's ttys is left out, as that node is already listed
    // and would be probed twice.
    if (findings.link.resolves && !findings.link.tty) nodes.push_back(findings.link.path);
    return nodes;
}

ProbeResult HandsetDetection::probe(const fs::path& node, std::chrono::milliseconds silenceLimit) {
    ProbeResult result;
    result.node = node;
    PhoneLink link;
    // The path and the silence limit are set before open(), so that they are in place when the
    // line is opened and checked.
    link.setDevicePath(node.string());
    link.setSilenceLimit(silenceLimit);
    try {
        link.open();
        result.outcome = link.checkTopScreen() ? ProbeResult::Outcome::TopScreen
                                               : ProbeResult::Outcome::OtherScreen;
    } catch (const AirHPhoneException& failure) {
        // A phone failure becomes a result with its message, so a caller can go on to the next
        // candidate. Exceptions of other types pass through to the caller.
        result.outcome = ProbeResult::Outcome::Failed;
        result.failure = failure.what();
    }
    // This is reached after a failed open() or check as well as after a successful one.
    link.close();
    return result;
}

}  // namespace airh::detect
