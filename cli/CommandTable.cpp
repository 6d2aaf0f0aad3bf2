// airh's commands and options: a new command is one entry here and the function that runs it.
#include "CommandTable.h"

#include <cmath>

#include "AirHPhone.h"
#include "AutomountCommands.h"
#include "BackupCommands.h"
#include "BookmarkCommands.h"
#include "UserText.h"
#include "Invocation.h"
#include "DetectCommand.h"
#include "FileCommands.h"
#include "MountCommand.h"

namespace airh::cli {

namespace {

// The longest silence limit taken: an hour is more patience than any line needs.
constexpr int kMaxSilenceSeconds = 3600;

// Seconds, fractions allowed ("0.5"), above zero and at most an hour.
std::chrono::milliseconds silenceLimitFrom(const std::string& name, const std::string& text) {
    // How many characters std::stod consumed. It is compared with the whole length below, so
    // trailing text is refused: "5s" consumes 1 of 2 characters.
    std::size_t used = 0;
    double seconds = 0;
    try {
        seconds = std::stod(text, &used);
    } catch (const std::exception&) {
        // Text that is no number and a number too large for a double both end here. Zero marks
        // them as unreadable, so they get the same usage message as a value out of range.
        used = 0;
    }
    // Rounds to whole milliseconds: "0.5" becomes 500. The result means something only once the
    // checks below have passed, since a huge value or NaN does not fit the integer.
    auto limit = std::chrono::milliseconds(std::llround(seconds * 1000));
    // The upper bound is tested on the double, before rounding, and in negated form so that NaN,
    // for which every comparison is false, is refused too. The lower bound is tested on the
    // rounded limit: "0.0004" is above zero but rounds to 0 ms, and is refused like "0" or "-1".
    if (used == 0 || used != text.size() || !(seconds <= kMaxSilenceSeconds) || limit.count() <= 0)
        throw UsageError(
            translate("airh", "%1 needs a number of seconds above 0 and at most %2, not '%3'")
                .arg(name, kMaxSilenceSeconds, text));
    return limit;
}

// A value that may not be empty; wanted: what it names, for the message.
const std::string& nonEmpty(const std::string& given, const std::string& value,
                            const std::string& wanted) {
    // The parser passes an empty value through, from "--to=" as well as from an empty argument
    // after "--to", so it has to be stopped here.
    if (value.empty()) throw UsageError(translate("airh", "%1 needs %2").arg(given, wanted));
    // Returns the caller's own string by reference, not a copy; the setters below copy it into the
    // invocation at once.
    return value;
}

// How each option keeps what it was given.
using Given = const std::string&;
using Value = const std::string&;
// Only a flag: the parser still reads the remaining options, so an unknown one after --help is an
// error, but it then returns before it asks for a command or checks operands.
void setHelp(Invocation& invocation, Given, Value) { invocation.help = true; }
void setVersion(Invocation& invocation, Given, Value) { invocation.version = true; }
void setDevice(Invocation& invocation, Given given, Value value) {
    // Replaces the default path that the parser put in before it read any option. When the option
    // is repeated, the last value stands, as for the other options with a value.
    invocation.devicePath = nonEmpty(given, value, translate("airh", "a path"));
}
// Only records the wish; nothing is read from standard input while the command line is being
// parsed.
void setPasswordStdin(Invocation& invocation, Given, Value) { invocation.passwordFromStdin = true; }
void setSilenceLimit(Invocation& invocation, Given given, Value value) {
    // Stays unset when the option is missing, which CommandContext takes as leave to keep the
    // phone's own limit.
    invocation.silenceLimit = silenceLimitFrom(given, value);
}
void setJson(Invocation& invocation, Given, Value) { invocation.json = true; }
void setTo(Invocation& invocation, Given given, Value value) {
    invocation.destinationFolder = nonEmpty(given, value, translate("airh", "a folder"));
}
void setReplace(Invocation& invocation, Given, Value) { invocation.replace = true; }
void setNoConfirm(Invocation& invocation, Given, Value) { invocation.noConfirm = true; }
void setFormat(Invocation& invocation, Given, Value value) {
    // The result is stored before it is tested; an unknown name leaves the field empty, but the
    // exception below then ends the parse. An empty format in a finished invocation therefore
    // means that --format was not given.
    invocation.format = bookmarkFormatNamed(value);
    if (!invocation.format) {
        throw UsageError(
            translate("airh", "unknown format '%1' (use plist, json or html)").arg(value));
    }
}
void setOutput(Invocation& invocation, Given given, Value value) {
    // The name passed on is the one the user typed, so the message speaks of -o or --output
    // accordingly.
    invocation.outputPath = nonEmpty(given, value, translate("airh", "a file name"));
}
void setProbe(Invocation& invocation, Given, Value) { invocation.probe = true; }
void setReadOnly(Invocation& invocation, Given, Value) { invocation.readOnly = true; }
void setCheck(Invocation& invocation, Given, Value) { invocation.check = true; }
void setFull(Invocation& invocation, Given, Value) { invocation.full = true; }
void setBookmarks(Invocation& invocation, Given, Value) { invocation.bookmarks = true; }
void setDryRun(Invocation& invocation, Given, Value) { invocation.dryRun = true; }
void setDesktop(Invocation& invocation, Given, Value) { invocation.desktop = true; }
void setStop(Invocation& invocation, Given, Value) { invocation.stop = true; }

}  // namespace

// Built at the first call, in the language chosen by then: the help texts are the user's.
const CommandTable& commandTable() {
    // The fields are name, other name, value name, help text, whether the option is shown in every
    // usage line, and the setter. An empty value name makes the parser refuse a value. The empty
    // help text keeps --help and --version out of the Options list; helpText writes a usage line
    // of their own for them.
    static const CommandOption help{"--help", "-h", "", "", false, &setHelp};
    static const CommandOption version{"--version", "", "", "", false, &setVersion};
    // The true puts "[--device PATH]" after the program name in every usage line.
    static const CommandOption device{
        "--device", "", "PATH",
        translate("airh", "the handset's serial device (default: %1)").arg(kDefaultDevicePath),
        true, &setDevice};
    static const CommandOption passwordStdin{
        "--password-stdin", "", "",
        translate("airh",
                  "read the password from the first line of standard input;\n"
                  "otherwise it comes from the keyring, or is asked for on\n"
                  "the terminal"),
        true, &setPasswordStdin};
    // General, so it is accepted with every command, but the false keeps it out of the usage
    // lines; only the Options list shows it. The default is converted to whole seconds for the
    // text, dropping any fraction.
    static const CommandOption silenceLimit{
        "--silence-limit", "", "SEC",
        translate("airh",
                  "give up when the handset sends nothing, or takes nothing,\n"
                  "for SEC seconds (default %1); a slow line is never cut")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(kDefaultSilenceLimit).count()),
        false, &setSilenceLimit};

