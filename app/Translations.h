#pragma once
// Installing the application's string table for the user's locale.
#include <QLocale>

class QCoreApplication;

// Loads the string table for the locale (the embedded Japanese one for a Japanese locale) into the
// application, and has the phone library's bookmark record describe its refusals through it.
// English needs none: the English texts are the keys. True when one was loaded.
bool installTranslations(QCoreApplication& application, const QLocale& locale = QLocale::system());
