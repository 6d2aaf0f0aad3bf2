// Finding the handset: fake systems whose nodes lead to real pseudo-terminals, the kernel's
// decision on who may open a node, the report a person reads, and probes of an emulated handset,
// a handset elsewhere than its top screen and a line that never answers.
#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <fstream>
#include <map>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "EmulatorFixture.h"
#include "FakeSystem.h"
#include "HandsetDetection.h"
#include "HandsetReport.h"
#include "LibudevRecords.h"
#include "TestSupport.h"
#include "UdevTreeRecords.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::detect;
using namespace airh::test;
namespace fs = std::filesystem;

namespace {

// A handset whose interface 0 carries ttyACM0 (leading to a pseudo-terminal) and whose
// interface 1 has no tty, beside devices that are not the handset.
struct HandsetSystem {
    // Builds the tree in order: a device, its interfaces, then the tty on interface 0. The calls
    // lower down take the paths the earlier ones return.
    HandsetSystem() {
        device = system.addUsbDevice("1-1", "0482", "0203");
        auto control = system.addInterface(device, 0, "02/02/01", "cdc_acm");
        system.addInterface(device, 1, "0a/00/00", "cdc_acm");
        // The tty is given the pseudo-terminal's real device number. Its sysfs entry and the node,
        // which leads to the same terminal, therefore agree, as they would for real hardware.
        ttyNumber = FakeSystem::deviceOf(pty.slavePath());
        system.addTty(control, "ttyACM0", ttyNumber);
        node = system.addNode("ttyACM0", pty.slavePath());
        // Same vendor, another product; and a hub.
        auto other = system.addUsbDevice("1-2", "0482", "0999");
        // This tty shares the handset's vendor, class codes and driver, so a search that ignored
        // the product number would report it too.
        system.addTty(system.addInterface(other, 0, "02/02/01", "cdc_acm"), "ttyACM1",
                      makedev(166, 1));
        system.addUsbDevice("usb1", "1d6b", "0002");
    }
    // Each call looks at the tree afresh, so a test can add links, processes or records first and
    // then search.
    Findings find() const { return HandsetDetection(system.root()).find(); }

    FakeSystem system;
    PtyPair pty;
    fs::path device;
    fs::path node;
    dev_t ttyNumber = 0;
};

const TtyFinding& onlyTty(const Findings& findings) {
    // A static object lets a failed check still return a valid reference. Otherwise the result
    // points into the findings, which have to outlive it.
    static const TtyFinding none;
    // Looks at the first interface only; further interfaces do not matter here.
    if (findings.devices.size() != 1 || findings.devices[0].interfaces.empty() ||
        findings.devices[0].interfaces[0].ttys.size() != 1) {
        ADD_FAILURE() << "expected one device with one tty on its first interface";
        return none;
    }
    return findings.devices[0].interfaces[0].ttys[0];
}

TEST(HandsetDetection, FindsTheHandsetsInterfacesAndTtysAndNothingElse) {
    HandsetSystem s;
    Findings findings = s.find();
    // Counts every USB device looked at, the handset, its neighbour of the same vendor and the
    // hub, while only one of them is reported.
    EXPECT_EQ(findings.usbDevicesSeen, 3u);
    ASSERT_EQ(findings.devices.size(), 1u);
    const UsbDeviceFinding& device = findings.devices[0];
    EXPECT_EQ(device.sysfsName, "1-1");
    ASSERT_EQ(device.interfaces.size(), 2u);
    EXPECT_EQ(device.interfaces[0].number, 0);
    EXPECT_EQ(device.interfaces[0].classCodes, "02/02/01");
    EXPECT_EQ(device.interfaces[0].driver, "cdc_acm");
    EXPECT_EQ(device.interfaces[1].number, 1);
    EXPECT_TRUE(device.interfaces[1].ttys.empty());

    const TtyFinding& tty = onlyTty(findings);
    EXPECT_EQ(tty.name, "ttyACM0");
    // This number comes from sysfs, the one in tty.node from the node itself. Their equality is
    // what shows that the node really belongs to the tty.
    EXPECT_EQ(tty.device, s.ttyNumber);
    EXPECT_EQ(tty.node.error, 0);
    EXPECT_TRUE(tty.node.characterDevice);
    EXPECT_EQ(tty.node.device, s.ttyNumber);
    EXPECT_EQ(HandsetDetection::probeCandidates(findings), std::vector<fs::path>{s.node});
}

TEST(HandsetDetection, FindsTtysInEitherDriversLayoutAndInterfacesInNumberOrder) {
    FakeSystem system;
    auto device = system.addUsbDevice("3-2", "0482", "0203");
    // Created out of order, numbered past 9 (sysfs writes the number in hexadecimal).
    auto twelve = system.addInterface(device, 12, "ff/00/00", "");
    // Interface 12 was added first, so finding 2 before it shows that the result is sorted by
    // number and not by order of creation.
    auto two = system.addInterface(device, 2, "ff/ff/ff", "option");
    // The last argument asks for the other arrangement of the tty's directory than the one
    // HandsetSystem uses, as USB serial drivers differ in where they put it.
    system.addTty(two, "ttyUSB0", makedev(188, 0), true);
    system.addTty(twelve, "ttyUSB1", makedev(188, 1), true);
    Findings findings = HandsetDetection(system.root()).find();
    ASSERT_EQ(findings.devices.size(), 1u);
    const auto& interfaces = findings.devices[0].interfaces;
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0].number, 2);
    EXPECT_EQ(interfaces[1].number, 12);
    // An interface without a driver is reported with an empty name instead of being left out, and
    // its tty is still looked for.
    EXPECT_EQ(interfaces[1].driver, "");
    ASSERT_EQ(interfaces[0].ttys.size(), 1u);
    EXPECT_EQ(interfaces[0].ttys[0].name, "ttyUSB0");
    EXPECT_EQ(interfaces[0].ttys[0].device, makedev(188, 0));
    // No node in dev/: reported, and not probed.
    EXPECT_EQ(interfaces[0].ttys[0].node.error, ENOENT);
    EXPECT_TRUE(HandsetDetection::probeCandidates(findings).empty());
}

