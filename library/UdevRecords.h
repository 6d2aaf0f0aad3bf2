#pragma once
// What udev recorded for a device, by the device's number. On the system the records are read
// through libudev. libudev cannot be shown a system laid out elsewhere (it takes devices only under
// /sys and reads its records only under /run/udev), so the programs' tests, whose systems lie in
// temporary folders, have their records read from those folders instead.
#include <filesystem>
#include <memory>
#include <sys/types.h>

#include "HandsetFindings.h"

namespace airh::detect {

// The property with which a udev rule tells ModemManager to leave a device alone ("1").
inline constexpr char kModemManagerIgnoreProperty[] = "ID_MM_DEVICE_IGNORE";

class UdevRecords {
public:
    virtual ~UdevRecords() = default;

    // The record of the character device with this number; not found when udev has none.
    virtual UdevRecord recordOf(dev_t device) const = 0;

    // For the system whose folders are under root: udev's own records when root is "/", else
    // those laid out in root's run/udev/data.
    static std::unique_ptr<UdevRecords> forRoot(const std::filesystem::path& root);
};

}  // namespace airh::detect