    // From here on the options belong to single commands. Their help text is empty because
    // helpText lists only the general options; what they do is told in the help of the commands
    // that take them.
    static const CommandOption json{"--json", "", "", "", false, &setJson};
    static const CommandOption to{"--to", "", "DIR", "", false, &setTo};
    // Shared by put and restore. The parser looks an option up by name, takes the first match in
    // the table, and then searches the command's list for that same pointer. A second object with
    // the same name would be refused for the later command, so commands share one object.
    static const CommandOption replace{"--replace", "", "", "", false, &setReplace};
    static const CommandOption noConfirm{"--no-confirm", "", "", "", false, &setNoConfirm};
    // The value name is only shown, as "[--format plist|json|html]"; the setter is what checks the
    // choice.
    static const CommandOption format{"--format", "", "plist|json|html", "", false, &setFormat};
    // The short name comes first, so usage lines show "[-o FILE]". "--output=FILE" works as well,
    // but "-o=FILE" does not, because the parser splits at "=" only after "--".
    static const CommandOption output{"-o", "--output", "FILE", "", false, &setOutput};
    static const CommandOption probe{"--probe", "", "", "", false, &setProbe};
    static const CommandOption readOnly{"--read-only", "", "", "", false, &setReadOnly};
    static const CommandOption check{"--check", "", "", "", false, &setCheck};
    static const CommandOption full{"--full", "", "", "", false, &setFull};
    static const CommandOption bookmarks{"--bookmarks", "", "", "", false, &setBookmarks};
    static const CommandOption dryRun{"--dry-run", "", "", "", false, &setDryRun};
    static const CommandOption desktop{"--desktop", "", "", "", false, &setDesktop};
    static const CommandOption stop{"--stop", "", "", "", false, &setStop};