TEST(HandsetDetection, NoHandsetAndNoSysfsAreToldApart) {
    FakeSystem system;
    system.addUsbDevice("1-4", "046d", "c077");
    Findings none = HandsetDetection(system.root()).find();
    // An empty sysfsProblem with a device seen means that the search worked and there is no
    // handset. The empty folder below gives the same found() but names the directory that is
    // missing.
    EXPECT_FALSE(none.found());
    EXPECT_TRUE(none.sysfsProblem.empty());
    EXPECT_EQ(none.usbDevicesSeen, 1u);

    TempDir empty;
    Findings noSysfs = HandsetDetection(empty.path()).find();
    EXPECT_FALSE(noSysfs.found());
    EXPECT_NE(noSysfs.sysfsProblem.find("sys/bus/usb/devices"), std::string::npos);
}

TEST(HandsetDetection, ThePublishedLinkIsMatchedToTheTtyItLeadsTo) {
    struct Case {
        const char* name;
        std::function<void(HandsetSystem&)> setUp;
        // "exists" is about the link itself, "resolves" about something being at its end, and
        // "toTty" about that being the handset's device. A dangling link has the first without the
        // others.
        bool exists, resolves, toTty;
    } cases[] = {
        {"missing", [](HandsetSystem&) {}, false, false, false},
        {"to the tty, relative as udev writes it",
         [](HandsetSystem& s) { s.system.publishLink("ttyACM0"); }, true, true, true},
        {"to the same device under another name",
         [](HandsetSystem& s) { s.system.publishLink(s.pty.slavePath()); }, true, true, true},
        {"to another device",
         [](HandsetSystem& s) { s.system.publishLink("/dev/null"); }, true, true, false},
        {"dangling", [](HandsetSystem& s) { s.system.publishLink("ttyACM7"); }, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new system for each case, so that no link is left from the one before.
        HandsetSystem s;
        c.setUp(s);
        Findings findings = s.find();
        EXPECT_EQ(findings.link.path, s.system.publishedLink());
        EXPECT_EQ(findings.link.exists, c.exists);
        EXPECT_EQ(findings.link.resolves, c.resolves);
        // The match goes by device number: a link straight to the pseudo-terminal counts although
        // its path differs from that of the node.
        EXPECT_EQ(findings.link.tty.has_value(), c.toTty);
        // The tty's own flag and the link's finding have to agree, since the report reads from
        // both sides.
        EXPECT_EQ(onlyTty(findings).published, c.toTty);
        // A link that leads to some other device is asked as well.
        EXPECT_EQ(HandsetDetection::probeCandidates(findings).size(),
                  c.resolves && !c.toTty ? 2u : 1u);
    }
}

TEST(HandsetDetection, AnotherDevicesNodeUnderTheTtysNameIsNoticed) {
    FakeSystem system;
    auto device = system.addUsbDevice("1-1", "0482", "0203");
    system.addTty(system.addInterface(device, 0, "02/02/01", "cdc_acm"), "ttyACM0", makedev(166, 0));
    // The node exists and is a character device, so only the comparison of numbers, 1:3 against
    // 166:0, can reveal that it is not this tty.
    system.addNode("ttyACM0", "/dev/null");
    Findings findings = HandsetDetection(system.root()).find();
    const TtyFinding& tty = onlyTty(findings);
    EXPECT_TRUE(tty.node.characterDevice);
    EXPECT_NE(tty.node.device, makedev(166, 0));
    std::string report = renderReport(reportLines(findings));
    EXPECT_NE(report.find("is device 1:3, not 166:0"), std::string::npos) << report;
}

TEST(HandsetDetection, ProcessesHoldingTheTtyAndModemManagerAreFound) {
    HandsetSystem s;
    s.system.addProcess(4242, "ModemManager", {s.node, "/dev/null"});
    // Another name for the same device is the same device.
    s.system.addProcess(5151, "minicom", {s.pty.slavePath(), s.pty.slavePath()});
    // A process that holds some other device is not a holder of this one.
    s.system.addProcess(6161, "bash", {"/dev/null"});
    // The detection's own process is never one that holds the line.
    s.system.addProcess(::getpid(), "airh", {s.node});
    Findings findings = s.find();
    EXPECT_EQ(findings.modemManager, std::vector<pid_t>{4242});
    const TtyFinding& tty = onlyTty(findings);
    // Two holders from four processes. The second has the terminal open twice and is listed once.
    ASSERT_EQ(tty.holders.size(), 2u);
    EXPECT_EQ(tty.holders[0].pid, 4242);
    EXPECT_EQ(tty.holders[0].command, "ModemManager");
    EXPECT_EQ(tty.holders[1].pid, 5151);
    EXPECT_EQ(tty.holders[1].command, "minicom");
}

TEST(HandsetDetection, UdevsRecordTellsWhetherTheRuleReachedTheTty) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Separates a tty without a record from one whose record says nothing useful: the first is
        // "not found", the second is found but does not make ModemManager leave the tty alone.
        bool write;
        bool found, ignores;
    } cases[] = {
        {"no record", {}, false, false, false},
        {"the rule applied", {"S:cu.ah-k3001v.data", "E:ID_MM_DEVICE_IGNORE=1", "G:uaccess"}, true,
         true, true},
        {"another rule's record", {"S:serial/by-id/usb-x", "E:ID_MM_CANDIDATE=1"}, true, true, false},
        {"the flag set to something else", {"E:ID_MM_DEVICE_IGNORE=0"}, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandsetSystem s;
        if (c.write) s.system.addUdevRecord(s.ttyNumber, c.lines);
        // Copied rather than bound to a reference, because the findings it comes from are gone at
        // the end of the statement.
        const UdevRecord udev = onlyTty(s.find()).udev;
        EXPECT_EQ(udev.found, c.found);
        EXPECT_EQ(udev.modemManagerIgnores, c.ignores);
    }
}

