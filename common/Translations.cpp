// Loading the embedded string table that matches the locale.
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "AirHBookmark.h"
#include "LibraryText.h"

namespace {

// The type names that Qt's file dialogs show in their Type column for what is not a file (a
// file's type comes from the system's MIME database, in the user's language). Qt 6 looks them up
// in this context, which Qt 6.4's Japanese catalogue (qtbase_ja.qm) does not have: it still holds
// them under QFileDialog, where Qt 5 looked. Our own table carries them instead, and is installed
// beside Qt's.
struct QtText {
    const char* source;
    const char* comment;
};
[[maybe_unused]] constexpr QtText kQtFileTypeTexts[] = {
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Folder", "All other platforms"),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Shortcut", "All other platforms"),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Drive", ""),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "File", ""),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Unknown", ""),
};

}  // namespace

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
    // Qt's own texts (the file choosers, the standard buttons, the undo actions) in the same
    // language, from Qt's translations where the system keeps them.
    auto* qtTranslator = new QTranslator(&application);
    if (qtTranslator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(qtTranslator);
    else
        delete qtTranslator;

    auto* translator = new QTranslator(&application);
    if (!loadStringTable(*translator, locale)) {
        delete translator;
        return false;
    }
    application.installTranslator(translator);
    return true;
}
