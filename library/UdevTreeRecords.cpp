// The udev records of a system laid out in a folder of its own.
#include "UdevTreeRecords.h"

#include <fstream>
#include <string>
#include <sys/sysmacros.h>

namespace airh::detect {

namespace {

constexpr char kUdevData[] = "run/udev/data";

}  // namespace

UdevTreeRecords::UdevTreeRecords(std::filesystem::path root) : root_(std::move(root)) {}

UdevRecord UdevTreeRecords::recordOf(dev_t device) const {
    UdevRecord record;
    std::ifstream in(root_ / kUdevData /
                     ("c" + std::to_string(major(device)) + ":" + std::to_string(minor(device))));
    if (!in) return record;
    record.found = true;
    const std::string ignored = std::string("E:") + kModemManagerIgnoreProperty + "=1";
    for (std::string line; std::getline(in, line);)
        if (line == ignored) record.modemManagerIgnores = true;
    return record;
}

}  // namespace airh::detect
