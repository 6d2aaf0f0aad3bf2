// The findings about the handset as lines of text for a person.
#include "HandsetReport.h"

#include <cstring>
#include <sys/sysmacros.h>

namespace airh::detect {

namespace {

// The texts of a report. They are keys of the translation tables: change one and its
// translations must follow.
constexpr char kNoUsbDevices[] = "Could not list the USB devices: %1";
// The numbers in these texts are positions in the argument list that reportLines, addTty or
// addNode passes along, so a text and its push_back must change together. A translation may put
// the placeholders in another order.
constexpr char kNoHandset[] = "No USB device %1:%2 is attached (%3 USB devices seen).";
constexpr char kDevice[] = "USB device %1:%2 at %3 (bus %4, device %5)";
constexpr char kInterface[] = "interface %1 (class %2, driver %3)";
constexpr char kInterfaceWithoutDriver[] = "interface %1 (class %2, no driver bound)";
constexpr char kNoTty[] = "no tty";
constexpr char kTty[] = "%1 (device %2)";
constexpr char kTtyPublished[] = "%1 (device %2): %3 leads here";
constexpr char kNodeMissing[] = "%1: %2";
constexpr char kNodeNotADevice[] = "%1 is not a character device";
// %2 is the number the node in the file system has, %3 the one sysfs gives for the tty.
constexpr char kNodeOtherDevice[] = "%1 is device %2, not %3: it is not this tty";
constexpr char kNodeOwnership[] = "%1, owner %2, group %3";
constexpr char kNodeAcl[] = "ACL: %1";
// Root has no refusing counterpart as the other classes have: addNode reports it without looking
// at mayReadWrite.
constexpr char kMayOpenAsRoot[] = "you may open it (as root)";
constexpr char kMayOpenAsOwner[] = "you may open it (as its owner)";
constexpr char kMayOpenAsNamedUser[] = "you may open it (through the ACL entry for you)";
constexpr char kMayOpenThroughGroup[] = "you may open it (through group %1)";
constexpr char kMayOpenAsOther[] = "you may open it (everybody may)";
constexpr char kMayNotOpenAsOwner[] = "you may not open it for reading and writing (as its owner)";
constexpr char kMayNotOpenAsNamedUser[] =
    "you may not open it for reading and writing (the ACL entry for you refuses)";
constexpr char kMayNotOpenThroughGroup[] =
    "you may not open it for reading and writing (group %1 is refused)";
constexpr char kMayNotOpenAsOther[] =
    "you may not open it for reading and writing (you are neither its owner nor in its group)";
constexpr char kNotHeld[] = "no other process has it open";
constexpr char kNotHeldAsFarAsSeen[] =
    "no other process that could be looked at has it open (%1 could not be)";
constexpr char kHeldBy[] = "open in %1 (process %2)";
constexpr char kNoUdevRecord[] = "udev has no record of it: the udev rule has not run for it";
constexpr char kUdevRuleApplied[] = "udev applied the rule: ModemManager is told to leave it alone";
constexpr char kUdevRuleNotApplied[] =
    "udev did not apply the rule: ModemManager is not told to leave it alone";
constexpr char kModemManagerMayProbe[] =
    "ModemManager runs and may open it and send it modem commands";
constexpr char kLinkMissing[] = "%1 does not exist.";
constexpr char kLinkToTty[] = "%1 leads to %2, the handset's %3.";
constexpr char kLinkElsewhere[] = "%1 leads to %2, which is not a tty of the handset.";
constexpr char kLinkDangling[] = "%1 leads to %2, which does not exist.";
constexpr char kModemManagerRunning[] = "ModemManager is running (process %1).";
constexpr char kModemManagerNotRunning[] = "ModemManager is not running.";
constexpr char kProcessesUnseen[] =
    "The open files of %1 processes could not be looked at (as root they can).";
constexpr char kProbes[] = "Asking each tty for the handset's top screen:";
constexpr char kNothingToProbe[] = "Nothing to ask: no tty of the handset was found.";
constexpr char kProbeTopScreen[] = "%1: the handset answered, at its top screen";
constexpr char kProbeOtherScreen[] = "%1: the handset answered, but not at its top screen";
constexpr char kProbeFailed[] = "%1: no answer from a handset (%2)";

// A dev_t packs two numbers into one value; major 166 with minor 0 is written "166:0".
std::string numberText(dev_t device) {
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// "ttyACM0" or, when the link's target is a path, that path.
std::string linkTargetText(const LinkFinding& link) {
    // The target is empty when the path is not a symbolic link. The path then stands for itself,
    // so the line still names something.
    return link.target.empty() ? link.path.string() : link.target;
}

// Adds the lines about the node in the file system: first what is wrong with it, then its mode and
// owners, then whether this user may open it and by which class of permission.
void addNode(std::vector<ReportLine>& lines, const TtyFinding& tty, int depth) {
    const NodeAccess& node = tty.node;
    const std::string path = node.path.string();
    // With an error there is no ownership or verdict worth showing, so the node gets this one
    // line. The system's reason is an ordinary argument and is not passed to the translation.
    if (node.error != 0) {
        lines.push_back({depth, kNodeMissing, {path, std::strerror(node.error)}});
        return;
    }
    // Neither finding ends the report on the node: its permissions still follow. The numbers are
    // compared only for a character device, and only when sysfs gave a number to compare with.
    if (!node.characterDevice) {
        lines.push_back({depth, kNodeNotADevice, {path}});
    } else if (tty.device && node.device != *tty.device) {
        lines.push_back({depth, kNodeOtherDevice, {path, numberText(node.device), numberText(*tty.device)}});
    }
    lines.push_back({depth, kNodeOwnership, {modeText(node.mode), userName(node.owner), groupName(node.group)}});
    if (node.extendedAcl) lines.push_back({depth, kNodeAcl, {aclText(node.acl)}});

    const AccessVerdict& verdict = node.verdict;
    // Stays empty when the verdict names no group; only the Group case below uses it.
    std::string group = verdict.group ? groupName(*verdict.group) : std::string();
    // The class that decided the access picks the pair of texts, and mayReadWrite picks between
    // the two. Each case adds exactly one line.
    switch (verdict.through) {
    case AccessClass::Root: lines.push_back({depth, kMayOpenAsRoot, {}}); break;
    case AccessClass::Owner:
        lines.push_back({depth, verdict.mayReadWrite ? kMayOpenAsOwner : kMayNotOpenAsOwner, {}});
        break;
    case AccessClass::NamedUser:
        lines.push_back(
            {depth, verdict.mayReadWrite ? kMayOpenAsNamedUser : kMayNotOpenAsNamedUser, {}});
        break;
    case AccessClass::Group:
        lines.push_back(
            {depth, verdict.mayReadWrite ? kMayOpenThroughGroup : kMayNotOpenThroughGroup, {group}});
        break;
    case AccessClass::Other:
        lines.push_back({depth, verdict.mayReadWrite ? kMayOpenAsOther : kMayNotOpenAsOther, {}});
        break;
    }
}

// Adds the line of one tty at the given depth and its details one level deeper. It takes the whole
// findings because the link's path, the count of unreadable processes and the ModemManager list
// are kept there and not per tty.
void addTty(std::vector<ReportLine>& lines, const Findings& findings, const TtyFinding& tty,
            int depth) {
    // Without a number from sysfs the line shows "?" in its place, so the text keeps both its
    // arguments.
    const std::string device = tty.device ? numberText(*tty.device) : "?";
    if (tty.published)
        lines.push_back({depth, kTtyPublished, {tty.name, device, findings.link.path.string()}});
    else
        lines.push_back({depth, kTty, {tty.name, device}});
    addNode(lines, tty, depth + 1);

    for (const Holder& holder : tty.holders)
        lines.push_back({depth + 1, kHeldBy, {holder.command, std::to_string(holder.pid)}});
    // That nobody holds the node can be said outright only if every process could be looked at.
    // With 3 unreadable processes the line carries that 3 as its reservation.
    if (tty.holders.empty()) {
        if (findings.unreadableProcesses == 0)
            lines.push_back({depth + 1, kNotHeld, {}});
        else
            lines.push_back({depth + 1, kNotHeldAsFarAsSeen, {std::to_string(findings.unreadableProcesses)}});
    }

    // A missing record is told apart from a record without the property: the first means the rule
    // has not run, the second that it had no effect.
    if (!tty.udev.found)
        lines.push_back({depth + 1, kNoUdevRecord, {}});
    else
        lines.push_back({depth + 1, tty.udev.modemManagerIgnores ? kUdevRuleApplied : kUdevRuleNotApplied, {}});
    // Tested apart from the udev lines above, so a tty without a record gets this warning as well,
    // as long as its ignore flag is unset and ModemManager runs.
    if (!findings.modemManager.empty() && !tty.udev.modemManagerIgnores)
        lines.push_back({depth + 1, kModemManagerMayProbe, {}});
}

}  // namespace

// Builds the report from top to bottom: devices with their interfaces and ttys, the link,
// ModemManager, unreadable processes, probes. A null probes means none were asked for and leaves
// that section out, while an empty vector gives the line that there was nothing to ask.
std::vector<ReportLine> reportLines(const Findings& findings, const std::vector<ProbeResult>* probes) {
    std::vector<ReportLine> lines;
    // An empty device list proves nothing when listing failed, so the absence of the handset is
    // reported only if there was no sysfs problem.
    if (!findings.sysfsProblem.empty()) lines.push_back({0, kNoUsbDevices, {findings.sysfsProblem}});
    else if (findings.devices.empty())
        lines.push_back({0, kNoHandset, {kHandsetVendorId, kHandsetProductId,
                                         std::to_string(findings.usbDevicesSeen)}});

    // Depth follows the nesting: a device stands at 0, its interfaces at 1, their ttys at 2, and
    // what addTty adds about a tty at 3.
    for (const UsbDeviceFinding& device : findings.devices) {
        lines.push_back({0, kDevice, {kHandsetVendorId, kHandsetProductId, device.sysfsName,
                                      device.busNumber, device.deviceNumber}});
        for (const InterfaceFinding& interface : device.interfaces) {
            const std::string number = interface.number ? std::to_string(*interface.number) : "?";
            if (interface.driver.empty())
                lines.push_back({1, kInterfaceWithoutDriver, {number, interface.classCodes}});
            else
                lines.push_back({1, kInterface, {number, interface.classCodes, interface.driver}});
            for (const TtyFinding& tty : interface.ttys) addTty(lines, findings, tty, 2);
            // Says outright that the interface has no tty, so that it does not look as if its
            // lines had been left out.
            if (interface.ttys.empty()) lines.push_back({2, kNoTty, {}});
        }
    }

    const LinkFinding& link = findings.link;
    const std::string linkPath = link.path.string();
    // The order of the tests matters: a dangling link exists but does not resolve, and only a link
    // that resolves can be judged by the tty it leads to.
    if (!link.exists)
        lines.push_back({0, kLinkMissing, {linkPath}});
    else if (!link.resolves)
        lines.push_back({0, kLinkDangling, {linkPath, linkTargetText(link)}});
    else if (link.tty)
        lines.push_back({0, kLinkToTty, {linkPath, linkTargetText(link), *link.tty}});
    else
        lines.push_back({0, kLinkElsewhere, {linkPath, linkTargetText(link)}});

    if (findings.modemManager.empty()) {
        lines.push_back({0, kModemManagerNotRunning, {}});
    } else {
        std::string pids;
        // Joins the process numbers into one argument, so 812 and 813 give "812, 813".
        for (pid_t pid : findings.modemManager) pids += (pids.empty() ? "" : ", ") + std::to_string(pid);
        lines.push_back({0, kModemManagerRunning, {pids}});
    }
    if (findings.unreadableProcesses > 0)
        lines.push_back({0, kProcessesUnseen, {std::to_string(findings.unreadableProcesses)}});

    if (probes) {
        if (probes->empty()) {
            lines.push_back({0, kNothingToProbe, {}});
        } else {
            lines.push_back({0, kProbes, {}});
            for (const ProbeResult& probe : *probes) {
                const std::string node = probe.node.string();
                switch (probe.outcome) {
                case ProbeResult::Outcome::TopScreen: lines.push_back({1, kProbeTopScreen, {node}}); break;
                case ProbeResult::Outcome::OtherScreen: lines.push_back({1, kProbeOtherScreen, {node}}); break;
                case ProbeResult::Outcome::Failed:
                    // The final 1 is messageArgument: it marks the failure, the second argument,
                    // as a library message that renderReport has to translate. The node's path
                    // stays as it is.
                    lines.push_back({1, kProbeFailed, {node, probe.failure}, 1});
                    break;
                }
            }
        }
    }
    return lines;
}

// Turns the lines into text, each translated before it is filled in. The translation tables are
// thus asked for the fixed text with its placeholders, not for a sentence that already holds names
// and numbers.
std::string renderReport(const std::vector<ReportLine>& lines, const Translate& translate) {
    // An empty std::function must not be called, so without a translation the English text is used
    // directly.
    auto local = [&](const std::string& english, TextKind kind) {
        return translate ? translate(english, kind) : english;
    };
    std::string text;
    for (const ReportLine& line : lines) {
        // A copy, because the lines are const and the library message is replaced by its
        // translation.
        std::vector<std::string> arguments = line.arguments;
        // The sign is tested before the cast: -1, which means no library message, would otherwise
        // turn into a huge index.
        if (line.messageArgument >= 0 && static_cast<std::size_t>(line.messageArgument) < arguments.size())
            arguments[static_cast<std::size_t>(line.messageArgument)] =
                local(arguments[static_cast<std::size_t>(line.messageArgument)],
                      TextKind::LibraryMessage);
        // Two spaces for each level, so a line at depth 3 starts with six.
        text += std::string(static_cast<std::size_t>(2 * line.depth), ' ') +
                fillIn(local(line.text, TextKind::Report), arguments) + "\n";
    }
    return text;
}

// The list is kept by hand: a text added above must be added here too, or the translation tables
// will not learn of it. It is built once, on the first call, and the reference stays valid
// afterwards.
const std::vector<const char*>& reportTexts() {
    static const std::vector<const char*> texts = {
        kNoUsbDevices, kNoHandset, kDevice, kInterface, kInterfaceWithoutDriver, kNoTty, kTty,
        kTtyPublished, kNodeMissing, kNodeNotADevice, kNodeOtherDevice, kNodeOwnership, kNodeAcl,
        kMayOpenAsRoot, kMayOpenAsOwner, kMayOpenAsNamedUser, kMayOpenThroughGroup,
        kMayOpenAsOther, kMayNotOpenAsOwner, kMayNotOpenAsNamedUser, kMayNotOpenThroughGroup,
        kMayNotOpenAsOther, kNotHeld, kNotHeldAsFarAsSeen, kHeldBy, kNoUdevRecord,
        kUdevRuleApplied, kUdevRuleNotApplied, kModemManagerMayProbe, kLinkMissing, kLinkToTty,
        kLinkElsewhere, kLinkDangling, kModemManagerRunning, kModemManagerNotRunning,
        kProcessesUnseen, kProbes, kNothingToProbe, kProbeTopScreen, kProbeOtherScreen,
        kProbeFailed,
    };
    return texts;
}

// Goes through the text once and copies arguments in without reading them again, so a path that
// contains "%2" comes out unchanged. "%1 (device %2)" with "ttyACM0" and "166:0" gives "ttyACM0
// (device 166:0)".
std::string fillIn(const std::string& text, const std::vector<std::string>& arguments) {
    std::string filled;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == '%') {
                filled += '%';
                ++i;
                continue;
            }
            // Only one digit is read: "%12" is the first argument followed by "2". A number beyond
            // the arguments is dropped and leaves nothing in its place.
            if (next >= '1' && next <= '9') {
                auto index = static_cast<std::size_t>(next - '1');
                if (index < arguments.size()) filled += arguments[index];
                ++i;
                continue;
            }
        }
        // A "%" at the very end, or before anything but "%" or 1 to 9, lands here and is kept as
        // it stands.
        filled += text[i];
    }
    return filled;
}

}  // namespace airh::detect
