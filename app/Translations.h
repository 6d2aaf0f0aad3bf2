#pragma once
#include <QLocale>

class QCoreApplication;

// Loads the string table for the locale (the embedded Japanese one for a Japanese locale) into the
// application. English needs none: the English texts are the keys. True when one was loaded.
bool installTranslations(QCoreApplication& application, const QLocale& locale = QLocale::system());
