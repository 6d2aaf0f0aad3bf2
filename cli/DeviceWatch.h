#pragma once
// Tells when the handset's device node goes away: the handset was unplugged.
#include <functional>
#include <string>
#include <thread>

namespace airh::cli {

class DeviceWatch {
public:
    // Calls gone, once and from a thread of its own, when the node at devicePath (a device or a
    // link to one) is removed, or at once when it is not there. Raises CliFailure when the
    // folder of the node cannot be watched.
    DeviceWatch(const std::string& devicePath, std::function<void()> gone);
    ~DeviceWatch();  // stops watching
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

private:
    void watch();

    std::string name_;
    std::function<void()> gone_;
    int inotify_ = -1;
    int stop_ = -1;  // an eventfd that ends the thread's wait
    std::thread thread_;
};

}  // namespace airh::cli
