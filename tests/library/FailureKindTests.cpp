// The library's failure: code decides by its kind, the user reads its message, and the two always
// belong together.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "AirHPhoneException.h"

using namespace airh;
using Kind = AirHPhoneException::Kind;

namespace {

TEST(FailureKind, EachKindCarriesItsOwnMessageAndTheReasonBesideIt) {
    // Kinds and message constants are paired by hand, so a mapping that swaps two messages fails
    // on both rows. A new kind needs its own row here, since the loop can check only what the
    // table holds.
    const std::pair<Kind, const char*> cases[] = {
        {Kind::NotConnected, msg::kNotConnected},
        {Kind::CannotOpenPort, msg::kCannotOpenPort},
        {Kind::CannotSetOptions, msg::kCannotSetOptions},
        {Kind::CannotWritePort, msg::kCannotWritePort},
        {Kind::CannotReadPort, msg::kCannotReadPort},
        {Kind::IllegalLength, msg::kIllegalLength},
        {Kind::NotTopScreen, msg::kNotTopScreen},
        {Kind::IllegalFormat, msg::kIllegalFormat},
        {Kind::FileNotFound, msg::kFileNotFound},
        {Kind::CannotCreateFile, msg::kCannotCreateFile},
        {Kind::CannotWriteFile, msg::kCannotWriteFile},
        {Kind::CannotReadFile, msg::kCannotReadFile},
        {Kind::UnusableCharacter, msg::kUnusableCharacter},
        {Kind::FileNameTooLong, msg::kFileNameTooLong},
        {Kind::TooManyBookmarks, msg::kTooManyBookmarks},
        {Kind::NoSuccessCode, msg::kNoSuccessCode},
        {Kind::URLTooLong, msg::kURLTooLong},
        {Kind::BookmarkNumberOutOfRange, msg::kBookmarkNumberOutOfRange},
        {Kind::BookmarkTooLong, msg::kBookmarkTooLong},
        {Kind::NotABookmarkList, msg::kNotABookmarkList},
        {Kind::UploadStopped, msg::kUploadStopped},
        {Kind::NotStoredWhole, msg::kNotStoredWhole},
    };
    // Holds the text and not the pointers, so two constants with equal wording count as the same
    // message; insert then gives false in second.
    std::set<std::string> messages;
    for (const auto& [kind, text] : cases) {
        SCOPED_TRACE(text);
        // The same detail goes with each kind, which shows that it stays apart from what() and
        // does not alter the message.
        AirHPhoneException failure(kind, "No space left on device");
        EXPECT_EQ(failure.kind(), kind);
        EXPECT_STREQ(failure.what(), text);
        EXPECT_STREQ(AirHPhoneException::message(kind), text);
        EXPECT_EQ(failure.detail(), "No space left on device");
        EXPECT_TRUE(messages.insert(text).second) << "two kinds share the message";
    }
    // The detail can be left out and is then an empty string, so callers can read it without a
    // check.
    EXPECT_EQ(AirHPhoneException(Kind::CannotReadPort).detail(), "");
}

}  // namespace
