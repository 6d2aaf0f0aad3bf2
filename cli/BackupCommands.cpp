// The backup commands: the library's backup, check and restore plan, with the progress bar,
// Ctrl-C, the questions and the summary of a terminal.
#include "BackupCommands.h"

#include <cstdio>
#include <memory>

#include "Backup.h"
#include "BackupRestorePlan.h"
#include "BackupText.h"
#include "BookmarkFaults.h"
#include "BookmarkLimits.h"
#include "CliFailure.h"
#include "UserText.h"
#include "InterruptCleanup.h"
#include "TerminalPrompt.h"
#include "TextUtil.h"
#include "UploadRun.h"

namespace airh::cli {

namespace {

// A folder that cannot serve, in the user's words.
CliFailure folderFailure(const BackupFolderError& error) {
    return CliFailure(kExitFailure, backupFolderFailureText(error));
}

// A file without a name shows as empty text, and whatever name there is passes through
// printableText before it reaches the terminal.
std::string shownName(const std::optional<std::string>& name) {
    return printableText(name.value_or(""));
}

// Yes only for an explicit yes.
bool confirmed(TerminalPrompt& terminal, const std::string& question) {
    // No answer at all counts as no, and so does anything but these four spellings: "YES" matches
    // none of them and declines.
    std::optional<std::string> answer = terminal.readLine(question);
    return answer && (*answer == "y" || *answer == "Y" || *answer == "yes" || *answer == "Yes");
}

// The backup's reports on the terminal's bar: the listing as a listing, then the files read
// over their bytes; and Ctrl-C between files.
class BackupBar : public BackupProgress {
public:
    // bar_ is a pointer, not a reference, because filesToRead later switches it to a second bar.
    // This class frees neither of them.
    BackupBar(CommandContext& context, InterruptCleanup& interrupt)
        : context_(context), interrupt_(interrupt), bar_(&context.progress()) {}
    void openProgressForWindow(AirHWindow window, double maxValue,
                               const std::optional<std::string>&) override {
        // The message the library passes is ignored and kListingMessage takes its place.
        bar_->openProgressForWindow(window, maxValue, std::string(kListingMessage));
    }
    void updateProgressDoubleValue(double value) override {
        bar_->updateProgressDoubleValue(value);
    }
    void closeProgress() override { bar_->closeProgress(); }
    void notifyException(const std::exception& exception) override {
        bar_->notifyException(exception);
    }
    // The index is not looked at: once a stop has been requested, the answer is no for whichever
    // file comes next.
    bool shouldCopyFile(std::size_t) override { return !interrupt_.stopRequested(); }
    void filesToRead(const std::vector<AirHFile>& files) override {
        // With nothing to read, the listing's bar stays in use and no second one is opened.
        if (files.empty()) return;
        std::vector<std::int64_t> sizes;
        for (const AirHFile& file : files) sizes.push_back(file.fileSize());
        // The listing's bar has to be closed before bar_ moves on, since closeProgress() reaches
        // only the bar that bar_ points at.
        bar_->closeProgress();
        bar_ = &context_.progress(sizes);
        // The maximum is the number of files, although the bar was requested with their sizes:
        // files of 10, 20 and 70 bytes open it at 3, not at 100.
        bar_->openProgressForWindow(nullptr, static_cast<double>(files.size()), std::nullopt);
    }

private:
    // The library's own message of a listing, shown in the user's language.
    static constexpr char kListingMessage[] = "Updating the file list...";
    // Both references must outlive this object. backUpHandsetCommand declares its InterruptCleanup
    // before the bar, so the bar is destroyed first.
    CommandContext& context_;
    InterruptCleanup& interrupt_;
    ProgressProtocol* bar_;
};

// Opens the folder for reading, lets checkBackup fill the result within a transaction, then turns
// each kind of difference into lines of text. It returns normally only when the two are in step;
// otherwise it ends in a CliFailure with kExitDiffers, so a script can tell the cases apart by
// exit status.
void checkCommand(CommandContext& context, const std::string& path) {
    std::unique_ptr<BackupFolder> folder;
    try {
        // The pointer lets the folder be opened inside the try and still be used after it. A
        // folder that cannot serve ends the command before the transaction starts.
        folder = std::make_unique<BackupFolder>(path, BackupFolder::Use::Read);
    } catch (const BackupFolderError& error) {
        throw folderFailure(error);
    }
    BackupCheck check;
    context.runTransaction([&](AirHPhone& phone, const std::string& password) {
        return checkBackup(phone, password, *folder, context.progress(), check);
    });
    std::string out;
    for (const AirHFile& file : check.newOnHandset)
        out += translate("airh", "new on the handset: %1").arg(shownName(file.fileName())) + "\n";
    for (const AirHFile& file : check.changedOnHandset)
        out += translate("airh", "changed on the handset: %1").arg(shownName(file.fileName())) +
               "\n";
    for (const BackupEntry& entry : check.goneFromHandset)
        out += translate("airh", "gone from the handset: %1").arg(shownName(entry.name)) + "\n";
    for (const BackupEntry& entry : check.missingCopies)
        out += translate("airh", "missing from the backup: %1 (%2)")
                   .arg(shownName(entry.name), printableText(entry.localName)) + "\n";
    for (const BackupEntry& entry : check.damagedCopies)
        out += translate("airh", "damaged in the backup: %1 (%2)")
                   .arg(shownName(entry.name), printableText(entry.localName)) + "\n";
    // Damage outranks change: when the backup's bookmarks are missing or damaged, that one line is
    // printed and no difference is reported.
    if (check.bookmarksDamaged)
        out += translate("airh", "bookmarks: the backup's are missing or damaged") + "\n";
    else if (check.bookmarksChanged)
        out += translate("airh", "bookmarks: the handset's differ from the backup's") + "\n";
    // This line is added whatever inStep() answers below, so it can stand beside either ending.
    if (check.lastBackupIncomplete)
        out += translate("airh", "The last backup into %1 did not finish.")
                   .arg(printableText(path)) + "\n";
    if (check.inStep()) {
        out += translate("airh", "The backup in %1 is up to date.").arg(printableText(path)) + "\n";
        context.print(out);
        return;
    }
    // The list must be printed before the throw, which leaves the function and would discard the
    // text collected in out.
    context.print(out);
    throw CliFailure(kExitDiffers,
                     translate("airh", "The backup in %1 differs from the AIR-EDGE PHONE.")
                         .arg(printableText(path)));
}

}  // namespace

void backUpHandsetCommand(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    // The command needs at least one operand, since front() of an empty list is undefined.
    const std::string& path = invocation.operands.front();
    if (invocation.check) {
        // The contradiction is refused before any folder is opened. A check then goes its own way
        // and never opens the folder for writing.
        if (invocation.full)
            throw UsageError(translate("airh", "--check and --full cannot go together"));
        checkCommand(context, path);
        return;
    }
    std::unique_ptr<BackupFolder> folder;
    try {
        folder = std::make_unique<BackupFolder>(path, BackupFolder::Use::Write);
    } catch (const BackupFolderError& error) {
        throw folderFailure(error);
    }

    // Declared outside the try because the handler for a handset failure reads filesRead from it,
    // to tell how much of the backup was kept.
    BackupSummary summary;
    try {
        // A first Ctrl-C lets the file under way complete; a second one stops at once, leaving the
        // copy under way in the folder's .incomplete, which the next backup empties.
        InterruptCleanup onInterrupt({}, true);
        // The bar carries Ctrl-C to the library: onInterrupt notes the request, and shouldCopyFile
        // passes it on before the next file.
        BackupBar bar(context, onInterrupt);
        context.runTransaction([&](AirHPhone& phone, const std::string& password) {
            return backUpHandset(phone, password, *folder, invocation.full, bar, summary);
        });
    } catch (const BackupFolderError& error) {
        throw folderFailure(error);
    } catch (const AirHPhoneException& failure) {
        throw CliFailure(kExitFailure,
                         failureText(failure) + "\n" +
                             backupKeptText(printableText(path), summary.filesRead));
    }

    // Only files that were really read are listed. The plan marks those to read, and the first
    // filesRead of them count as done, which relies on reading in plan order. With marks yes, no,
    // yes, yes and filesRead 2, the first and third are listed; at the fourth, listed is already 2
    // and the loop ends.
    std::string out;
    std::size_t listed = 0;
    for (const PlannedFile& file : summary.plan.files) {
        if (!file.read) continue;
        if (listed++ >= summary.filesRead) break;
        out += backupChangeText(file) + "\n";
    }
    // The plan refers to gone files by their index in the manifest, so the folder must still be
    // open here.
    for (std::size_t gone : summary.plan.gone)
        out += backupGoneText(folder->manifest().files[gone]) + "\n";
    // A stopped backup still prints the files it finished, then fails with kExitStopped and the
    // counts of files read and files planned.
    if (summary.stopped) {
        context.print(out);
        throw CliFailure(kExitStopped,
                         backupStoppedText(summary.filesRead, summary.plan.toRead().size()));
    }
    out += backupSummaryText(summary, printableText(path)) + "\n";
    context.print(out);
}

void restoreHandsetCommand(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    const std::string& path = invocation.operands.front();
    // The first operand is the folder and the rest are file names: "dir a b" gives a and b, while
    // "dir" alone gives an empty list.
    const std::vector<std::string> names(invocation.operands.begin() + 1,
                                         invocation.operands.end());
    std::unique_ptr<BackupFolder> folder;
    try {
        folder = std::make_unique<BackupFolder>(path, BackupFolder::Use::Read);
    } catch (const BackupFolderError& error) {
        throw folderFailure(error);
    }
    const BackupManifest& manifest = folder->manifest();

    // Everything that can be known locally is settled, and every question asked, before
    // anything is sent.
    std::vector<AirHBookmark> bookmarks;
    // The bookmarks are loaded and checked before the handset's directory is read, so a list the
    // handset cannot take ends the command with no file sent.
    if (invocation.bookmarks) {
        try {
            bookmarks = backedUpBookmarks(*folder);
        } catch (const BackupFolderError& error) {
            throw folderFailure(error);
        }
        const BookmarkListFaults faults = findBookmarkFaults(bookmarks);
        if (!faults.empty())
            throw CliFailure(kExitFailure, unwritableBookmarksText());
    }

    const RestorePlan plan = planRestore(manifest, context.readDirectory(), names);
    // One unknown name refuses the whole restore, even if the other names were found, and the
    // message lists all the unknown ones.
    if (!plan.unknownNames.empty()) {
        std::string list;
        for (const std::string& name : plan.unknownNames)
            list += (list.empty() ? "" : ", ") + printableText(name);
        throw CliFailure(kExitFailure,
                         translate("airh", "The backup has no file named %1; nothing was sent.")
                             .arg(list));
    }

    // A copy that is not the data the backup recorded is never put on the handset.
    std::vector<const RestoreItem*> wanted, differing;
    std::size_t alreadyThere = 0;
    // Files already there are only counted, and their copies are not checked. Every other copy
    // must be whole, including those the user might decline to restore, so one damaged copy stops
    // everything. The pointers collected here point into plan.items, so plan must outlive both
    // lists.
    for (const RestoreItem& item : plan.items) {
        if (item.action == RestoreAction::AlreadyThere) {
            ++alreadyThere;
            continue;
        }
        const BackupEntry& entry = manifest.files[item.entry];
        if (!copyIsWhole(*folder, entry))
            throw CliFailure(kExitFailure, damagedCopyText(entry));
        (item.action == RestoreAction::Send ? wanted : differing).push_back(&item);
    }

    // A terminal is opened only if there is something to ask: differing files without --replace,
    // or bookmarks. The pointer can be null, and the questions below allow for that.
    std::unique_ptr<TerminalPrompt> terminal;
    if (!invocation.dryRun && ((!differing.empty() && !invocation.replace) || invocation.bookmarks))
        terminal = TerminalPrompt::open();
    std::size_t leftAlone = 0;
    bool unanswered = false;
    // With --replace the differing files are replaced unasked. Otherwise one question covers all
    // of them, and a no leaves them alone without making the command fail. If there is no terminal
    // to ask on, they are left alone too, but unanswered makes the command fail at the end.
    if (!differing.empty()) {
        bool replace = invocation.replace;
        if (!replace && terminal && !invocation.dryRun) {
            std::string list;
            for (const RestoreItem* item : differing)
                list += "\n  " + shownName(manifest.files[item->entry].name);
            terminal->say(translate("airh", "The AIR-EDGE PHONE holds other files under these "
                                            "names:%1")
                              .arg(list));
            replace = confirmed(*terminal, translate("airh", "Replace them with the backup's? "
                                                             "[y/N] "));
        } else if (!replace && !invocation.dryRun) {
            unanswered = true;
        }
        if (replace) {
            // Replacements are sent after the files that are new to the handset, and from here on
            // both are treated alike.
            wanted.insert(wanted.end(), differing.begin(), differing.end());
        } else {
            leftAlone = differing.size();
        }
    }
    // The question can only turn this off. In a dry run, or without a terminal, it keeps the value
    // of --bookmarks.
    bool writeBookmarks = invocation.bookmarks;
    if (writeBookmarks && terminal && !invocation.dryRun) {
        writeBookmarks = confirmed(
            *terminal, translate("airh", "Replace all the bookmarks of the AIR-EDGE PHONE with "
                                         "the backup's %1? [y/N] ")
                           .arg(bookmarks.size()));
    }

    // The dry run walks the plan rather than wanted, so the lines keep the plan's order and
    // include files already there. By now the copies have been checked, so damage shows up in a
    // dry run too.
    if (invocation.dryRun) {
        std::string out;
        for (const RestoreItem& item : plan.items) {
            const std::string name = shownName(manifest.files[item.entry].name);
            if (item.action == RestoreAction::AlreadyThere)
                out += translate("airh", "already there: %1").arg(name) + "\n";
            else if (item.action == RestoreAction::Send)
                out += translate("airh", "would send: %1").arg(name) + "\n";
            else if (invocation.replace)
                out += translate("airh", "would replace: %1").arg(name) + "\n";
            else
                out += translate("airh", "differs, would ask: %1").arg(name) + "\n";
        }
        if (writeBookmarks)
            out += translate("airh", "would replace the handset's bookmarks with the backup's %1")
                       .arg(bookmarks.size()) + "\n";
        context.print(out);
        return;
    }

    // The three lists run in parallel: position i in each belongs to the same file, so every pass
    // must add one element to all three.
    std::vector<std::string> paths;
    std::vector<AirHFile> targets;
    std::vector<std::int64_t> sizes;
    for (const RestoreItem* item : wanted) {
        const BackupEntry& entry = manifest.files[item->entry];
        paths.push_back(folder->filePath(entry.localName).string());
        targets.push_back(entry.record());
        sizes.push_back(entry.size);
    }
    std::string out;
    if (!paths.empty()) {
        std::vector<AirHFile> sent = sendFilesToHandset(context, paths, targets, sizes);
        // The "restored" lines are written only after this confirmation returns, so they are not
        // claimed for a transfer that failed.
        confirmStoredOnHandset(context, sent);
        for (const RestoreItem* item : wanted)
            out += translate("airh", "restored: %1")
                       .arg(shownName(manifest.files[item->entry].name)) + "\n";
    }
    if (writeBookmarks) {
        context.runTransaction([&](AirHPhone& phone, const std::string& password) {
            return phone.writeBookmarks(bookmarks, password, context.progress());
        });
    }
    // wanted includes the replacements. With 3 new and 2 differing files, a yes gives 5 restored
    // and 0 left alone, and a no gives 3 and 2.
    out += restoreSummaryText(printableText(path), wanted.size(), alreadyThere, leftAlone) + "\n";
    if (writeBookmarks)
        out += translate("airh", "The handset's bookmarks are now the backup's %1.")
                   .arg(bookmarks.size()) + "\n";
    else if (invocation.bookmarks)
        out += translate("airh", "The handset's bookmarks were left as they were.") + "\n";
    if (plan.goneLeftOut == 1)
        out += translate("airh", "1 file that was gone from the handset at the backup was left "
                                 "out; name it to restore it.") + "\n";
    else if (plan.goneLeftOut > 1)
        out += translate("airh", "%1 files that were gone from the handset at the backup were "
                                 "left out; name them to restore them.")
                   .arg(plan.goneLeftOut) + "\n";
    context.print(out);
    // The failure comes last so that the files that could be sent are sent and the summary is
    // printed. unanswered is set only when differing files exist, so leftAlone is at least 1 and
    // these two cases cover it.
    if (unanswered && leftAlone == 1)
        throw CliFailure(kExitFailure,
                         translate("airh", "1 file differs from the backup's and was left alone; "
                                           "use --replace to replace it."));
    if (unanswered)
        throw CliFailure(kExitFailure,
                         translate("airh", "%1 files differ from the backup's and were left "
                                           "alone; use --replace to replace them.")
                             .arg(leftAlone));
}

}  // namespace airh::cli
