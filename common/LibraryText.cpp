// The phone library's messages, listed for lupdate and looked up in the string table.
#include "LibraryText.h"

#include <QCoreApplication>

namespace {

// Shows the phone library's English messages in the user's language, using the English text itself
// as the key. The lookup asks the string table directly and does not read this array, which marks
// the messages for lupdate and supplies the list of keys. A message missing here would still be
// shown, but in English unless the table has it from elsewhere. Literals split over several lines
// join into one key, so the spaces at the breaks count. The entries about an unusable character
// differ only in their last words and are separate keys.
const char* const kLibraryTexts[] = {
    // Failures.
    QT_TRANSLATE_NOOP("AirHPhone", "The AIR-EDGE PHONE wasn't connected."),
    QT_TRANSLATE_NOOP("AirHPhone", "Couldn't open a port for the AIR-EDGE PHONE."),
    QT_TRANSLATE_NOOP("AirHPhone", "Couldn't set the serial port options."),
    QT_TRANSLATE_NOOP("AirHPhone", "Couldn't write the serial port."),
    QT_TRANSLATE_NOOP("AirHPhone", "Couldn't read the serial port."),
    QT_TRANSLATE_NOOP("AirHPhone", "An illiegal length data was received."),
    QT_TRANSLATE_NOOP("AirHPhone", "The AIR-EDGE PHONE wasn't the top screen."),
    QT_TRANSLATE_NOOP("AirHPhone", "An illiegal format data was received."),
    QT_TRANSLATE_NOOP("AirHPhone", "The specified file was not found."),
    QT_TRANSLATE_NOOP("AirHPhone", "Couldn't create a file."),
    QT_TRANSLATE_NOOP("AirHPhone", "Couldn't write a file."),
    QT_TRANSLATE_NOOP("AirHPhone", "Couldn't read a file."),
    QT_TRANSLATE_NOOP("AirHPhone",
                      "A character that cannot be used at the AIR-EDGE PHONE is included in the "
                      "file name."),
    QT_TRANSLATE_NOOP("AirHPhone", "The file name is too long."),
    QT_TRANSLATE_NOOP("AirHPhone",
                      "Too many bookmarks exist. Up to 100 bookmarks can be registered."),
    QT_TRANSLATE_NOOP("AirHPhone", "The AIR-EDGE PHONE didn't return the success code."),
    QT_TRANSLATE_NOOP("AirHPhone", "An URL cannot have more than 256 characters."),
    QT_TRANSLATE_NOOP("AirHPhone", "A bookmark number must be between 0 and 99."),
    QT_TRANSLATE_NOOP("AirHPhone",
                      "A bookmark's name and URL are too long for the AIR-EDGE PHONE."),
    QT_TRANSLATE_NOOP("AirHPhone", "The file is not a bookmark list."),
    QT_TRANSLATE_NOOP("AirHPhone",
                      "The copy was stopped; the file on the AIR-EDGE PHONE is incomplete."),
    QT_TRANSLATE_NOOP("AirHPhone",
                      "The AIR-EDGE PHONE doesn't hold the file whole after the copy."),
    // Bookmarks the handset cannot take as they stand.
    QT_TRANSLATE_NOOP("AirHPhone",
                      "A character that cannot be used at the AIR-EDGE PHONE is included in the "
                      "name."),
    QT_TRANSLATE_NOOP("AirHPhone",
                      "A character that cannot be used at the AIR-EDGE PHONE is included in the "
                      "URL."),
    QT_TRANSLATE_NOOP("AirHPhone", "A bookmark folder must be between 0 and 19."),
    QT_TRANSLATE_NOOP("AirHPhone",
                      "The AIR-EDGE PHONE opens web pages only: the URL must begin with http:// "
                      "or https://."),
    QT_TRANSLATE_NOOP("AirHPhone", "Another bookmark in the same folder has this number."),
    // Progress messages.
    QT_TRANSLATE_NOOP("AirHPhone", "Updating the file list..."),
};

}  // namespace

// The text must match its key exactly. Any other text, such as one with a detail appended, comes
// back unchanged, so the caller always has something to show and need not check first.
QString localizedLibraryText(const std::string& englishText) {
    // The context constant must equal the one written in the entries above, or no message would be
    // found.
    return QCoreApplication::translate(kLibraryTextContext, englishText.c_str());
}

// Gives the English keys in the order of the array, whatever language is in use.
QStringList libraryTextKeys() {
    QStringList keys;
    // The loop takes its length from the array, so a new entry is included without a count to
    // adjust.
    for (const char* text : kLibraryTexts) keys << QString::fromUtf8(text);
    return keys;
}
