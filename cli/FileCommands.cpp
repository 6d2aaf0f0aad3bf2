// list, get and put: the handset's files from a terminal.
#include "FileCommands.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "CliFailure.h"
#include "UserText.h"
#include "FileListFormat.h"
#include "FileTypeTable.h"
#include "HandsetNames.h"
#include "InterruptCleanup.h"
#include "LocalNames.h"
#include "TextUtil.h"
#include "UploadRun.h"
#include "UploadSource.h"

namespace fs = std::filesystem;

namespace airh::cli {

namespace {

void removeAll(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

}  // namespace

void listFiles(CommandContext& context) {
    std::vector<AirHFile> files = context.readDirectory();
    context.print(context.invocation().json ? fileListJson(files) : fileTable(files));
}

void getFiles(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    fs::path folder = invocation.destinationFolder.value_or(".");
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        throw CliFailure(kExitFailure, translate("airh", "%1: not a folder").arg(folder.string()));
    }

    std::vector<AirHFile> files = context.readDirectory();
    // A name finds every file shown under it: two handset names can look alike (87 90 and
    // 81 E0 are both ≒), and then both are copied, each under its own free local name. A file
    // that several of the names find is copied once.
    std::vector<AirHFile> sources;
    std::vector<bool> chosen(files.size(), false);
    std::string missing;
    for (const std::string& name : invocation.operands) {
        std::vector<std::size_t> found = filesShownAs(files, name);
        if (found.empty()) missing += (missing.empty() ? "" : ", ") + printableText(name);
        for (std::size_t i : found) {
            if (chosen[i]) continue;
            chosen[i] = true;
            sources.push_back(files[i]);
        }
    }
    if (!missing.empty()) {
        throw CliFailure(kExitFailure, libraryText(msg::kFileNotFound) + " (" + missing + ")");
    }

    // The handset's names are made safe and free in the folder, and each is claimed at once
    // with an empty placeholder, so that two files of one run never share a name.
    std::vector<std::string> created;
    std::vector<std::int64_t> sizes;
    try {
        for (const AirHFile& source : sources) {
            fs::path path = createPlaceholder(folder, safeFileName(source.fileName().value_or("")));
            created.push_back(path.string());
            sizes.push_back(source.fileSize());
        }
    } catch (...) {
        removeAll(created);
        throw;
    }

    // The library takes each completed file off the front of this list, so whatever is left
    // after a failure is what this run made and did not complete.
    std::vector<std::string> pending = created;
    try {
        // With several files, a first Ctrl-C lets the file under way complete.
        InterruptCleanup onInterrupt(created, created.size() > 1);
        context.runTransaction([&](AirHPhone& phone, const std::string& password) {
            pending = created;
            // Called back by the library on this thread, between its own changes of pending.
            CompletionTracker tracker(context.progress(sizes), onInterrupt,
                                      [&] { return created.size() - pending.size(); });
            return phone.readFileFrom(sources, pending, password, tracker);
        });
    } catch (...) {
        removeAll(pending);
        throw;
    }
    // Stopped between files: the placeholders of the files not begun go.
    removeAll(pending);
    const std::size_t completed = created.size() - pending.size();
    std::string written;
    for (std::size_t i = 0; i < completed; ++i) written += printableText(created[i]) + "\n";
    context.print(written);
    // A copy that a Ctrl-C stopped between files has done what it says, and no more.
    if (!pending.empty()) {
        throw CliFailure(kExitStopped,
                         translate("airh", "Stopped after %1 of %2 files; the others were not copied.")
                             .arg(completed, created.size()));
    }
}

namespace {

// Refuses, naming them, the uploads that would replace a file the handset already holds.
void refuseReplacing(CommandContext& context, const std::vector<std::string>& names) {
    const std::vector<std::string>& paths = context.invocation().operands;
    std::vector<AirHFile> files = context.readDirectory();
    std::vector<std::string> clashes;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::optional<std::size_t> held = fileReplacedByUpload(files, paths[i]);
        if (!held) continue;
        // A name that shares its bytes with another is shown as the handset lists it too.
        std::string clash = printableText(names[i]);
        const std::optional<std::string>& listed = files[*held].fileName();
        if (listed && *listed != names[i]) {
            clash = translate("airh", "%1 (listed as %2)").arg(clash, printableText(*listed));
        }
        if (std::find(clashes.begin(), clashes.end(), clash) == clashes.end()) {
            clashes.push_back(clash);
        }
    }
    if (clashes.empty()) return;
    std::string list;
    for (const std::string& clash : clashes) list += (list.empty() ? "" : ", ") + clash;
    throw CliFailure(kExitFailure, translate("airh", "The AIR-EDGE PHONE already has a file named "
                                                     "%1. Nothing was sent; use --replace to "
                                                     "replace it.")
                                       .arg(list));
}

}  // namespace

void putFiles(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    // Everything that can be known locally is checked before the handset is touched, so that
    // a bad argument never leaves half of the files sent.
    FileTypeTable types = FileTypeTable::load(FileTypeTable::defaultPath());
    std::vector<std::int64_t> sizes;
    std::vector<std::string> names;
    for (const std::string& path : invocation.operands) {
        try {
            sizes.push_back(UploadSource::open(path, types).size());
        } catch (const AirHPhoneException& refused) {
            throw CliFailure(kExitFailure, translate("airh", "%1: %2 Nothing was sent.")
                                               .arg(path, failureText(refused)));
        }
        names.push_back(uploadName(path));
    }
    if (!invocation.replace) refuseReplacing(context, names);
    std::vector<AirHFile> sent = sendFilesToHandset(context, invocation.operands, {}, sizes);
    if (!invocation.noConfirm) confirmStoredOnHandset(context, sent);
}

}  // namespace airh::cli
