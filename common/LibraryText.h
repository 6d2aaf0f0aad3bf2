#pragma once
// The phone library's messages as texts of the string table.
#include <QString>
#include <QStringList>
#include <string>

// The phone library's messages are English texts; they are shown through the same string table as
// the rest of the interface, looked up by that English text in the context "AirHPhone".
inline constexpr char kLibraryTextContext[] = "AirHPhone";

QString localizedLibraryText(const std::string& englishText);

// Every text the library shows to the user (failure messages and progress messages), so that
// lupdate extracts them and tests can check that each one is translated.
QStringList libraryTextKeys();
