// Looking airh's texts up in the string table and filling in their values.
#include "UserText.h"

#include <QLocale>
#include <QCoreApplication>
#include <QTranslator>

#include "AirHBookmark.h"
#include "LibraryText.h"
#include "Translations.h"

namespace airh {

namespace {

// Placeholders go up to %99, as in Qt's own texts.
constexpr std::size_t kMaxPlaceholderDigits = 2;

// The table in use; none until a language is chosen. Never destroyed: texts may be asked for up
// to the program's end, when Qt's own globals may already be gone.
QTranslator* gStringTable = nullptr;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string fillPlaceholders(std::string_view text, std::initializer_list<std::string> values) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '%') {
            std::size_t end = i + 1;
            std::size_t number = 0;
            while (end < text.size() && end - i <= kMaxPlaceholderDigits && isDigit(text[end])) {
                number = number * 10 + static_cast<std::size_t>(text[end] - '0');
                ++end;
            }
            if (number >= 1 && number <= values.size()) {
                out += *(values.begin() + (number - 1));
                i = end;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

UserText translate(const char* context, const char* english) {
    if (gStringTable) {
        QString translated = gStringTable->translate(context, english);
        if (!translated.isEmpty()) return UserText(translated.toStdString());
        return UserText(english);
    }
    // The desktop utility chooses no table here: it installs its string table into the
    // application, where the texts it shares with airh (the backup's) are found as its own are.
    if (QCoreApplication::instance())
        return UserText(QCoreApplication::translate(context, english).toStdString());
    return UserText(english);
}

std::string libraryText(const std::string& english) {
    return translate(kLibraryTextContext, english.c_str());
}

std::string failureText(const AirHPhoneException& failure) {
    std::string text = libraryText(failure.what());
    if (!failure.detail().empty()) text += " (" + failure.detail() + ")";
    return text;
}

bool useLanguageOf(const QLocale& locale) {
    // A fresh table: loading another language into the old one would keep the old one's texts
    // when the new language has no table.
    auto* table = new QTranslator;
    bool loaded = loadStringTable(*table, locale);
    delete gStringTable;
    gStringTable = loaded ? table : nullptr;
    if (!loaded) delete table;
    AirHBookmark::setTranslator([](const std::string& english) { return libraryText(english); });
    return loaded;
}

}  // namespace airh
