#pragma once
// The string table of the user's language, for the application and for airh alike.
#include <QLocale>

class QCoreApplication;
class QTranslator;

// Loads the string table for the locale (the embedded Japanese one for a Japanese locale) into
// translator. QLocale::system() reads the language from LANGUAGE, LC_ALL, LC_MESSAGES and LANG;
// "C", "POSIX" and none at all are English, which needs no table: the English texts are the keys.
// True when a table was loaded.
bool loadStringTable(QTranslator& translator, const QLocale& locale = QLocale::system());

// Loads the string table for the locale into the application, and has the phone library's bookmark
// record describe its refusals through it. True when one was loaded. Qt's own table for the locale
// (its file choosers, standard buttons, undo actions) is loaded as well, when the system has it.
bool installTranslations(QCoreApplication& application, const QLocale& locale = QLocale::system());
