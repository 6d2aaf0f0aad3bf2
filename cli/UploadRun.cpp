// Sending files into the handset and confirming them.
#include "UploadRun.h"

#include <optional>

#include "CliFailure.h"
#include "UserText.h"
#include "HandsetNames.h"
#include "InterruptCleanup.h"
#include "TextUtil.h"

namespace airh::cli {

// Sends files inside one handset transaction, then checks them against the handset's listing. The
// transaction's callback copies what was sent and which file is incomplete out of the phone object
// into locals, whether the write returns or throws. After it, an incomplete file or an early stop
// becomes a CliFailure, so a returned list means that neither happened. That list is what
// confirmStoredOnHandset compares with a fresh listing, so sending comes first.
std::vector<AirHFile> sendFilesToHandset(CommandContext& context,
                                         const std::vector<std::string>& paths,
                                         const std::vector<AirHFile>& targets,
                                         const std::vector<std::int64_t>& sizes) {
    InterruptCleanup onInterrupt({}, paths.size() > 1, true);
    std::optional<std::size_t> stoppedBefore;
    std::vector<AirHFile> sent;
    std::optional<AirHFile> incomplete;
    try {
        context.runTransaction([&](AirHPhone& phone, const std::string& password) {
            CompletionTracker tracker(context.progress(sizes), onInterrupt, {});
            // Run on both ways out of the write: phone is only at hand inside this callback, and
            // the handler further down needs incomplete to word its failure.
            auto keepOutcome = [&] {
                sent = phone.sentFiles();
                incomplete = phone.incompleteFile();
            };
            bool done = false;
            try {
                done = targets.empty() ? phone.writeFileFrom(paths, password, tracker)
                                       : phone.writeFileFrom(paths, targets, password, tracker);
            } catch (...) {
                keepOutcome();
                throw;
            }
            keepOutcome();
            // Reached only when the write returned, so a write that threw leaves stoppedBefore
            // empty.
            stoppedBefore = tracker.stoppedBeforeFile();
            return done;
        });
    } catch (const AirHPhoneException& failure) {
        // With no file cut short there is nothing to add, so the failure goes on unchanged.
        if (!incomplete) throw;
        // The handset holds the part that was sent, completed with zero bytes, under the name.
        const std::string name = printableText(incomplete->fileName().value_or(""));
        const std::string note =
            translate("airh", "%1 on the AIR-EDGE PHONE is incomplete; copy it again.").arg(name);
        if (failure.kind() == AirHPhoneException::Kind::UploadStopped)
            throw CliFailure(kExitStopped, note);
        throw CliFailure(kExitFailure, failureText(failure) + "\n" + note);
    }
    // The index doubles as the count of files done: 2 with five paths reads "Stopped after 2 of 5
    // files".
    if (stoppedBefore) {
        throw CliFailure(kExitStopped,
                         translate("airh", "Stopped after %1 of %2 files; the others were not sent.")
                             .arg(*stoppedBefore, paths.size()));
    }
    return sent;
}

void confirmStoredOnHandset(CommandContext& context, const std::vector<AirHFile>& sent) {
    std::vector<AirHFile> listing;
    try {
        listing = context.readDirectory();
    } catch (const AirHPhoneException& failure) {
        throw CliFailure(kExitFailure,
                         failureText(failure) + "\n" +
                             translate("airh", "The files were sent, but the AIR-EDGE PHONE's "
                                               "list could not be read to confirm them."));
    }
    std::vector<AirHFile> notWhole = filesNotStoredWhole(listing, sent);
    if (notWhole.empty()) return;
    std::string names;
    // The separator goes before each name but the first: "a, b".
    for (const AirHFile& file : notWhole)
        names += (names.empty() ? "" : ", ") + printableText(file.fileName().value_or(""));
    throw CliFailure(kExitFailure, libraryText(msg::kNotStoredWhole) + " (" + names + ")");
}

}  // namespace airh::cli