    // Declared after the options because it holds their addresses. The operands text is more than
    // help: the parser derives the counts from it, so "NAME..." takes one or more, "[MOUNTPOINT]"
    // none or one, and "DIR [NAME...]" one or more. The text after it completes "needs ..." when
    // the count is wrong, and may be empty where no operands are taken. In a two-word name the
    // first word selects the group, so "bookmarks" alone is answered with the choices. Usage and
    // help follow the order of the entries.
    static const CommandTable table{
        {&device, &passwordStdin, &silenceLimit, &help, &version},
        {
            {"list", "", "", {&json},
             translate("airh", "the files in the handset: name, type, size, date"),
             &listFiles},
            {"get", "NAME...", translate("airh", "the name of at least one file"), {&to},
             translate("airh",
                       "copy files out of the handset (names as list shows them)\n"
                       "into DIR (default: the current folder); a name already\n"
                       "taken there gets a number (photo-1.jpg)"),
             &getFiles},
            {"put", "FILE...", translate("airh", "at least one file"), {&replace, &noConfirm},
             translate("airh",
                       "copy files into the handset; a name the handset already\n"
                       "has is refused unless --replace is given. The handset\n"
                       "acknowledges nothing, so its list is read afterwards to\n"
                       "confirm each file arrived whole (--no-confirm: not read)"),
             &putFiles},
            {"bookmarks export", "", "", {&format, &output},
             translate("airh",
                       "the handset's browser bookmarks to FILE or standard output\n"
                       "(format: from --format, else FILE's extension, else plist)"),
             &exportBookmarks},
            {"bookmarks import", "FILE", translate("airh", "one file"), {},
             translate("airh",
                       "write the bookmarks of FILE into the handset (.plist, .json,\n"
                       ".html or .htm; at most 100, folders 0 to 19)"),
             &importBookmarks},
            {"detect", "", "", {&probe},
             translate("airh",
             "look for the handset (USB 0482:0203): its ttys and their\n"
             "interfaces, where PATH leads, who may open the ttys and\n"
             "who holds them, ModemManager; --probe also asks each tty\n"
             "for the handset's top screen. Exit status 0 when a\n"
             "handset was found (with --probe: answered)"),
             &detectHandset},
            {"mount", "[MOUNTPOINT]", translate("airh", "one folder to mount on"),
             {&readOnly, &noConfirm, &desktop, &stop},
             translate("airh",
             "show the handset's files as the folder MOUNTPOINT until\n"
             "it is unmounted (fusermount3 -u MOUNTPOINT) or interrupted:\n"
             "any program reads and writes files there, but the handset\n"
             "cannot delete or rename them (--read-only: no writing).\n"
             "The list is read after each file sent to confirm it\n"
             "arrived whole (--no-confirm: not read). --desktop: on\n"
             "~/AH-K3001V instead, which file managers show with an\n"
             "eject button, with the keyring's password only, until\n"
             "ejected or unplugged; failures are also shown as desktop\n"
             "notifications. --stop: unmount the handset from MOUNTPOINT\n"
             "(default ~/AH-K3001V), as the file manager's eject does"),
             &mountHandset},
            {"backup", "DIR", translate("airh", "one folder"), {&check, &full},
             translate("airh",
             "copy every file of the handset and its bookmarks into the\n"
             "folder DIR, with a manifest (DIR/manifest.json); only what\n"
             "changed since the last backup is read (--full: all of it).\n"
             "Files gone from the handset stay, marked as gone.\n"
             "--check: compare the handset with the backup without\n"
             "reading file data; exit status 4 when they differ"),
             &backUpHandsetCommand},
            {"restore", "DIR [NAME...]", translate("airh", "the backup's folder"),
             {&replace, &bookmarks, &dryRun},
             translate("airh",
             "put the files of the backup in DIR (or only the NAMEs)\n"
             "back on the handset under their recorded names; only\n"
             "those it lacks: one it holds with another size is\n"
             "replaced after a question (--replace: without one).\n"
             "--bookmarks: also replace the handset's bookmarks with\n"
             "the backup's; --dry-run: say what would be sent"),
             &restoreHandsetCommand},
            {"automount on", "", "", {},
             translate("airh",
             "mount the handset with mount --desktop whenever it is\n"
             "plugged in (the package's user service does it)"),
             &automountOn},
            {"automount off", "", "", {},
             translate("airh",
             "no mount on plug-in (the default): a notification says\n"
             "the handset is connected, unless the utility is open"),
             &automountOff},
            {"automount status", "", "", {},
             translate("airh", "whether the handset is mounted when it is plugged in"),
             &automountStatus},
            {"connected", "", "", {},
             translate("airh",
             "the notification \"AH-K3001V connected\", which opens the\n"
             "utility; what the user service shows on plug-in while\n"
             "automount is off"),
             &announceConnected},
        }};
    // The table and its options live until the program ends, so the command pointer that the
    // parser stores in an Invocation stays valid.
    return table;
}

}  // namespace airh::cli