// udev's records as given, noting the numbers asked for.
struct GivenUdevRecords : UdevRecords {
    UdevRecord recordOf(dev_t device) const override {
        // The function is const for its callers, so the list of what was asked is mutable. A
        // number without an entry gets a default record.
        asked.push_back(device);
        auto record = records.find(device);
        return record == records.end() ? UdevRecord{} : record->second;
    }
    std::map<dev_t, UdevRecord> records;
    mutable std::vector<dev_t> asked;
};

TEST(HandsetDetection, UdevIsAskedOnlyAboutTheHandsetsTtysByTheirNumbers) {
    HandsetSystem s;
    // The fake tree's own record says otherwise: the records given are the ones read.
    s.system.addUdevRecord(s.ttyNumber, {"E:ID_MM_CANDIDATE=1"});
    // Shared with the detection, so the test can still read what was asked after the temporary
    // detection is gone.
    auto records = std::make_shared<GivenUdevRecords>();
    records->records[s.ttyNumber] = {true, true};
    const Findings findings = HandsetDetection(s.system.root(), {}, records).find();
    // One entry means that the tty was asked about once and that the neighbouring device's ttyACM1
    // was not asked about at all.
    EXPECT_EQ(records->asked, std::vector<dev_t>{s.ttyNumber});
    EXPECT_TRUE(onlyTty(findings).udev.found);
    EXPECT_TRUE(onlyTty(findings).udev.modemManagerIgnores);
}

