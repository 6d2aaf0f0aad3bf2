#pragma once
// Finding the handset on this computer: its USB devices in sysfs, their tty nodes, who may open
// them and who holds them, what udev recorded for them, and whether ModemManager is in the way.
// Only looks; probe() is the one thing that opens a line.
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "HandsetFindings.h"
#include "UdevRecords.h"

namespace airh::detect {

// A handset answers the top-screen check within milliseconds; a line that says nothing for this
// long while it is probed is not the handset.
inline constexpr std::chrono::milliseconds kProbeSilenceLimit{2000};

// The environment variable that moves the system's folders somewhere else, so that the tests of
// the programs can show them a fake system. Unset: "/".
inline constexpr char kSystemRootVariable[] = "AIRH_DETECT_ROOT";
std::filesystem::path systemRootFromEnvironment();

class HandsetDetection {
public:
    // root: where the system's folders (sys, dev, run/udev, proc) are found, "/" but for tests.
    // devicePath: the name the programs open; empty, or the default path, for the published link
    // under root. udevRecords: where udev's records are read; none for those of root's system.
    explicit HandsetDetection(std::filesystem::path root = "/",
                              std::filesystem::path devicePath = {},
                              std::shared_ptr<const UdevRecords> udevRecords = nullptr);

    Findings find() const;

    // The nodes worth asking: every tty of the handset, then the link when it leads elsewhere.
    static std::vector<std::filesystem::path> probeCandidates(const Findings& findings);
    // Opens the node, sends the top-screen check alone (and the logout after an "OK") and says
    // what came back. A line that sends nothing is given up after the silence limit.
    static ProbeResult probe(const std::filesystem::path& node,
                             std::chrono::milliseconds silenceLimit);

private:
    std::filesystem::path root_;
    std::filesystem::path devicePath_;
    std::shared_ptr<const UdevRecords> udevRecords_;
};

}  // namespace airh::detect
