#pragma once
// `airh automount on|off|status`, whether the handset is mounted on the desktop when it is
// plugged in; and `airh connected`, the notice shown on plug-in when it is not.
#include "CommandContext.h"

namespace airh::cli {

// The device to open the utility on from a notice: none when it is the default, which follows
// the handset from one plug-in to the next.
std::string utilityDevice(const Invocation& invocation);

void automountOn(CommandContext& context);
void automountOff(CommandContext& context);
void automountStatus(CommandContext& context);

// The notice "AH-K3001V connected", with an action that opens the utility; nothing while the
// utility's window is open. Raises CliFailure when no notice could be shown.
void announceConnected(CommandContext& context);

}  // namespace airh::cli
