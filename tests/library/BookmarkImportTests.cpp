// Browsers' bookmark exports read into the handset's folders and numbers, and the checks that keep
// a list the handset cannot take from being sent.
#include <gtest/gtest.h>

#include "BookmarkFaults.h"
#include "BookmarkImport.h"
#include "BookmarkLimits.h"
#include "TestSupport.h"

using namespace airh;
using airh::test::bookmark;
using airh::test::bookmarkFixture;

namespace {

// A browser's export (Chromium's shape) of the given folders, each with its links, in this order.
std::string browserExport(const std::vector<std::pair<std::string, int>>& folders) {
    std::string html = std::string(kBookmarkFileDoctype) +
                       "\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                       "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
    int site = 0;
    for (const auto& [title, links] : folders) {
        html += "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\">" + title +
                "</H3>\n    <DL><p>\n";
        for (int i = 0; i < links; ++i, ++site) {
            const std::string n = std::to_string(site);
            html += "        <DT><A HREF=\"https://site" + n + ".example.com/\" ADD_DATE=\"17000" +
                    n + "\">Site " + n + "</A>\n";
        }
        html += "    </DL><p>\n";
    }
    return html + "</DL><p>\n";
}

TEST(BrowserBookmarks, MapToTheHandsetsFoldersAndNumbersAsTheirUserExpects) {
    struct Case {
        const char* name;
        BookmarkImport imported;
        std::vector<AirHBookmark> bookmarks;
        std::vector<SkippedBookmark> skipped;
    };
    const Case cases[] = {
        // Bookmarks bar with a folder in it and a folder in that one, a bookmarklet, a bookmark
        // outside every folder, an ICON data URI, entities.
        {"chromium.html",
         importBookmarksFile(bookmarkFixture("chromium.html")),
         {bookmark("Example Domain", "https://www.example.com/", 0, 0),
          bookmark("ニュース & 天気", "https://news.example.jp/", 1, 0),
          bookmark("Guide 'v2' <draft>", "https://docs.example.org/guide?lang=en&v=2", 0, 1),
          bookmark("Old site", "http://old.example.org/", 0, 2),
          bookmark("Issues", "https://tracker.example.org/issues", 1, 1),
          bookmark("Search", "https://search.example.com/", 2, 0),
          bookmark("料理レシピ", "https://recipes.example.com/", 0, 3)},
         {{"Show title", "javascript:(function(){alert(document.title);})();"}}},
        // Menu bookmarks outside any folder (before and after the toolbar folder), place: and
        // file: bookmarks, descriptions, separators, an upper-case scheme.
        {"firefox.html",
         importBookmarksFile(bookmarkFixture("firefox.html")),
         {bookmark("Getting Started", "https://www.example.org/start", 0, 0),
          bookmark("PHS - Encyclopedia", "https://encyclopedia.example.org/wiki/PHS", 0, 1),
          bookmark("Tips", "https://www.example.org/tips", 1, 1),
          bookmark("Menu again", "http://menu.example.org/", 1, 0),
          bookmark("Upper-case scheme", "HTTPS://SHOUT.EXAMPLE.NET/", 0, 2)},
         {{"Recently Bookmarked", "place:parent=menu________&sort=12&maxResults=10"},
          {"Recent Tags", "place:sort=14&type=6&maxResults=10"},
          {"Local notes", "file:///home/user/notes.html"}}},
        // Japanese titles, a numeric reference (①), a data: bookmark.
        {"japanese.html",
         importBookmarksFile(bookmarkFixture("japanese.html")),
         {bookmark("東京の天気 ①", "https://tenki.example.jp/forecast/13/", 0, 0),
          bookmark("時刻表 \"快速\"", "https://train.example.jp/%E6%99%82%E5%88%BB%E8%A1%A8", 1, 0),
          bookmark("カフェ ☕ 銀座", "https://cafe.example.jp/", 0, 1),
          bookmark("本屋 〜 新宿", "https://books.example.jp/", 1, 1)},
         {{"メモ", "data:text/html,%3Ch1%3Ememo%3C%2Fh1%3E"}}},
        // Lower-case tags, unquoted and single-quoted values, markup inside a title, a link
        // without HREF; a heading that reads like ours is only a title in a browser's file.
        {"lower case",
         importBookmarks(R"html(<!doctype netscape-bookmark-file-1>
<!-- a comment with <A HREF="http://not-a-link/">inside</A> -->
<dl><p>
  <dt><a href="http://top/" add_date="1700000000">Top</a>
  <dt><h3 add_date="1">Folder 7</h3>
  <dl><p>
    <dt><a href=http://seven/ icon="data:x">Seven</a>
  </dl><p>
  <dt><a href='http://top2/'>Top 2 <b>bold</b></a>
  <dt><a>No href</a>
</dl><p>
)html",
                         BookmarkFormat::Html),
         {bookmark("Top", "http://top/", 0, 0), bookmark("Seven", "http://seven/", 0, 1),
          bookmark("Top 2 bold", "http://top2/", 1, 0)},
         {{"No href", std::nullopt}}},
        // A link left open, as hand-edited files have them: it ends where the next entry begins,
        // and the parser's repairs of the markup after it add no bookmarks.
        {"a link left open",
         importBookmarks(std::string(kBookmarkFileDoctype) + R"html(
<DL><p>
    <DT><A HREF="https://one.example.com/">One
    <DT><H3>Reading</H3>
    <DL><p>
        <DT><A HREF="https://two.example.com/">Two</A>
    </DL><p>
    <DT><A HREF="https://three.example.com/">Three</A>
</DL><p>
)html",
                         BookmarkFormat::Html),
         {bookmark("One\n    ", "https://one.example.com/", 0, 0),
          bookmark("Two", "https://two.example.com/", 0, 1),
          bookmark("Three", "https://three.example.com/", 1, 0)},
         {}},
        // A folder holding only bookmarklets takes no handset folder.
        {"bookmarklets only",
         importBookmarks(std::string(kBookmarkFileDoctype) + R"html(
<DL><p>
    <DT><H3>Tools</H3>
    <DL><p>
        <DT><A HREF="javascript:print()">Print</A>
    </DL><p>
    <DT><H3>Reading</H3>
    <DL><p>
        <DT><A HREF="https://read.example.com/">Read</A>
    </DL><p>
</DL><p>
)html",
                         BookmarkFormat::Html),
         {bookmark("Read", "https://read.example.com/", 0, 0)},
         {{"Print", "javascript:print()"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.imported.bookmarks, c.bookmarks);
        EXPECT_EQ(c.imported.skipped, c.skipped);
        EXPECT_TRUE(c.imported.mergedFolders.empty());
    }
}

