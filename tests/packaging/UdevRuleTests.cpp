// The handset's udev rule run on fake udev events: which tty gets the link, the seat's access and
// the user units, and which events get nothing. udev itself needs a real device in sysfs, so the
// rule is read by a small evaluator of the rule syntax it uses (matches, assignments, GOTO and
// LABEL, IMPORT{builtin}="usb_id" taken from the event), and the units it names are checked
// against the unit files this project installs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One udev event as the rule sees it: the device, its parents' subsystems and attributes, and
// what the usb_id builtin would import.
struct FakeEvent {
    // The defaults together form the event of the handset's first tty, so a test changes only the
    // field it is about and every other match still holds.
    std::string action = "add";
    std::string subsystem = "tty";
    std::string kernel = "ttyACM0";
    std::vector<std::string> parentSubsystems = {"usb", "usb"};
    std::map<std::string, std::string> parentAttributes = {{"idVendor", "0482"}, {"idProduct", "0203"}};
    // Stays out of the environment until a rule runs IMPORT{builtin}="usb_id"; an ENV match before
    // that import sees none of these names.
    std::map<std::string, std::string> usbId = {{"ID_USB_INTERFACE_NUM", "00"}};
};

// What the rules leave behind. env is also an input, since ENV matches of later rules read it.
// symlinks is a list, unlike tags, so a link added twice shows up as two entries.
struct Outcome {
    std::map<std::string, std::string> env;
    std::set<std::string> tags;
    std::vector<std::string> symlinks;
};

// One match or assignment: ATTRS{idVendor}=="0482" gives key ATTRS, attribute idVendor, op == and
// value 0482. attribute stays empty for a key without braces.
struct Term {
    std::string key, attribute, op, value;
};

// "a|b" alternatives, each a shell glob, as udev matches values.
bool matches(const std::string& pattern, const std::string& value) {
    // "add|change" is tried as "add", then as "change", and the first glob that fits decides.
    std::stringstream alternatives(pattern);
    std::string alternative;
    while (std::getline(alternatives, alternative, '|'))
        if (::fnmatch(alternative.c_str(), value.c_str(), 0) == 0) return true;
    return false;
}

// One line's terms: KEY or KEY{attribute}, an operator, a quoted value, separated by commas.
std::vector<Term> termsOf(const std::string& line) {
    // All or nothing: a syntax error anywhere drops the terms already read and returns an empty
    // list, which readRules reports as an unreadable line.
    std::vector<Term> terms;
    std::size_t at = 0;
    auto skip = [&](const char* characters) {
        while (at < line.size() && std::strchr(characters, line[at])) ++at;
    };
    while (true) {
        skip(" \t,");
        // The only successful way out. Commas are skipped like blanks, so one at the end of the
        // line does no harm.
        if (at >= line.size()) return terms;
        Term term;
        while (at < line.size() && (std::isupper(static_cast<unsigned char>(line[at])) || line[at] == '_'))
            term.key += line[at++];
        if (at < line.size() && line[at] == '{') {
            std::size_t end = line.find('}', at);
            if (end == std::string::npos) return {};
            term.attribute = line.substr(at + 1, end - at - 1);
            at = end + 1;
        }
        skip(" \t");
        while (at < line.size() && std::strchr("=!+-:", line[at])) term.op += line[at++];
        skip(" \t");
        // Each term needs a key, an operator and an opening quote. A line continued with a
        // backslash ends up here too, as the backslash gives an empty key.
        if (term.key.empty() || term.op.empty() || at >= line.size() || line[at] != '"') return {};
        // The value runs to the very next quote; escapes are not interpreted.
        std::size_t end = line.find('"', at + 1);
        if (end == std::string::npos) return {};
        term.value = line.substr(at + 1, end - at - 1);
        at = end + 1;
        terms.push_back(term);
    }
}

