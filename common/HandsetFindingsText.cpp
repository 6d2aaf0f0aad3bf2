// What the handset's detection finds, in the user's language.
#include "HandsetFindingsText.h"

#include <QCoreApplication>

#include "HandsetDetection.h"
#include "LibraryText.h"

namespace {

// Builds the findings about the handset as one text in the user's language. The detection's result
// becomes report lines, and these are rendered with a translator that looks each English text up
// in the string table. The array below takes no part in that lookup: its entries mark the texts
// for lupdate and are handed out as keys. Each entry must therefore equal the English text passed
// to the translator, character for character, placeholders included. The context is spelled out in
// every entry because lupdate reads the source and does not resolve the constant used at run time;
// the two must stay the same.
const char* const kFindingsTexts[] = {
    QT_TRANSLATE_NOOP("HandsetDetection", "Could not list the USB devices: %1"),
    QT_TRANSLATE_NOOP("HandsetDetection", "No USB device %1:%2 is attached (%3 USB devices seen)."),
    QT_TRANSLATE_NOOP("HandsetDetection", "USB device %1:%2 at %3 (bus %4, device %5)"),
    QT_TRANSLATE_NOOP("HandsetDetection", "interface %1 (class %2, driver %3)"),
    QT_TRANSLATE_NOOP("HandsetDetection", "interface %1 (class %2, no driver bound)"),
    QT_TRANSLATE_NOOP("HandsetDetection", "no tty"),
    QT_TRANSLATE_NOOP("HandsetDetection", "%1 (device %2)"),
    QT_TRANSLATE_NOOP("HandsetDetection", "%1 (device %2): %3 leads here"),
    QT_TRANSLATE_NOOP("HandsetDetection", "%1: %2"),
    QT_TRANSLATE_NOOP("HandsetDetection", "%1 is not a character device"),
    QT_TRANSLATE_NOOP("HandsetDetection", "%1 is device %2, not %3: it is not this tty"),
    QT_TRANSLATE_NOOP("HandsetDetection", "%1, owner %2, group %3"),
    QT_TRANSLATE_NOOP("HandsetDetection", "ACL: %1"),
    QT_TRANSLATE_NOOP("HandsetDetection", "you may open it (as root)"),
    QT_TRANSLATE_NOOP("HandsetDetection", "you may open it (as its owner)"),
    QT_TRANSLATE_NOOP("HandsetDetection", "you may open it (through the ACL entry for you)"),
    QT_TRANSLATE_NOOP("HandsetDetection", "you may open it (through group %1)"),
    QT_TRANSLATE_NOOP("HandsetDetection", "you may open it (everybody may)"),
    QT_TRANSLATE_NOOP("HandsetDetection",
                      "you may not open it for "
                      "reading and writing (as its owner)"),
    QT_TRANSLATE_NOOP("HandsetDetection",
                      "you may not open it for reading "
                      "and writing (the ACL entry for you refuses)"),
    QT_TRANSLATE_NOOP("HandsetDetection",
                      "you may not open it for "
                      "reading and writing (group %1 is refused)"),
    QT_TRANSLATE_NOOP("HandsetDetection",
                      "you may not open it for reading and writing "
                      "(you are neither its owner nor in its group)"),
    QT_TRANSLATE_NOOP("HandsetDetection", "no other process has it open"),
    QT_TRANSLATE_NOOP("HandsetDetection",
                      "no other process that could be looked "
                      "at has it open (%1 could not be)"),
    QT_TRANSLATE_NOOP("HandsetDetection", "open in %1 (process %2)"),
    QT_TRANSLATE_NOOP("HandsetDetection",
                      "udev has no record of it: the "
                      "udev rule has not run for it"),
    QT_TRANSLATE_NOOP("HandsetDetection",
                      "udev applied the rule: ModemManager "
                      "is told to leave it alone"),
    QT_TRANSLATE_NOOP("HandsetDetection",
                      "udev did not apply the rule: ModemManager "
                      "is not told to leave it alone"),
    QT_TRANSLATE_NOOP("HandsetDetection",
                      "ModemManager runs and may open "
                      "it and send it modem commands"),
    QT_TRANSLATE_NOOP("HandsetDetection", "%1 does not exist."),
    QT_TRANSLATE_NOOP("HandsetDetection", "%1 leads to %2, the handset's %3."),
    QT_TRANSLATE_NOOP("HandsetDetection", "%1 leads to %2, which is not a tty of the handset."),
    QT_TRANSLATE_NOOP("HandsetDetection", "%1 leads to %2, which does not exist."),
    QT_TRANSLATE_NOOP("HandsetDetection", "ModemManager is running (process %1)."),
    QT_TRANSLATE_NOOP("HandsetDetection", "ModemManager is not running."),
    QT_TRANSLATE_NOOP("HandsetDetection",
                      "The open files of %1 processes could "
                      "not be looked at (as root they can)."),
    QT_TRANSLATE_NOOP("HandsetDetection", "Asking each tty for the handset's top screen:"),
    QT_TRANSLATE_NOOP("HandsetDetection", "Nothing to ask: no tty of the handset was found."),
    QT_TRANSLATE_NOOP("HandsetDetection", "%1: the handset answered, at its top screen"),
    QT_TRANSLATE_NOOP("HandsetDetection", "%1: the handset answered, but not at its top screen"),
    QT_TRANSLATE_NOOP("HandsetDetection", "%1: no answer from a handset (%2)"),
};

}  // namespace

// Returns a function that captures nothing, so it may be kept and called after this one has
// returned. It picks the context by kind: a library message is looked up among the phone library's
// texts, everything else among the findings.
airh::detect::Translate handsetFindingsTranslator() {
    return [](const std::string& english, airh::detect::TextKind kind) {
        // A text without an entry comes back in English, so a missing translation never leaves a
        // gap. The lookup matches the whole text: "ModemManager is running (process %1)." can be
        // found, while the same sentence with 812 already in place of %1 cannot. Placeholders must
        // thus still be unfilled here, and a translation has to carry them too.
        const QString translated =
            kind == airh::detect::TextKind::LibraryMessage
                ? localizedLibraryText(english)
                : QCoreApplication::translate(kHandsetFindingsContext, english.c_str());
        // The result goes back as UTF-8, which handsetFindingsText relies on when it turns the
        // rendered report into a QString.
        return translated.toStdString();
    };
}

// Each call builds a new detection and runs it again, so the text tells the state at the time of
// the call and nothing is kept for the next one.
QString handsetFindingsText(const std::string& devicePath) {
    using namespace airh::detect;
    HandsetDetection detection(systemRootFromEnvironment(), devicePath);
    // From the inside out: find() gathers the findings, reportLines() turns them into lines, and
    // renderReport() makes one string of these with the translator.
    return QString::fromStdString(
        renderReport(reportLines(detection.find()), handsetFindingsTranslator()));
}

// Gives the English keys, not their translations, in the order of the array.
QStringList handsetFindingsTextKeys() {
    QStringList keys;
    for (const char* text : kFindingsTexts) keys << QString::fromUtf8(text);
    return keys;
}
