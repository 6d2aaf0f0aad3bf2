#pragma once
// udev's records of this system, read through libudev.
#include "UdevRecords.h"

struct udev;

namespace airh::detect {

class LibudevRecords : public UdevRecords {
public:
    LibudevRecords();
    ~LibudevRecords() override;
    LibudevRecords(const LibudevRecords&) = delete;
    LibudevRecords& operator=(const LibudevRecords&) = delete;

    UdevRecord recordOf(dev_t device) const override;

private:
    udev* udev_;
};

}  // namespace airh::detect
