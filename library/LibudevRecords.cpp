// udev's records of this system, read through libudev.
#include "LibudevRecords.h"

#include <libudev.h>
#include <string_view>

namespace airh::detect {

namespace {

constexpr char kCharacterDevice = 'c';

struct DeviceUnref {
    void operator()(udev_device* device) const { udev_device_unref(device); }
};

}  // namespace

LibudevRecords::LibudevRecords() : udev_(udev_new()) {}

LibudevRecords::~LibudevRecords() {
    if (udev_) udev_unref(udev_);
}

UdevRecord LibudevRecords::recordOf(dev_t device) const {
    UdevRecord record;
    if (!udev_) return record;
    const std::unique_ptr<udev_device, DeviceUnref> entry(
        udev_device_new_from_devnum(udev_, kCharacterDevice, device));
    if (!entry) return record;  // a number sysfs does not know
    // udev counts a device as initialized once it has handled it and kept a record of it.
    record.found = udev_device_get_is_initialized(entry.get()) > 0;
    const char* ignore = udev_device_get_property_value(entry.get(), kModemManagerIgnoreProperty);
    record.modemManagerIgnores = ignore && std::string_view(ignore) == "1";
    return record;
}

}  // namespace airh::detect
