#pragma once
// The findings about the handset as lines of text for a person, in English or, through a
// translation function, in the user's language: every line is a fixed text whose %1, %2, ...
// are filled in after it has been translated.
#include <functional>
#include <string>
#include <vector>

#include "HandsetFindings.h"

namespace airh::detect {

struct ReportLine {
    int depth = 0;                   // indentation level
    const char* text = "";           // one of reportTexts()
    std::vector<std::string> arguments;
    int messageArgument = -1;        // the argument that is a library message, translated too
};

// What a text given to translate is: one of the report's own (reportTexts()), or a message of the
// library inside a line (why a probe failed, AirHPhoneException's what()).
enum class TextKind { Report, LibraryMessage };

// The lines of the findings, followed by those of the probes when there were any.
std::vector<ReportLine> reportLines(const Findings& findings,
                                    const std::vector<ProbeResult>* probes = nullptr);

// The English text for a translation, or the text unchanged.
using Translate = std::function<std::string(const std::string& english, TextKind kind)>;

// The lines joined, each indented and ended by a newline. A library message inside a line (why a
// probe failed) goes through translate as well.
std::string renderReport(const std::vector<ReportLine>& lines, const Translate& translate = {});

// Every fixed text a report can hold, for the translation tables.
const std::vector<const char*>& reportTexts();

// Fills %1 to %9 of text with the arguments; "%%" stands for "%".
std::string fillIn(const std::string& text, const std::vector<std::string>& arguments);

}  // namespace airh::detect