TEST(BrowserBookmarks, FoldersBeyondTheTwentiethGoIntoTheLastAndAreNamed) {
    std::vector<std::pair<std::string, int>> folders;
    for (int i = 1; i <= 22; ++i) folders.emplace_back("Folder title " + std::to_string(i), 2);
    const BookmarkImport imported = importBookmarks(browserExport(folders), BookmarkFormat::Html);

    ASSERT_EQ(imported.bookmarks.size(), 44u);
    for (std::size_t i = 0; i < 38; ++i) {
        EXPECT_EQ(imported.bookmarks[i].folder(), int(i / 2)) << i;
        EXPECT_EQ(imported.bookmarks[i].number(), int(i % 2)) << i;
    }
    // Folders 20, 21 and 22 share the last handset folder, numbered on in file order.
    for (std::size_t i = 38; i < 44; ++i) {
        EXPECT_EQ(imported.bookmarks[i].folder(), 19) << i;
        EXPECT_EQ(imported.bookmarks[i].number(), int(i - 38)) << i;
    }
    EXPECT_EQ(imported.mergedFolders,
              (std::vector<std::optional<std::string>>{"Folder title 21", "Folder title 22"}));
    EXPECT_TRUE(findBookmarkFaults(imported.bookmarks).empty());

    // Exactly twenty: nothing merged.
    folders.resize(20);
    EXPECT_TRUE(importBookmarks(browserExport(folders), BookmarkFormat::Html).mergedFolders.empty());
}

TEST(BrowserBookmarks, AnExportThatLosesOurNumbersIsMappedAsABrowsersFile) {
    // Our export after a browser took it in and wrote it out again: the headings are still ours,
    // the NUMBER attributes are gone. The headings are then plain titles.
    std::string html = bookmarksToHtml({bookmark("A", "http://a/", 5, 0),
                                        bookmark("B", "http://b/", 9, 3),
                                        bookmark("C", "http://c/", 2, 3)});
    for (std::size_t at; (at = html.find(" NUMBER=")) != std::string::npos;)
        html.erase(at, html.find('>', at) - at);
    EXPECT_EQ(importBookmarks(html, BookmarkFormat::Html).bookmarks,
              (std::vector<AirHBookmark>{bookmark("A", "http://a/", 0, 0),
                                         bookmark("B", "http://b/", 0, 1),
                                         bookmark("C", "http://c/", 1, 1)}));
}

