#pragma once
// A bookmark file read for the handset: the bookmarks with their handset folders and numbers, and
// what of the file does not go to the handset.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AirHBookmark.h"
#include "BookmarkFormats.h"

namespace airh {

// A bookmark of a browser's file that is not a web page (javascript:, place:, file:, data:, ...),
// which the handset's browser could not open.
struct SkippedBookmark {
    std::optional<std::string> name;
    std::optional<std::string> location;
    bool operator==(const SkippedBookmark&) const = default;
};

struct BookmarkImport {
    // In the order of the file.
    std::vector<AirHBookmark> bookmarks;
    std::vector<SkippedBookmark> skipped;
    // The titles of the browser folders beyond the handset's 20 folders, in file order, whose
    // bookmarks went into the last folder (19) with those of the 20th; none stands for the
    // bookmarks outside every folder.
    std::vector<std::optional<std::string>> mergedFolders;
};

// Reads a bookmark list as the handset will hold it.
//
// A property list or a JSON file, and an HTML bookmark file that this program exported (all of
// its links carry a NUMBER attribute and lie straight in "Folder N" headings), come back exactly
// as they were written.
//
// Any other HTML bookmark file is a browser's, mapped as its user expects:
// - bookmarks are grouped by the browser folder that holds them directly (the folder's own
//   subfolders are groups of their own), and bookmarks outside any folder form one group;
// - the groups take handset folders 0, 1, 2, ... in the order in which each group's first bookmark
//   appears in the file; groups beyond the 20th all go into folder 19 (mergedFolders);
// - the bookmarks of each handset folder are numbered 0, 1, 2, ... in file order;
// - only web pages (isWebLocation) are taken; the others are skipped, and a folder that holds no
//   other takes no handset folder.
// Raises BookmarkFileError (or AirHPhoneException of kind NotABookmarkList for a property list
// that is not a bookmark list). The limits of the handset are not checked here: see
// findBookmarkFaults.
BookmarkImport importBookmarks(std::string_view data, BookmarkFormat format);

// The same from a file, whose extension names the format (bookmarkFormatForPath). Raises as
// importBookmarks, BookmarkFileError for an extension of no format, and as readBookmarkFileData.
BookmarkImport importBookmarksFile(const std::filesystem::path& path);

}  // namespace airh
