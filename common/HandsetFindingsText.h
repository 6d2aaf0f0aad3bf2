#pragma once
// What the handset's detection finds, in the user's language: the details of the alert shown
// when the handset cannot be opened.
#include <QString>
#include <QStringList>
#include <string>

#include "HandsetReport.h"

// The context of the findings' texts in the string table.
inline constexpr char kHandsetFindingsContext[] = "HandsetDetection";

// Looks through the system for the handset and at devicePath, the node the program opens, and
// says what it found. The system's folders are those of AIRH_DETECT_ROOT when it is set (tests).
QString handsetFindingsText(const std::string& devicePath);

// Turns an English text of the findings (or a library message inside one) into the user's
// language; for renderReport.
airh::detect::Translate handsetFindingsTranslator();

// Every text the findings can hold, so that lupdate extracts them and tests can check that the
// list is the library's.
QStringList handsetFindingsTextKeys();
