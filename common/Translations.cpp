// Loading the embedded string table that matches the locale.
#include "Translations.h"

#include <QCoreApplication>
#include <QTranslator>

#include "AirHBookmark.h"
#include "LibraryText.h"

bool loadStringTable(QTranslator& translator, const QLocale& locale) {
    // Finds airh_ja.qm for ja_JP, ja and so on; nothing for locales without a table.
    return translator.load(locale, QStringLiteral("airh"), QStringLiteral("_"),
                           QStringLiteral(":/i18n"));
}

bool installTranslations(QCoreApplication& application, const QLocale& locale) {
    // The bookmark record describes a refused URL itself; it looks the text up here, in whatever
    // table is installed when it does.
    AirHBookmark::setTranslator(
        [](const std::string& english) { return localizedLibraryText(english).toStdString(); });
    auto* translator = new QTranslator(&application);
    if (!loadStringTable(*translator, locale)) {
        delete translator;
        return false;
    }
    application.installTranslator(translator);
    return true;
}