TEST(UdevRecords, TheSystemsAreReadThroughLibudevAndAFakeSystemsFromItsTree) {
    // The object returned lasts until the end of the statement, long enough to look at its type.
    EXPECT_NE(dynamic_cast<LibudevRecords*>(UdevRecords::forRoot("/").get()), nullptr);
    TempDir elsewhere;
    EXPECT_NE(dynamic_cast<UdevTreeRecords*>(UdevRecords::forRoot(elsewhere.path()).get()), nullptr);

    const LibudevRecords system;
    // A number no device in sysfs has.
    EXPECT_FALSE(system.recordOf(makedev(4095, 255)).found);
    // /dev/null is recorded exactly when udev runs here and has handled it.
    EXPECT_EQ(system.recordOf(makedev(1, 3)).found, fs::exists("/run/udev/data/c1:3"));
}

// -------------------------------------------------------------------------------------------
// Who may open a node

TEST(DeviceAccess, TheKernelsDecisionForReadingAndWriting) {
    using Tag = AclEntry::Tag;
    const uid_t owner = 7, alice = 1000, bob = 1001;
    const gid_t dialout = 20, plugdev = 46, users = 100;
    // Grants both reading and writing. The id matters for named users and groups only; the other
    // tags leave it at 0.
    auto rw = [](Tag tag, unsigned id = 0) { return AclEntry{tag, id, true, true}; };
    auto none = [](Tag tag, unsigned id = 0) { return AclEntry{tag, id, false, false}; };
    // Reading alone is not enough for a yes, since the verdict is about opening the node for both.
    auto readOnly = [](Tag tag, unsigned id = 0) { return AclEntry{tag, id, true, false}; };
    struct Case {
        const char* name;
        std::vector<AclEntry> acl;
        uid_t user;
        std::vector<gid_t> groups;
        bool may;
        // The class that decided, which has to be right even for a refusal, because the report
        // tells the reader why the node is closed to them.
        AccessClass through;
        // Set only when a group entry decided.
        std::optional<unsigned> group;
    } cases[] = {
        {"root, whatever the mode", aclOfMode(0000), 0, {0}, true, AccessClass::Root, {}},
        {"a member of the group", aclOfMode(0660), alice, {users, dialout}, true,
         AccessClass::Group, dialout},
        {"not in the group", aclOfMode(0660), alice, {users}, false, AccessClass::Other, {}},
        {"in a group that may only read", aclOfMode(0640), alice, {dialout}, false,
         AccessClass::Group, dialout},
        {"others may", aclOfMode(0666), alice, {users}, true, AccessClass::Other, {}},
        // uaccess: a named entry for the user at the seat.
        {"a named user", {rw(Tag::UserObject), rw(Tag::User, alice), rw(Tag::GroupObject),
                          rw(Tag::Mask), none(Tag::Other)},
         alice, {users}, true, AccessClass::NamedUser, {}},
        {"a named user limited by the mask",
         {rw(Tag::UserObject), rw(Tag::User, alice), rw(Tag::GroupObject), readOnly(Tag::Mask),
          none(Tag::Other)},
         alice, {dialout}, false, AccessClass::NamedUser, {}},
        // A named user entry decides alone: the group's grant does not add to it.
        {"a named user refused though the group may",
         {rw(Tag::UserObject), none(Tag::User, alice), rw(Tag::GroupObject), rw(Tag::Mask),
          none(Tag::Other)},
         alice, {dialout}, false, AccessClass::NamedUser, {}},
        {"another named user falls to the groups",
         {rw(Tag::UserObject), rw(Tag::User, bob), rw(Tag::GroupObject), rw(Tag::Mask),
          none(Tag::Other)},
         alice, {dialout}, true, AccessClass::Group, dialout},
        // Any one matching group entry that grants is enough; the first refusing one is named.
        {"a named group grants where the owning group refuses",
         {rw(Tag::UserObject), none(Tag::GroupObject), rw(Tag::Group, plugdev), rw(Tag::Mask),
          none(Tag::Other)},
         alice, {dialout, plugdev}, true, AccessClass::Group, plugdev},
        {"matching groups that refuse do not fall to others",
         {rw(Tag::UserObject), readOnly(Tag::GroupObject), rw(Tag::Mask), rw(Tag::Other)}, alice,
         {dialout}, false, AccessClass::Group, dialout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The kernel's order is root, owner, named user, groups, others, and the first class that
        // matches decides. A named entry of rw under a mask of r leaves r, so that user is refused
        // even though the group would be allowed.
        AccessVerdict verdict = decideAccess(owner, dialout, c.acl, c.user, c.groups);
        EXPECT_EQ(verdict.mayReadWrite, c.may);
        EXPECT_EQ(verdict.through, c.through);
        EXPECT_EQ(verdict.group, c.group);
    }
}

// Mode 0466 lets the owner read only, while group and others may do both. User 1000 is the owner
// and a member of group 20, and is still refused.
TEST(DeviceAccess, TheOwnerIsDecidedByTheOwnersBitsAlone) {
    // Even when the group or everybody may.
    EXPECT_FALSE(decideAccess(1000, 20, aclOfMode(0466), 1000, {20}).mayReadWrite);
    EXPECT_TRUE(decideAccess(1000, 20, aclOfMode(0600), 1000, {20}).mayReadWrite);
    EXPECT_EQ(decideAccess(1000, 20, aclOfMode(0600), 1000, {20}).through, AccessClass::Owner);
}

TEST(DeviceAccess, ANodesAccessControlListIsReadAndShown) {
    TempDir folder;
    fs::path node = folder.path() / "ttyACM0";
    // An ordinary file will do, as access control lists work the same on it. This is why
    // characterDevice is expected to be false below.
    std::ofstream(node).put('x');
    ::chmod(node.c_str(), 0660);
    // Allocated by libacl, so it is freed on both paths below. Numeric ids are used because their
    // names differ between systems.
    acl_t acl = acl_from_text("u::rw-,u:65534:rw-,g::rw-,g:65534:r--,m::rw-,o::---");
    ASSERT_NE(acl, nullptr);
    if (acl_set_file(node.c_str(), ACL_TYPE_ACCESS, acl) != 0) {
        // GTEST_SKIP returns from the test, so the list has to be freed before it.
        acl_free(acl);
        GTEST_SKIP() << "the temporary folder's file system keeps no access control lists";
    }
    acl_free(acl);

    NodeAccess access = readNodeAccess(node);
    EXPECT_TRUE(access.extendedAcl);
    EXPECT_FALSE(access.characterDevice);
    // With an access control list present, the group part of the mode shows the mask, here rw, and
    // not the owning group's entry.
    EXPECT_EQ(modeText(access.mode), "-rw-rw----");
    // Looked up at run time in the same way as the text under test, since 65534 has different
    // names on different systems.
    const std::string nobody = userName(65534), nogroup = groupName(65534);
    // The text leaves out the owner, owning group and others, which the mode line already covers,
    // and keeps the named entries and the mask.
    EXPECT_EQ(aclText(access.acl), "user:" + nobody + ":rw-, group:" + nogroup + ":r--, mask::rw-");
    // The list read decides for a user it names.
    AccessVerdict verdict = decideAccess(access.owner == 65534 ? 0 : access.owner, access.group,
                                         access.acl, 65534, {65534});
    // The named entry and the mask both give rw. If 65534 owned the file, the owner's class would
    // decide first, so the call above puts root in as the owner in that case.
    EXPECT_TRUE(verdict.mayReadWrite);
    EXPECT_EQ(verdict.through, AccessClass::NamedUser);

    // A node whose mode alone decides has no list to show.
    fs::path plain = folder.path() / "ttyACM1";
    std::ofstream(plain).put('x');
    EXPECT_FALSE(readNodeAccess(plain).extendedAcl);
}

// -------------------------------------------------------------------------------------------
// The report

TEST(HandsetReport, FillsInArgumentsInTheTranslationsOrder) {
    // Text that was filled in is not searched again, so an argument "%2" stays as it is. A number
    // without an argument becomes nothing, "%%" becomes one percent sign, and a lone one at the
    // end is kept.
    struct Case {
        const char* text;
        std::vector<std::string> arguments;
        const char* filled;
    } cases[] = {
        {"%1 leads to %2.", {"a", "b"}, "a leads to b."},
        {"%2 \xe3\x81\xab %1", {"a", "b"}, "b \xe3\x81\xab a"},
        {"100%% %1", {"sure"}, "100% sure"},
        {"%1 and %3", {"a"}, "a and "},
        {"a %1 argument that holds %2", {"%2", "x"}, "a %2 argument that holds x"},
        {"ends in %", {}, "ends in %"},
    };
    for (const auto& c : cases) EXPECT_EQ(fillIn(c.text, c.arguments), c.filled) << c.text;
}

TEST(HandsetReport, TellsAPersonWhatWasFound) {
    HandsetSystem s;
    s.system.publishLink("ttyACM0");
    // Holds the node open, so that the report has both a line for the holder and the one about
    // ModemManager running.
    s.system.addProcess(4242, "ModemManager", {s.node});
    Findings findings = s.find();
    // Made up rather than measured, so the report can be checked without a handset answering. The
    // second path is not in the fake tree; the report lists the probes it is given.
    std::vector<ProbeResult> probes = {
        {s.node, ProbeResult::Outcome::TopScreen, ""},
        {"/dev/ttyS0", ProbeResult::Outcome::Failed, "Couldn't read the serial port."},
    };
    const std::string root = s.system.root().string();
    const std::string node = s.node.string();
    // A reference into the findings. The expected mode, owner and group are taken from it because
    // they depend on the machine.
    const NodeAccess& access = onlyTty(findings).node;
    // Whoever runs the test: as root the node is open to it, else as the pseudo-terminal's owner.
    const std::string mayOpen = ::geteuid() == 0 ? "you may open it (as root)" : "you may open it (as its owner)";
    const std::string number = std::to_string(major(s.ttyNumber)) + ":" + std::to_string(minor(s.ttyNumber));
    // Compares the report as a whole, so the order of lines and their indentation are fixed too.
    // No udev record was added, which is why the text says that the rule has not run.
    EXPECT_EQ(renderReport(reportLines(findings, &probes)),
              "USB device 0482:0203 at 1-1 (bus 1, device 5)\n"
              "  interface 0 (class 02/02/01, driver cdc_acm)\n"
              "    ttyACM0 (device " + number + "): " + root + "/dev/cu.ah-k3001v.data leads here\n"
              "      " + modeText(access.mode) + ", owner " + userName(access.owner) + ", group " +
                  groupName(access.group) + "\n"
              "      " + mayOpen + "\n"
              "      open in ModemManager (process 4242)\n"
              "      udev has no record of it: the udev rule has not run for it\n"
              "      ModemManager runs and may open it and send it modem commands\n"
              "  interface 1 (class 0a/00/00, driver cdc_acm)\n"
              "    no tty\n" +
              root + "/dev/cu.ah-k3001v.data leads to ttyACM0, the handset's ttyACM0.\n"
              "ModemManager is running (process 4242).\n"
              "Asking each tty for the handset's top screen:\n"
              "  " + node + ": the handset answered, at its top screen\n"
              "  /dev/ttyS0: no answer from a handset (Couldn't read the serial port.)\n");
}

TEST(HandsetReport, EveryTextGoesThroughTheTranslationAndEveryTextIsListed) {
    HandsetSystem s;
    // Gives the tty the record that the rule leaves, so the report takes the branch the previous
    // test does not reach.
    s.system.addUdevRecord(s.ttyNumber, {"E:ID_MM_DEVICE_IGNORE=1"});
    std::vector<ProbeResult> probes = {{s.node, ProbeResult::Outcome::Failed, "Couldn't read the serial port."}};
    std::vector<ReportLine> lines = reportLines(s.find(), &probes);
    std::vector<std::pair<std::string, TextKind>> asked;
    // Stands in for a translation: it notes each text with its kind and puts it in angle brackets,
    // so a text that reached the report untranslated would lack them.
    std::string report = renderReport(lines, [&](const std::string& english, TextKind kind) {
        asked.emplace_back(english, kind);
        return "<" + english + ">";
    });
    for (const ReportLine& line : lines) {
        const auto& texts = reportTexts();
        // Compared as strings, since equal literals need not share an address.
        EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                               [&](const char* t) { return std::string(t) == line.text; }),
                  texts.end())
            << line.text << " is missing from the list of texts to translate";
    }
    // The library's message inside the probe's line is translated as well, as the library's; every
    // other text is one of the report's.
    for (const auto& [english, kind] : asked)
        EXPECT_EQ(kind, english == "Couldn't read the serial port." ? TextKind::LibraryMessage
                                                                     : TextKind::Report)
            << english;
    // One request for each line, plus one for the library's message inside the failed probe's
    // line.
    EXPECT_EQ(asked.size(), lines.size() + 1);
    // The brackets inside the parentheses show that the message was translated first and then put
    // into its line as an argument.
    EXPECT_NE(report.find("(<Couldn't read the serial port.>)"), std::string::npos) << report;
    EXPECT_NE(report.find("<udev applied the rule: ModemManager is told to leave it alone>"),
              std::string::npos) << report;
}

