#pragma once
// The HTML bookmark file as browsers write it, read into its folders and links: nested
// <DL><p> lists, <DT><H3> folder headings, <DT><A HREF=...> links, in either letter case.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace airh {

struct BrowserBookmarkFile {
    struct Folder {
        std::string title;
    };
    struct Link {
        std::string title;
        std::optional<std::string> href;    // none without an HREF attribute
        std::optional<std::string> number;  // the NUMBER attribute as written, if any
        // The folder whose list holds the link directly (an index into folders); none for a link
        // outside every folder.
        std::optional<std::size_t> folder;
    };

    // In the order of their headings in the file.
    std::vector<Folder> folders;
    // In the order of the file.
    std::vector<Link> links;

    // Texts come back with their character references resolved and tags inside them dropped.
    // Comments, other elements and the text between elements (descriptions, separators) are
    // passed over. Raises BookmarkFileError, naming the line, for a file that does not begin with
    // the bookmark file's doctype or breaks off inside a tag, a comment or a heading's or link's
    // text.
    static BrowserBookmarkFile read(std::string_view data);
};

}  // namespace airh
