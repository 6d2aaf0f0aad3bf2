#pragma once
// What a look through the system found about the handset: its USB devices, their interfaces and
// tty nodes, the published link, the processes in the way, and the probes of the nodes.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "DeviceAccess.h"

namespace airh::detect {

// The handset's USB identifiers, as the kernel's device tables list it: a CDC ACM device.
inline constexpr char kHandsetVendorId[] = "0482";
inline constexpr char kHandsetProductId[] = "0203";

// A process that has the node open.
struct Holder {
    pid_t pid = 0;
    std::string command;  // its name as /proc shows it
};

// What udev recorded for a node (its database entry for the device number).
struct UdevRecord {
    bool found = false;
    bool modemManagerIgnores = false;  // E:ID_MM_DEVICE_IGNORE=1
};

struct TtyFinding {
    std::string name;                     // "ttyACM0"
    std::optional<dev_t> device;          // the device number sysfs gives
    NodeAccess node;                      // /dev/<name>
    bool published = false;               // the published link points at this node
    std::vector<Holder> holders;
    UdevRecord udev;
};

struct InterfaceFinding {
    std::string sysfsName;                // "1-1:1.0"
    std::optional<int> number;            // bInterfaceNumber
    std::string classCodes;               // class/subclass/protocol, "02/02/01"
    std::string driver;                   // bound driver; empty when none
    std::vector<TtyFinding> ttys;
};

struct UsbDeviceFinding {
    std::string sysfsName;                // "1-1"
    std::string busNumber;
    std::string deviceNumber;
    std::vector<InterfaceFinding> interfaces;
};

// The name the programs open by default (or the one given with --device).
struct LinkFinding {
    std::filesystem::path path;
    bool exists = false;                  // as a name (a dangling link exists too)
    std::string target;                   // what a symbolic link says; empty for other files
    bool resolves = false;                // it leads to a file
    std::optional<std::string> tty;       // the handset's tty it leads to
};

struct Findings {
    std::vector<UsbDeviceFinding> devices;
    std::string sysfsProblem;             // why the USB devices could not be listed; else empty
    std::size_t usbDevicesSeen = 0;
    LinkFinding link;
    std::vector<pid_t> modemManager;      // its processes, when it runs
    std::size_t unreadableProcesses = 0;  // processes whose open files could not be looked at

    bool found() const { return !devices.empty(); }
};

// One node opened and asked for the top screen.
struct ProbeResult {
    enum class Outcome {
        TopScreen,     // answered "OK": the handset at its top screen
        OtherScreen,   // answered with a handset's frame, not at its top screen
        Failed,        // could not be opened, or nothing that reads as the handset came back
    };
    std::filesystem::path node;
    Outcome outcome = Outcome::Failed;
    std::string failure;                  // the library's message, for Failed

    bool answered() const { return outcome != Outcome::Failed; }
};

}  // namespace airh::detect