// -------------------------------------------------------------------------------------------
// Probes

TEST(HandsetDetection, AProbeTellsTheHandsetFromOtherLines) {
    // Lives to the end of the test and so covers all four probes.
    NoSleep noSleep;
    // The emulated handset answers at its top screen, and takes the logout that follows.
    EmulatorFixture handset;
    ProbeResult atTop = HandsetDetection::probe(handset.devicePath(), std::chrono::seconds(10));
    EXPECT_EQ(atTop.outcome, ProbeResult::Outcome::TopScreen) << atTop.failure;
    EXPECT_TRUE(atTop.answered());

    // A handset elsewhere than its top screen answers, but not "OK"; no logout follows.
    PtyPair busy;
    // The probe waits for its answer on the test's own thread, so the other end of the line has to
    // be played by a second one.
    std::thread busyHandset([&] {
        auto request = busy.receive(13);
        busy.send(handsetFrame(0x00, 0x0101, "NG"));
    });
    ProbeResult elsewhere = HandsetDetection::probe(busy.slavePath(), std::chrono::seconds(10));
    // Joined before the terminal is used again, so the two threads do not read from it at once.
    busyHandset.join();
    EXPECT_EQ(elsewhere.outcome, ProbeResult::Outcome::OtherScreen);
    EXPECT_TRUE(elsewhere.answered());
    // Nothing came after the 13 bytes of the request, so no logout was sent to a handset that is
    // away from its top screen.
    EXPECT_TRUE(busy.drain().empty());

    // A line that echoes what it gets (a modem's habit) and then says nothing is no handset.
    PtyPair modem;
    std::thread echo([&] { modem.send(modem.receive(13)); });
    // The silence has to be waited out in full, so the limit is short here. It is ten seconds
    // where an answer is expected and the wait ends with it.
    ProbeResult silent = HandsetDetection::probe(modem.slavePath(), std::chrono::milliseconds(200));
    echo.join();
    EXPECT_EQ(silent.outcome, ProbeResult::Outcome::Failed);
    // The echoed request was not taken for an answer: the probe fails just as on a line that stays
    // silent.
    EXPECT_EQ(silent.failure, "Couldn't read the serial port.");
    EXPECT_FALSE(silent.answered());

    // This path can be opened but has no terminal settings, so the probe fails before it asks
    // anything.
    ProbeResult notATerminal = HandsetDetection::probe("/dev/null", std::chrono::seconds(1));
    EXPECT_EQ(notATerminal.failure, "Couldn't set the serial port options.");
}

}  // namespace
