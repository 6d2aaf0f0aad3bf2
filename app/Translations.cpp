#include "Translations.h"

#include <QCoreApplication>
#include <QTranslator>

bool installTranslations(QCoreApplication& application, const QLocale& locale) {
    auto* translator = new QTranslator(&application);
    // Finds airh_ja.qm for ja_JP, ja and so on; nothing for locales without a table.
    if (!translator->load(locale, QStringLiteral("airh"), QStringLiteral("_"),
                          QStringLiteral(":/i18n"))) {
        delete translator;
        return false;
    }
    application.installTranslator(translator);
    return true;
}
