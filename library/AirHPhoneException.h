#pragma once
#include <stdexcept>
#include <string>

// The library's messages, exactly as the handset owner sees them in English.
namespace airh::msg {
inline constexpr char kNotConnected[] = "The AIR-EDGE PHONE wasn't connected.";
inline constexpr char kCannotOpenPort[] = "Couldn't open a port for the AIR-EDGE PHONE.";
inline constexpr char kCannotSetOptions[] = "Couldn't set the serial port options.";
inline constexpr char kCannotWritePort[] = "Couldn't write the serial port.";
inline constexpr char kCannotReadPort[] = "Couldn't read the serial port.";
inline constexpr char kIllegalLength[] = "An illiegal length data was received.";
inline constexpr char kNotTopScreen[] = "The AIR-EDGE PHONE wasn't the top screen.";
inline constexpr char kIllegalFormat[] = "An illiegal format data was received.";
inline constexpr char kFileNotFound[] = "The specified file was not found.";
inline constexpr char kCannotCreateFile[] = "Couldn't create a file.";
inline constexpr char kCannotWriteFile[] = "Couldn't write a file.";
inline constexpr char kCannotReadFile[] = "Couldn't read a file.";
inline constexpr char kUnusableCharacter[] =
    "A character that cannot be used at the AIR-EDGE PHONE is included in the file name.";
inline constexpr char kFileNameTooLong[] = "The file name is too long.";
inline constexpr char kTooManyBookmarks[] =
    "Too many bookmarks exist. Up to 100 bookmarks can be registered.";
inline constexpr char kNoSuccessCode[] = "The AIR-EDGE PHONE didn't return the success code.";
inline constexpr char kURLTooLong[] = "An URL cannot have more than 256 characters.";
// Bookmarks the handset's wire form cannot carry, refused before anything is sent; and a file that
// is not a bookmark list.
inline constexpr char kBookmarkNumberOutOfRange[] = "A bookmark number must be between 0 and 99.";
inline constexpr char kBookmarkTooLong[] =
    "A bookmark's name and URL are too long for the AIR-EDGE PHONE.";
inline constexpr char kNotABookmarkList[] = "The file is not a bookmark list.";
// An upload stopped in the middle of a file: the rest of it went out as zero bytes, so the handset
// holds an incomplete file under that name. And an upload the listing does not show whole.
inline constexpr char kUploadStopped[] =
    "The copy was stopped; the file on the AIR-EDGE PHONE is incomplete.";
inline constexpr char kNotStoredWhole[] =
    "The AIR-EDGE PHONE doesn't hold the file whole after the copy.";
}  // namespace airh::msg

// The one failure of the phone library. Code decides by kind(); what() is the kind's fixed English
// message, which is also the key under which the application looks up its translation. detail()
// optionally carries the system's reason (for example "No space left on device") for failures of
// local files; it is not part of the key.
class AirHPhoneException : public std::runtime_error {
public:
    // One kind a message; message() gives the text of each.
    enum class Kind {
        NotConnected,
        CannotOpenPort,
        CannotSetOptions,
        CannotWritePort,
        CannotReadPort,
        IllegalLength,
        NotTopScreen,
        IllegalFormat,
        FileNotFound,
        CannotCreateFile,
        CannotWriteFile,
        CannotReadFile,
        UnusableCharacter,
        FileNameTooLong,
        TooManyBookmarks,
        NoSuccessCode,
        URLTooLong,
        BookmarkNumberOutOfRange,
        BookmarkTooLong,
        NotABookmarkList,
        UploadStopped,
        NotStoredWhole,
    };

    explicit AirHPhoneException(Kind kind, std::string detail = {})
        : std::runtime_error(message(kind)), kind_(kind), detail_(std::move(detail)) {}
    Kind kind() const noexcept { return kind_; }
    const std::string& detail() const noexcept { return detail_; }

    // The English message of a kind: the one place where a kind and its text are paired.
    static const char* message(Kind kind) noexcept;

private:
    Kind kind_;
    std::string detail_;
};
