// `airh detect`: the handset's detection from the command line.
#include "DetectCommand.h"

#include <algorithm>

#include "CliFailure.h"
#include "UserText.h"
#include "HandsetDetection.h"
#include "HandsetFindingsText.h"
#include "HandsetReport.h"

namespace airh::cli {

// Gathers what the system shows of the handset, optionally asks the candidate nodes for an answer,
// and prints the report before judging the result. With --probe only the answers decide between
// return and failure; without it the findings alone do.
void detectHandset(CommandContext& context) {
    const Invocation& inv = context.invocation();
    // --device names the node the programs are to open instead of the published link.
    detect::HandsetDetection detection(detect::systemRootFromEnvironment(), inv.devicePath);
    detect::Findings findings = detection.find();

    std::vector<detect::ProbeResult> probes;
    if (inv.probe) {
        for (const auto& node : detect::HandsetDetection::probeCandidates(findings))
            probes.push_back(detect::HandsetDetection::probe(
                node, inv.silenceLimit.value_or(detect::kProbeSilenceLimit)));
    }

    // A null pointer marks a run without --probe, which keeps it distinct from a probing run that
    // had no candidates and so an empty list.
    context.print(
        detect::renderReport(detect::reportLines(findings, inv.probe ? &probes : nullptr),
                             handsetFindingsTranslator()));

    // none_of holds for an empty list, so --probe with no candidate nodes ends in this failure
    // too.
    if (inv.probe) {
        if (std::none_of(probes.begin(), probes.end(),
                         [](const detect::ProbeResult& probe) { return probe.answered(); }))
            throw CliFailure(kExitFailure, translate("airh", "no handset answered"));
    } else if (!findings.found()) {
        throw CliFailure(kExitFailure, translate("airh", "no handset found"));
    }
}

}  // namespace airh::cli
