#pragma once
// A notice on the user's desktop, through the freedesktop notification service on the session
// bus, and the action the user takes on it.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace airh::cli {

struct DesktopNotice {
    std::string summary;
    std::string body;
    // Each action's key and the label of its button. The first one is also the notice's default
    // action, taken by a click on the notice itself.
    std::vector<std::pair<std::string, std::string>> actions;
};

struct NoticeOutcome {
    bool shown = false;
    std::string failure;  // why it was not shown, for a person
    // The key of the action taken; no value when the notice was closed, the wait ran out or
    // SIGINT, SIGTERM or SIGHUP came.
    std::optional<std::string> action;
};

// How long a notice with actions is waited on before it is given up and withdrawn.
inline constexpr std::chrono::minutes kNoticeWait{15};

// Shows the notice; with actions, waits until one is taken, the notice is closed, the wait runs
// out or an interrupt comes (the notice is then withdrawn).
NoticeOutcome showDesktopNotice(const DesktopNotice& notice,
                                std::chrono::milliseconds wait = kNoticeWait);

}  // namespace airh::cli
