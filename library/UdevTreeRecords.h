#pragma once
// The udev records of a system laid out in a folder of its own, as the programs' tests lay one
// out (AIRH_DETECT_ROOT): a file run/udev/data/c<major>:<minor> per device, in udev's format, of
// which only the property lines ("E:NAME=VALUE") are read.
#include <filesystem>

#include "UdevRecords.h"

namespace airh::detect {

class UdevTreeRecords : public UdevRecords {
public:
    explicit UdevTreeRecords(std::filesystem::path root);

    UdevRecord recordOf(dev_t device) const override;

private:
    std::filesystem::path root_;
};

}  // namespace airh::detect