TEST(BookmarkFaults, EachBookmarkTheHandsetCannotTakeIsNamedWithWhy) {
    const std::string longURL = "http://example.com/" + std::string(238, 'a');  // 257 bytes
    struct Case {
        const char* what;
        AirHBookmark bookmark;
        std::optional<BookmarkFault> fault;
    };
    // Each in a place of its own: a shared number is a fault of the list (below).
    const Case cases[] = {
        {"a plain one", bookmark("Search", "https://search.example.com/", 99, 19), std::nullopt},
        {"absent texts", bookmark(std::nullopt, std::nullopt, 0, 0), std::nullopt},
        {"256 bytes", bookmark("n", longURL.substr(0, 256), 1, 0), std::nullopt},
        {"257 bytes", bookmark("n", longURL, 2, 0), BookmarkFault::URLTooLong},
        {"129 double-byte characters",
         bookmark("n", [] { std::string s = "http://"; for (int i = 0; i < 129; ++i) s += "あ"; return s; }(), 3, 0),
         BookmarkFault::URLTooLong},
        // The record's check lets such a URL through at any length; it would go out empty.
        {"a URL Shift_JIS cannot carry", bookmark("n", longURL + "☕", 4, 0),
         BookmarkFault::URLNotEncodable},
        {"a name Shift_JIS cannot carry", bookmark("カフェ ☕", "http://c/", 5, 0),
         BookmarkFault::NameNotEncodable},
        {"a name too long for a frame", bookmark(std::string(4100, 'n'), "http://c/", 6, 0),
         BookmarkFault::TooLong},
        {"number 100", bookmark("n", "http://c/", 100, 0), BookmarkFault::NumberOutOfRange},
        {"number -1", bookmark("n", "http://c/", -1, 0), BookmarkFault::NumberOutOfRange},
        {"folder 20", bookmark("n", "http://c/", 0, 20), BookmarkFault::FolderOutOfRange},
        {"folder -1", bookmark("n", "http://c/", 0, -1), BookmarkFault::FolderOutOfRange},
        // The handset's browser opens web pages only, as a browser's import already keeps to.
        {"an ftp URL", bookmark("n", "ftp://files.example.com/", 7, 0), BookmarkFault::URLNotWebPage},
        {"a bookmarklet", bookmark("n", "javascript:alert(1)", 8, 0), BookmarkFault::URLNotWebPage},
        {"an empty URL", bookmark("n", "", 9, 0), BookmarkFault::URLNotWebPage},
        {"a scheme in capitals", bookmark("n", "HTTPS://SHOUT.EXAMPLE/", 10, 0), std::nullopt},
        {"a web address without its scheme", bookmark("n", "www.example.com", 11, 0),
         BookmarkFault::URLNotWebPage},
    };
    std::vector<AirHBookmark> list;
    std::vector<std::pair<std::size_t, BookmarkFault>> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bookmarkFault(c.bookmark), c.fault);
        if (c.fault) expected.emplace_back(list.size(), *c.fault);
        list.push_back(c.bookmark);
    }
    const BookmarkListFaults faults = findBookmarkFaults(list);
    EXPECT_EQ(faults.bookmarks, expected);
    EXPECT_FALSE(faults.tooMany);
    EXPECT_STREQ(bookmarkFaultText(BookmarkFault::URLTooLong), msg::kURLTooLong);
}

TEST(BookmarkFaults, BookmarksOfAFolderThatShareANumberAreAllNamed) {
    const std::vector<AirHBookmark> list = {
        bookmark("A", "http://a/", 0, 3),
        bookmark("B", "http://b/", 1, 3),
        bookmark("Same number, other folder", "http://c/", 1, 5),
        bookmark("D", "http://d/", 1, 3),
        // A fault of its own comes first, and it still holds the number against the other.
        bookmark("E ☕", "http://e/", 4, 3),
        bookmark("F", "http://f/", 4, 3),
        // Outside the handset's folders nothing is written, so no number is taken there.
        bookmark("G", "http://g/", 2, 25),
        bookmark("H", "http://h/", 2, 25),
    };
    EXPECT_EQ(findBookmarkFaults(list).bookmarks,
              (std::vector<std::pair<std::size_t, BookmarkFault>>{
                  {1, BookmarkFault::NumberTaken},
                  {3, BookmarkFault::NumberTaken},
                  {4, BookmarkFault::NameNotEncodable},
                  {5, BookmarkFault::NumberTaken},
                  {6, BookmarkFault::FolderOutOfRange},
                  {7, BookmarkFault::FolderOutOfRange},
              }));
    // On its own each bookmark in the handset's folders but E is fine: the clashes are the list's.
    for (std::size_t i = 0; i < 6; ++i) {
        if (i != 4) {
            EXPECT_EQ(bookmarkFault(list[i]), std::nullopt) << i;
        }
    }
}

TEST(BookmarkFaults, MoreThanAHundredIsTooMany) {
    // 101 bookmarks in a browser's bookmarks bar: one handset folder, numbered on past 99.
    const BookmarkImport imported =
        importBookmarks(browserExport({{"Bookmarks bar", 101}}), BookmarkFormat::Html);
    ASSERT_EQ(imported.bookmarks.size(), 101u);
    BookmarkListFaults faults = findBookmarkFaults(imported.bookmarks);
    EXPECT_TRUE(faults.tooMany);
    EXPECT_EQ(faults.bookmarks,
              (std::vector<std::pair<std::size_t, BookmarkFault>>{{100, BookmarkFault::NumberOutOfRange}}));

    std::vector<AirHBookmark> hundred(imported.bookmarks.begin(), imported.bookmarks.begin() + 100);
    EXPECT_TRUE(findBookmarkFaults(hundred).empty());
}

}  // namespace
