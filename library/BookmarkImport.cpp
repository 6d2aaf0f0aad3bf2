// A bookmark file read into the handset's folders and numbers: our own files as they were
// written, a browser's export by its folders.
#include "BookmarkImport.h"

#include <algorithm>
#include <array>
#include <map>

#include "BookmarkArchive.h"
#include "BookmarkFaults.h"
#include "BookmarkLimits.h"
#include "BrowserBookmarkFile.h"

namespace airh {

namespace {

using Link = BrowserBookmarkFile::Link;

// A NUMBER attribute as our export writes it: a whole number, possibly negative.
std::optional<std::int32_t> wholeNumber(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// The handset folder that a heading "Folder 12" of our own export names.
std::optional<std::int32_t> folderOfTitle(std::string_view title) {
    const std::string_view prefix = kHtmlFolderTitle;
    if (title.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view digits = title.substr(prefix.size());
    if (!digits.empty() && digits[0] == '-') return std::nullopt;
    return wholeNumber(digits);
}

// Where a link of our own export puts its bookmark: the folder of its heading and its number.
// None for a link that our export would not have written so.
std::optional<std::pair<std::int32_t, std::int32_t>> exportedPlace(const BrowserBookmarkFile& file,
                                                                   const Link& link) {
    if (!link.folder || !link.number) return std::nullopt;
    const std::optional<std::int32_t> folder = folderOfTitle(file.folders[*link.folder].title);
    const std::optional<std::int32_t> number = wholeNumber(*link.number);
    if (!folder || !number) return std::nullopt;
    return std::pair(*folder, *number);
}

AirHBookmark makeBookmark(const Link& link, std::int32_t folder, std::int32_t number) {
    AirHBookmark bookmark;
    bookmark.setBookmarkName(link.title);
    bookmark.setLocation(link.href);
    bookmark.setFolder(folder);
    bookmark.setNumber(number);
    return bookmark;
}

BookmarkImport importOwnExport(const BrowserBookmarkFile& file) {
    BookmarkImport imported;
    for (const Link& link : file.links) {
        const auto [folder, number] = *exportedPlace(file, link);
        imported.bookmarks.push_back(makeBookmark(link, folder, number));
    }
    return imported;
}

BookmarkImport importBrowserExport(const BrowserBookmarkFile& file) {
    BookmarkImport imported;
    // The group of each browser folder (none: outside every folder), in the order of their first
    // bookmark that the handset takes.
    std::map<std::optional<std::size_t>, std::int32_t> groups;
    std::array<std::int32_t, kBookmarkFolderCount> nextNumber{};
    for (const Link& link : file.links) {
        if (!link.href || !isWebLocation(*link.href)) {
            imported.skipped.push_back({link.title, link.href});
            continue;
        }
        const auto [group, isNew] =
            groups.try_emplace(link.folder, static_cast<std::int32_t>(groups.size()));
        const std::int32_t folder = std::min(group->second, kBookmarkFolderCount - 1);
        if (isNew && group->second >= kBookmarkFolderCount)
            imported.mergedFolders.push_back(
                link.folder ? std::optional(file.folders[*link.folder].title) : std::nullopt);
        imported.bookmarks.push_back(makeBookmark(link, folder, nextNumber[folder]++));
    }
    return imported;
}

}  // namespace

BookmarkImport importBookmarks(std::string_view data, BookmarkFormat format) {
    switch (format) {
    case BookmarkFormat::Plist: return {bookmarksFromPlist(data), {}, {}};
    case BookmarkFormat::Json: return {bookmarksFromJson(data), {}, {}};
    case BookmarkFormat::Html: break;
    }
    const BrowserBookmarkFile file = BrowserBookmarkFile::read(data);
    const bool ownExport = std::all_of(file.links.begin(), file.links.end(), [&](const Link& link) {
        return exportedPlace(file, link).has_value();
    });
    return ownExport ? importOwnExport(file) : importBrowserExport(file);
}

BookmarkImport importBookmarksFile(const std::filesystem::path& path) {
    const std::optional<BookmarkFormat> format = bookmarkFormatForPath(path.string());
    if (!format) throw BookmarkFileError("the file name must end in .plist, .json, .html or .htm");
    return importBookmarks(readBookmarkFileData(path), *format);
}

}  // namespace airh
