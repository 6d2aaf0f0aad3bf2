// bookmarks export and bookmarks import: the handset's browser bookmarks as files.
#include "BookmarkCommands.h"

#include <cstdio>
#include <filesystem>

#include "BookmarkFaults.h"
#include "BookmarkImport.h"
#include "BookmarkLimits.h"
#include "CliFailure.h"
#include "UserText.h"
#include "TextUtil.h"

namespace airh::cli {

namespace {

// At most this many bookmarks are named in one message; the rest are counted.
constexpr std::size_t kMaxNamed = 20;
// Bookmarklets run to kilobytes; a warning shows their beginning.
constexpr std::size_t kShownLocationBytes = 60;

// A failure of a local file for the terminal: the file, then the library's message and the
// system's reason in the user's language.
CliFailure fileFailure(const std::string& path, const AirHPhoneException& error) {
    return CliFailure(kExitFailure, path + ": " + failureText(error));
}

// Standard output is flushed first so that a warning does not overtake text printed earlier when
// both streams go to the same terminal.
void warn(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", translate("airh", "airh: warning: %1").arg(message).c_str());
}

// The limit counts bytes of the input, before printableText and the dots. If a three-byte
// character fills bytes 58 to 60 and the limit is 60, the cut steps back over the continuation
// bytes 60 and 59 and stops at 58, so the character is dropped whole.
std::string shortened(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return printableText(text);
    // Cut at a character boundary.
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return printableText(text.substr(0, bytes)) + "...";
}

// The index counts from 0 and the text from 1: index 0 with the name "News" gives "bookmark 1
// (News)", and without a name just "bookmark 1".
std::string describeBookmark(std::size_t index, const std::optional<std::string>& name) {
    std::string which = translate("airh", "bookmark %1").arg(index + 1);
    if (name) which += " (" + printableText(*name) + ")";
    return which;
}

// Lines of a list that names at most kMaxNamed items, then counts the rest.
void appendNamed(std::string& message, const std::vector<std::string>& items) {
    // Each item brings its own line break, so the message must not end in one. Of 23 items, 20 are
    // named and "and 3 more" follows; with exactly 20 there is no closing line.
    for (std::size_t i = 0; i < items.size() && i < kMaxNamed; ++i) message += "\n  " + items[i];
    if (items.size() > kMaxNamed)
        message += "\n  " + translate("airh", "and %1 more").arg(items.size() - kMaxNamed);
}

// Both warnings only inform: the import carries on with the bookmarks that remain, and nothing is
// printed when no bookmark was skipped and no folder merged.
void warnOfWhatStaysBehind(const BookmarkImport& imported) {
    if (!imported.skipped.empty()) {
        std::vector<std::string> named;
        for (const SkippedBookmark& skipped : imported.skipped) {
            std::string location = skipped.location
                                       ? shortened(*skipped.location, kShownLocationBytes)
                                       : std::string(translate("airh", "no URL"));
            named.push_back(printableText(skipped.name.value_or("")) + " (" + location + ")");
        }
        std::string message =
            named.size() == 1
                ? translate("airh",
                            "skipped %1 bookmark that the handset cannot open (only http: and "
                            "https: go):")
                      .arg(named.size())
                : translate("airh",
                            "skipped %1 bookmarks that the handset cannot open (only http: and "
                            "https: go):")
                      .arg(named.size());
        appendNamed(message, named);
        warn(message);
    }
    if (!imported.mergedFolders.empty()) {
        std::vector<std::string> named;
        for (const std::optional<std::string>& title : imported.mergedFolders)
            named.push_back(title ? printableText(*title)
                                  : std::string(translate("airh",
                                                          "(the bookmarks outside every folder)")));
        // Folders are numbered from 0, so the last one is the count less 1: with 5 folders, the
        // message would name folder 4.
        std::string message =
            translate("airh",
                      "the handset has %1 folders; the bookmarks of these folders go into folder "
                      "%2 as well:")
                .arg(kBookmarkFolderCount, kBookmarkFolderCount - 1);
        appendNamed(message, named);
        warn(message);
    }
}

// Refuses the list, naming every bookmark at fault, when the handset cannot take it as it stands.
void refuseFaults(const std::string& path, const std::vector<AirHBookmark>& bookmarks) {
    const BookmarkListFaults faults = findBookmarkFaults(bookmarks);
    if (faults.empty()) return;
    std::string message =
        translate("airh", "%1: the handset cannot take these bookmarks; nothing was sent.")
            .arg(path);
    std::vector<std::string> named;
    // The faults carry indexes into the list that was checked, so names must be looked up in that
    // same list, in its original order.
    for (const auto& [index, fault] : faults.bookmarks)
        named.push_back(describeBookmark(index, bookmarks[index].bookmarkName()) + ": " +
                        libraryText(bookmarkFaultText(fault)));
    appendNamed(message, named);
    // Too many bookmarks and faults in single ones can be reported together. Each list has its own
    // limit of kMaxNamed lines.
    if (faults.tooMany) {
        message += "\n" + libraryText(msg::kTooManyBookmarks) + " " +
                   translate("airh", "The file holds %1; over the limit:").arg(bookmarks.size());
        std::vector<std::string> over;
        // The first kMaxBookmarks fit, so the surplus starts at that index.
        for (std::size_t i = kMaxBookmarks; i < bookmarks.size(); ++i)
            over.push_back(describeBookmark(i, bookmarks[i].bookmarkName()));
        appendNamed(message, over);
    }
    throw CliFailure(kExitFailure, message);
}

}  // namespace

void exportBookmarks(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    // An explicit format wins, then the output file's extension, then the property list. Without
    // an explicit format, "out.json" gives JSON, while "out.txt" and standard output give a
    // property list.
    BookmarkFormat format = BookmarkFormat::Plist;
    if (invocation.format) {
        format = *invocation.format;
    } else if (invocation.outputPath) {
        format = bookmarkFormatForPath(*invocation.outputPath).value_or(BookmarkFormat::Plist);
    }

    std::vector<AirHBookmark> bookmarks;
    // The whole list is read before any output is written, so an exception here leaves an existing
    // file untouched.
    context.runTransaction([&](AirHPhone& phone, const std::string& password) {
        return phone.readBookmarks(bookmarks, password, context.progress());
    });
    if (!invocation.outputPath) {
        context.print(formatBookmarks(bookmarks, format));
        return;
    }
    try {
        writeBookmarksFile(*invocation.outputPath, bookmarks, format, true);
    } catch (const AirHPhoneException& error) {
        throw fileFailure(*invocation.outputPath, error);
    }
}

void importBookmarks(CommandContext& context) {
    const std::string& path = context.invocation().operands.front();
    // The name alone decides whether the import can go on, and a wrong ending is a usage error
    // raised before the file is opened.
    if (!bookmarkFormatForPath(path)) {
        throw UsageError(
            translate("airh", "%1: the file name must end in .plist, .json, .html or .htm")
                .arg(path));
    }
    // With an error code this test does not throw. A path that does not exist simply counts as no
    // folder, and it is left to the import below to report it.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        throw CliFailure(kExitFailure, translate("airh", "%1: is a folder").arg(path));
    }
    BookmarkImport imported;
    try {
        imported = importBookmarksFile(path);
    } catch (const BookmarkFileError& error) {
        // The text of a BookmarkFileError is shown as it stands after the path, while other
        // failures go through failureText.
        throw CliFailure(kExitFailure, path + ": " + error.what());
    } catch (const AirHPhoneException& error) {
        throw fileFailure(path, error);
    }
    // The warnings come before the refusal, so the user learns of skipped bookmarks even when the
    // rest are then refused.
    warnOfWhatStaysBehind(imported);
    refuseFaults(path, imported.bookmarks);

    // Reached only if refuseFaults returned, so the handset is sent a list in which no fault was
    // found.
    context.runTransaction([&](AirHPhone& phone, const std::string& password) {
        return phone.writeBookmarks(imported.bookmarks, password, context.progress());
    });
}

}  // namespace airh::cli
