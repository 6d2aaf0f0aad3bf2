// The library's failure: each kind paired with its message.
#include "AirHPhoneException.h"

const char* AirHPhoneException::message(Kind kind) noexcept {
    using namespace airh;
    // No default: the compiler names a kind added without its message.
    switch (kind) {
    case Kind::NotConnected: return msg::kNotConnected;
    case Kind::CannotOpenPort: return msg::kCannotOpenPort;
    case Kind::CannotSetOptions: return msg::kCannotSetOptions;
    case Kind::CannotWritePort: return msg::kCannotWritePort;
    case Kind::CannotReadPort: return msg::kCannotReadPort;
    case Kind::IllegalLength: return msg::kIllegalLength;
    case Kind::NotTopScreen: return msg::kNotTopScreen;
    case Kind::IllegalFormat: return msg::kIllegalFormat;
    case Kind::FileNotFound: return msg::kFileNotFound;
    case Kind::CannotCreateFile: return msg::kCannotCreateFile;
    case Kind::CannotWriteFile: return msg::kCannotWriteFile;
    case Kind::CannotReadFile: return msg::kCannotReadFile;
    case Kind::UnusableCharacter: return msg::kUnusableCharacter;
    case Kind::FileNameTooLong: return msg::kFileNameTooLong;
    case Kind::TooManyBookmarks: return msg::kTooManyBookmarks;
    case Kind::NoSuccessCode: return msg::kNoSuccessCode;
    case Kind::URLTooLong: return msg::kURLTooLong;
    case Kind::BookmarkNumberOutOfRange: return msg::kBookmarkNumberOutOfRange;
    case Kind::BookmarkTooLong: return msg::kBookmarkTooLong;
    case Kind::NotABookmarkList: return msg::kNotABookmarkList;
    case Kind::UploadStopped: return msg::kUploadStopped;
    case Kind::NotStoredWhole: return msg::kNotStoredWhole;
    }
    // Only a value cast from outside the enumeration gets here.
    return "";
}
