#pragma once
// airh's texts, and the handset folder's, for a person, in the user's language, from the string
// table of the desktop utility.
//
// How a text of airh is marked for translation: every text airh shows a person is written where
// it is used as
//
//     translate("airh", "English text")
//     translate("airh", "%1: not a folder").arg(path)
//
// lupdate collects each into the context "airh" of app/translations/airh_ja.ts (build the target
// airh_translations_lupdate), where it needs its Japanese translation (the test
// StringTable.JapaneseCoversEverySourceText fails without one). lupdate reads only the literal
// texts of the call itself: the context and the English text are written out in it, never passed
// in variables, and the values come through arg(). The texts of the command table (a command's
// help, what its operands are) are written so too: the table is made once the language is chosen.
// What programs read (list --json, the rows of the list, exported files, the names of files
// written) and the names of commands and options are never translated.
#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

#include "AirHPhoneException.h"

class QLocale;

namespace airh {

// The value of a placeholder as text: a text as its bytes, a whole number in decimal.
inline std::string placeholderValue(std::string_view text) { return std::string(text); }
template <std::integral Number>
    requires(!std::same_as<Number, char>)
std::string placeholderValue(Number number) {
    return std::to_string(number);
}

// text with %1, %2, ... (up to %99) replaced by values[0], values[1], ..., in one pass: a value
// is put in as its bytes (a path that is not UTF-8 stays as it is) and is never searched for
// placeholders itself. A placeholder without a value, and any other %, stays as it stands.
std::string fillPlaceholders(std::string_view text, std::initializer_list<std::string> values);

// A text in the user's language: a std::string, whose arg() fills in its placeholders.
class UserText : public std::string {
public:
    explicit UserText(std::string text) : std::string(std::move(text)) {}

    // The text with %1, %2, ... replaced by the values, in order (see fillPlaceholders).
    template <typename... Values>
    std::string arg(const Values&... values) const {
        return fillPlaceholders(*this, {placeholderValue(values)...});
    }
};

// The translation of english in the context from the string table in use, or english itself
// when the table has none (and for English). Before useLanguageOf, from the translators installed
// into the application, if any (the desktop utility's): english itself without them.
UserText translate(const char* context, const char* english);

// A message of the phone library (AirHPhoneException::what(), a progress message) in the user's
// language: the library's English texts are keys of the table's context "AirHPhone".
std::string libraryText(const std::string& english);
// A failure of the phone library: its message in the user's language, then the system's reason,
// if it has one, as the system gives it.
std::string failureText(const AirHPhoneException& failure);

// Chooses the language of the texts: the string table for the locale, or none (English, the
// language the texts are written in). The bookmark record describes its refusals in it too. True
// when a table was loaded.
bool useLanguageOf(const QLocale& locale);

}  // namespace airh