// One line is one rule, in file order, which run depends on for GOTO and for the environment.
std::vector<std::vector<Term>> readRules(const fs::path& path) {
    std::ifstream file(path);
    std::vector<std::vector<Term>> rules;
    std::string line;
    while (std::getline(file, line)) {
        // Only a # in the first column marks a comment; an indented one goes to termsOf and is
        // reported.
        if (line.empty() || line[0] == '#') continue;
        std::vector<Term> rule = termsOf(line);
        // EXPECT, as ASSERT cannot be used in a function that returns a value; reading goes on, so
        // every unreadable line is reported.
        EXPECT_FALSE(rule.empty()) << "a line the evaluator cannot read: " << line;
        if (!rule.empty()) rules.push_back(rule);
    }
    return rules;
}

std::string substituted(std::string value, const FakeEvent& event) {
    for (std::size_t at; (at = value.find("%k")) != std::string::npos;) value.replace(at, 2, event.kernel);
    return value;
}

// Takes two passes over each rule: all matches first, then the assignments, so a rule applies in
// full or not at all, and its own assignments cannot influence its matches.
Outcome run(const std::vector<std::vector<Term>>& rules, const FakeEvent& event) {
    Outcome outcome;
    std::string seeking;  // the label a GOTO jumps to
    for (const std::vector<Term>& rule : rules) {
        // Jumps go forward only. The LABEL must be its rule's first term, and that rule is itself
        // skipped: evaluation resumes with the next one. A label that never comes skips all the
        // rest.
        if (!seeking.empty()) {
            if (rule.front().key == "LABEL" && rule.front().value == seeking) seeking.clear();
            continue;
        }
        // A rule without any match terms therefore always applies.
        bool matched = true;
        for (const Term& term : rule) {
            if (term.op != "==" && term.op != "!=") continue;
            bool equal = false;
            if (term.key == "ACTION") equal = matches(term.value, event.action);
            else if (term.key == "SUBSYSTEM") equal = matches(term.value, event.subsystem);
            else if (term.key == "KERNEL") equal = matches(term.value, event.kernel);
            else if (term.key == "SUBSYSTEMS") {
                for (const std::string& parent : event.parentSubsystems) equal = equal || matches(term.value, parent);
            } else if (term.key == "ATTRS") {
                auto found = event.parentAttributes.find(term.attribute);
                // An attribute the parents lack equals nothing, so == fails on it and != holds.
                equal = found != event.parentAttributes.end() && matches(term.value, found->second);
            } else if (term.key == "ENV") {
                auto found = outcome.env.find(term.attribute);
                // An unset variable is compared as empty text: "*" fits it, "?*" does not.
                equal = matches(term.value, found == outcome.env.end() ? "" : found->second);
            } else {
                ADD_FAILURE() << "a match the evaluator does not know: " << term.key;
            }
            // The term holds when the comparison agrees with its operator: a value that fits
            // passes == and fails !=.
            matched = matched && (term.op == "==") == equal;
        }
        if (!matched) continue;
        // GOTO takes effect from the next rule; the remaining terms of this one still run. An
        // assignment not handled here fails the test, so a new key in the rule must be taught to
        // the evaluator first.
        for (const Term& term : rule) {
            std::string value = substituted(term.value, event);
            if (term.key == "GOTO") seeking = value;
            else if (term.key == "IMPORT" && term.attribute == "builtin" && value == "usb_id")
                for (const auto& [name, imported] : event.usbId) outcome.env[name] = imported;
            else if (term.key == "TAG" && term.op == "+=") outcome.tags.insert(value);
            else if (term.key == "SYMLINK" && term.op == "+=") outcome.symlinks.push_back(value);
            else if (term.key == "ENV" && term.op == "=") outcome.env[term.attribute] = value;
            else if (term.key == "ENV" && term.op == "+=") {
                // Values are joined with one space, "a" then "b" giving "a b"; words splits them
                // again.
                std::string& joined = outcome.env[term.attribute];
                joined += (joined.empty() ? "" : " ") + value;
            } else if (term.op != "==" && term.op != "!=" && term.key != "LABEL")
                ADD_FAILURE() << "an assignment the evaluator does not know: " << term.key << term.op;
        }
    }
    return outcome;
}

std::vector<std::string> words(const std::string& text) {
    std::stringstream stream(text);
    std::vector<std::string> result;
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

const fs::path kRule = fs::path(AIRH_PACKAGING_DIR) / "60-ah-k3001v.rules";

TEST(UdevRule, TheHandsetsFirstTtyGetsTheLinkTheSeatAndTheUserUnits) {
    // Both actions must give the same full outcome.
    for (std::string action : {"add", "change"}) {
        FakeEvent event;
        event.action = action;
        Outcome outcome = run(readRules(kRule), event);
        // Compares the whole list, so an additional link fails as well.
        EXPECT_EQ(outcome.symlinks, std::vector<std::string>{"cu.ah-k3001v.data"}) << action;
        EXPECT_TRUE(outcome.tags.count("uaccess")) << action;
        EXPECT_TRUE(outcome.tags.count("systemd")) << action;
        EXPECT_EQ(outcome.env["ID_MM_DEVICE_IGNORE"], "1") << action;
        // The order of the units counts here, not just their presence.
        EXPECT_EQ(words(outcome.env["SYSTEMD_USER_WANTS"]),
                  (std::vector<std::string>{"airh-automount@ttyACM0.service",
                                            "airh-connected@ttyACM0.service"}))
            << action;
    }
}

TEST(UdevRule, EventsThatGetNoLinkAndNoUnits) {
    struct Case {
        const char* what;
        FakeEvent event;
        bool seatAccess;  // every tty of the handset is opened to the seat
    };
    std::vector<Case> cases;
    {
        // The one case that keeps seat access: the device is still the handset's, but the link and
        // the units belong to interface 00.
        Case other{"another interface of the handset", {}, true};
        other.event.kernel = "ttyACM1";
        other.event.usbId["ID_USB_INTERFACE_NUM"] = "02";
        cases.push_back(other);
    }
    {
        Case removed{"the handset unplugged", {}, false};
        removed.event.action = "remove";
        cases.push_back(removed);
    }
    {
        Case vendor{"another vendor's device", {}, false};
        // The product id stays the handset's, so the vendor alone has to rule the event out.
        vendor.event.parentAttributes["idVendor"] = "1234";
        cases.push_back(vendor);
    }
    {
        Case product{"another product of the vendor", {}, false};
        product.event.parentAttributes["idProduct"] = "0204";
        cases.push_back(product);
    }
    {
        Case notTty{"the handset's USB interface itself", {}, false};
        notTty.event.subsystem = "usb";
        cases.push_back(notTty);
    }
    for (const Case& c : cases) {
        Outcome outcome = run(readRules(kRule), c.event);
        EXPECT_TRUE(outcome.symlinks.empty()) << c.what;
        // count, not [], as the variable must not be set at all, even to empty text.
        EXPECT_EQ(outcome.env.count("SYSTEMD_USER_WANTS"), 0u) << c.what;
        // Checked both ways: the tag must also be absent where no seat access is expected.
        EXPECT_EQ(outcome.tags.count("uaccess") == 1, c.seatAccess) << c.what;
    }
}

// Every unit the rule names is a template this project installs, for the same instance.
TEST(UdevRule, NamesTheUnitsThatAreInstalled) {
    Outcome outcome = run(readRules(kRule), FakeEvent{});
    std::vector<std::string> wanted = words(outcome.env["SYSTEMD_USER_WANTS"]);
    // Without this an empty list would pass, as the loop below would check nothing.
    ASSERT_FALSE(wanted.empty());
    for (const std::string& unit : wanted) {
        std::size_t at = unit.find('@');
        ASSERT_NE(at, std::string::npos) << unit;
        std::string templateName = unit.substr(0, at + 1) + unit.substr(unit.rfind('.'));
        EXPECT_TRUE(fs::exists(fs::path(AIRH_UNIT_DIR) / templateName))
            << templateName << " is not among the units built in " << AIRH_UNIT_DIR;
    }
}

}  // namespace
