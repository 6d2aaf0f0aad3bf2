// The bookmark files every program writes and reads: JSON, the HTML bookmark file, how a file's
// form is chosen, and the files themselves.
#include <gtest/gtest.h>

#include <fstream>

#include "AirHPhoneException.h"
#include "BookmarkFormats.h"
#include "BookmarkImport.h"
#include "BrowserBookmarkFile.h"
#include "TestSupport.h"

using namespace airh;
using namespace airh::test;

namespace {

// Keeps only the bookmarks of an import and drops its skipped bookmarks and merged folders. The
// format is passed outright, so no path or extension plays a part. A BookmarkFileError passes
// through to the caller, which RefusesMalformedFiles relies on.
std::vector<AirHBookmark> readHtml(const std::string& html) {
    return importBookmarks(html, BookmarkFormat::Html).bookmarks;
}

// Bookmarks grouped by folder in ascending order, as the handset hands them back after a write.
const std::vector<AirHBookmark> kAwkward = {
    bookmark("Tom & Jerry <\"quoted\"> 'single'", "http://example.com/?a=1&b=<2>", 1, 0),
    bookmark("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x91\xA0", "http://example.jp/", 2, 0),
    bookmark("", "", 0, 3),
    bookmark("  spaced  ", "http://x/", 99, 19),
};

// The extension is matched without regard to case and is taken from the last path component alone,
// so "dir.json/file" has none. A bare ".json" still counts as JSON, although
// std::filesystem::path::extension() returns an empty extension for such a name.
TEST(BookmarkFormat, IsChosenByNameOrExtension) {
    struct Case {
        const char* path;
        std::optional<BookmarkFormat> format;
    };
    const Case cases[] = {
        {"list.plist", BookmarkFormat::Plist}, {"a/b.JSON", BookmarkFormat::Json},
        {"x.html", BookmarkFormat::Html},      {"x.HTM", BookmarkFormat::Html},
        {"x.txt", std::nullopt},               {"noextension", std::nullopt},
        {"dir.json/file", std::nullopt},       {".json", BookmarkFormat::Json},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(bookmarkFormatForPath(c.path), c.format);
    }
    // Format names, unlike extensions, must match in case: "HTML" names nothing, while the path
    // "x.HTM" is accepted above.
    EXPECT_EQ(bookmarkFormatNamed("json"), BookmarkFormat::Json);
    EXPECT_EQ(bookmarkFormatNamed("HTML"), std::nullopt);
}

// Null and "" must stay apart: kAwkward holds empty texts and the two entries added here hold
// absent ones. The last entry is in folder 0 after one in folder 19, so the comparison also shows
// that JSON keeps the list's own order, where the HTML export groups by folder.
TEST(JsonBookmarks, RoundTripKeepsAbsentTextsAbsent) {
    std::vector<AirHBookmark> list = kAwkward;
    list.push_back(bookmark(std::nullopt, std::nullopt, 5, 2));
    list.push_back(bookmark("only name", std::nullopt, 0, 0));
    std::string json = bookmarksToJson(list);
    // Pins the text itself, spacing and member order included, and that an absent text is written
    // as null, not left out.
    EXPECT_NE(json.find(R"({"name": null, "location": null, "number": 5, "folder": 2})"),
              std::string::npos)
        << json;
    EXPECT_EQ(bookmarksFromJson(json), list);
    EXPECT_EQ(bookmarksToJson({}), "[]\n");
    EXPECT_TRUE(bookmarksFromJson("[]").empty());
}

// A missing text reads as absent, not as "", and a missing number or folder as 0. A member the
// reader doesn't know, here "extra", is passed over whatever its value.
TEST(JsonBookmarks, MissingMembersTakeTheArchiveDefaults) {
    auto list = bookmarksFromJson(R"([{"location": "http://a/"}, {"name": "n", "extra": [1]}])");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], bookmark(std::nullopt, "http://a/", 0, 0));
    EXPECT_EQ(list[1], bookmark("n", std::nullopt, 0, 0));
}

TEST(JsonBookmarks, ReadsEveryStringEscape) {
    auto list = bookmarksFromJson(
        R"([{"name": "\u0041\u00e9\ud83d\ude00\u0000\"\\\/\b\f\n\r\t", "location": "\u65E5"}])");
    // An array, so that sizeof knows its length: the name has a NUL after its first 7 bytes, and a
    // string built from the bare pointer would end there. The 1 taken off below is the literal's
    // own terminator.
    const char kName[] = "A\xC3\xA9\xF0\x9F\x98\x80\0\"\\/\b\f\n\r\t";
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].bookmarkName(), std::string(kName, sizeof kName - 1));
    EXPECT_EQ(list[0].location(), "\xE6\x97\xA5");
}

TEST(JsonBookmarks, RefusesWhatIsNotABookmarkList) {
    struct Case {
        std::string json;
        const char* messagePart;
    };
    // Bookmarks, lines and columns are counted from 1. The text [{"name": "x"} is 14 characters
    // long, so its missing bracket is reported at column 15, just past the end. 4294967296 is
    // 2^32, which would turn into the valid folder 0 if it were cut down to 32 bits before the
    // range check.
    const Case cases[] = {
        {R"({"name": "x"})", "array of objects"},
        {R"([1])", "bookmark 1: not an object"},
        {R"([{}, {"name": 3}])", "bookmark 2: \"name\" must be a string or null"},
        {R"([{"location": true}])", "\"location\" must be a string or null"},
        {R"([{"number": 1.5}])", "\"number\" must be a whole number"},
        {R"([{"number": "7"}])", "\"number\" must be a whole number"},
        {R"([{"folder": 4294967296}])", "\"folder\" must be a whole number"},
        {R"([{"folder": null}])", "\"folder\" must be a whole number"},
        {R"([{"name": "x"})", "not valid JSON: line 1"},
        {"[{\"name\": \"x\"},\n  {\"name\" 1}]", "not valid JSON: line 2, column 11"},
        {R"([{"name": "\ud83d"}])", "not valid JSON: line 1"},  // a lone surrogate
        {"[{\"name\": \"\xFF\"}]", "not valid JSON: line 1"},   // not UTF-8
        {R"([{"number": 1e400}])", "not valid JSON: number overflow"},
        {"[] []", "not valid JSON: line 1"},
        {std::string(300, '['), "not valid JSON: the values are nested too deeply"},
        // Where the parser stopped and what it found there, in words of our own.
        {R"([{"name": "x"})", "not valid JSON: line 1, column 15: the file ends too soon"},
        {"", "not valid JSON: line 1, column 1: the file ends too soon"},
        {"[{\"name\": \"x\"},\n  {\"name\" 1}]", "not valid JSON: line 2, column 11: unexpected '1'"},
        {"[\n\n \xC3\xA9]", "not valid JSON: line 3, column 2: unexpected '\xC3\xA9'"},
        {"[{\"name\": \"a\xFF\"}]", "not valid JSON: line 1, column 13: a byte that is not UTF-8"},
        {"[{\"name\": \"a\tb\"}]", "not valid JSON: line 1, column 13: a control character (U+0009)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.json));
        try {
            // Getting past this call means nothing was thrown. An exception of another type isn't
            // caught here: it ends the test as a failure, and the cases after it don't run.
            bookmarksFromJson(c.json);
            ADD_FAILURE() << "accepted";
        } catch (const BookmarkFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos)
                << error.what();
        }
    }
}

// The one link of a file whose link has this HTML as its title and its HREF.
BrowserBookmarkFile::Link linkOf(const std::string& title, const std::string& href) {
    // Both arguments go into the markup as they stand, so the caller must escape them: a plain
    // double quote in href would end the attribute early.
    const BrowserBookmarkFile file = BrowserBookmarkFile::read(
        std::string(kBookmarkFileDoctype) + "\n<DL><p>\n    <DT><A HREF=\"" + href + "\">" + title +
        "</A>\n</DL><p>\n");
    // ASSERT_EQ can't be used in a function that returns a value, as it expands to a plain return.
    // The failure is recorded by hand and an empty link returned, so that links[0] is never read
    // from an empty list.
    if (file.links.size() != 1) {
        ADD_FAILURE() << file.links.size() << " links";
        return {};
    }
    return file.links[0];
}

TEST(HtmlText, WhatTheWriterEscapesReadsBackAsItWas) {
    // Line breaks become numeric references because an HTML parser turns a raw CR LF into a single
    // LF, and because a title must not spread over several lines of the file. A tab needs neither
    // and stays.
    EXPECT_EQ(htmlEscape("a&b<c>d\"e'f\r\ng\th"), "a&amp;b&lt;c&gt;d&quot;e&#39;f&#13;&#10;g\th");
    // The second text already looks escaped. Its "&amp;" has to go out as "&amp;amp;" to come back
    // as "&amp;".
    for (const std::string text : {"a&b<c>d\"e'f\r\ng\th", "&amp; &#39; &copy", "  spaced  ",
                                   "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x91\xA0", "x=1&y=<2>"}) {
        SCOPED_TRACE(text);
        const BrowserBookmarkFile::Link link = linkOf(htmlEscape(text), htmlEscape(text));
        EXPECT_EQ(link.title, text);
        EXPECT_EQ(link.href, text);
    }
}

TEST(HtmlText, CharacterReferencesResolveAsBrowsersResolveThem) {
    // Stands in for references to no valid character: zero, a lone surrogate (D800), a value past
    // the last code point 10FFFF, and a number too large for 32 bits.
    const char kReplacement[] = "\xEF\xBF\xBD";
    struct Case {
        const char* html;
        std::string text;
    };
    const Case cases[] = {
        {"&amp;&lt;&gt;&quot;&#39;&apos;", "&<>\"''"},
        // Named references beyond the few that exports write, HTML 5's own among them.
        {"caf&eacute;&nbsp;&hellip; &Eacute;&check;", "caf\xC3\xA9\xC2\xA0\xE2\x80\xA6 \xC3\x89\xE2\x9C\x93"},
        // Numeric ones, and the code points browsers read as windows-1252's.
        {"&#233;&#xE9;&#XE9;", "\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#128;&#x9F;", "\xE2\x82\xAC\xC5\xB8"},
        {"&#0;|&#xD800;|&#x110000;|&#99999999999;",
         std::string(kReplacement) + "|" + kReplacement + "|" + kReplacement + "|" + kReplacement},
        {"AT&T &bogus; &#; &#x; & ;", "AT&T &bogus; &#; &#x; & ;"},
        {"&amp;amp;", "&amp;"},  // resolved once, not twice
    };
    // Each case is tried as a title and as an HREF, since HTML resolves references differently in
    // text and in attribute values. The table keeps to input on which the two agree; names without
    // a semicolon, where they part, are checked after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(linkOf(c.html, "http://x/").title, c.text);
        EXPECT_EQ(linkOf("t", c.html).href, c.text);
    }
    // A few old names stand without their semicolon in text; in a URL such a name followed by
    // '=' is a query's parameter and stays as written.
    EXPECT_EQ(linkOf("&copy 2024 caf&eacute", "http://x/").title, "\xC2\xA9 2024 caf\xC3\xA9");
    // "&copy=" and "&not=" stay because '=' follows the bare name. "&amp;" and "&eacute;" end in a
    // semicolon and so resolve even inside a URL.
    EXPECT_EQ(linkOf("t", "http://q/?a=1&copy=2&not=3&amp;b=&eacute;").href,
              "http://q/?a=1&copy=2&not=3&b=\xC3\xA9");
}

TEST(HtmlText, IsReadAsUtf8WhateverTheFileDeclares) {
    const std::string title = "\xE6\x9D\xB1\xE4\xBA\xAC caf\xC3\xA9";  // 東京 café
    const std::string body = "\n<DL><p>\n    <DT><A HREF=\"http://x/\">" + title + "</A>\n</DL><p>\n";
    // The last head is empty: a file that declares no encoding must read the same as one that
    // declares UTF-8.
    for (const std::string head :
         {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">",
          "<meta charset=\"utf-8\">", ""}) {
        SCOPED_TRACE(head);
        const BrowserBookmarkFile file =
            BrowserBookmarkFile::read(std::string(kBookmarkFileDoctype) + "\n" + head + body);
        ASSERT_EQ(file.links.size(), 1u);
        EXPECT_EQ(file.links[0].title, title);
    }
    // Bytes that are not UTF-8 are not passed on as they stand: each one reads as U+FFFD, which
    // the handset cannot show, so the import names the bookmark.
    const BrowserBookmarkFile shiftJis = BrowserBookmarkFile::read(
        std::string(kBookmarkFileDoctype) + "\n<DL><p><DT><A HREF=\"http://x/\">\x93\x8C</A></DL>");
    ASSERT_EQ(shiftJis.links.size(), 1u);
    // Both bytes lie in 0x80 to 0xBF, which in UTF-8 can only continue a character and never begin
    // one, so two replacement characters are expected and not one.
    EXPECT_EQ(shiftJis.links[0].title, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(HtmlBookmarks, WritesOneFolderHeadingPerHandsetFolderInAscendingOrder) {
    // The list starts with folder 3, so headings in ascending order can come only from the
    // writer's grouping.
    std::vector<AirHBookmark> list = {bookmark("late", "http://3/", 4, 3),
                                      bookmark("early", "http://0/", 7, 0),
                                      bookmark("a<b", "http://q/?x=1&y=2", 12, 3)};
    std::string html = bookmarksToHtml(list);
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // "starts with" check.
    EXPECT_EQ(html.rfind("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n", 0), 0u);
    std::size_t folder0 = html.find("<H3>Folder 0</H3>");
    std::size_t folder3 = html.find("<H3>Folder 3</H3>");
    ASSERT_NE(folder0, std::string::npos);
    ASSERT_NE(folder3, std::string::npos);
    EXPECT_LT(folder0, folder3);
    // Folders without bookmarks get no heading, so reading back has to take the folder from the
    // heading's number and not from its position.
    EXPECT_EQ(html.find("Folder 1"), std::string::npos);
    EXPECT_NE(html.find(R"(<A HREF="http://q/?x=1&amp;y=2" NUMBER="12">a&lt;b</A>)"),
              std::string::npos)
        << html;
    // Within a folder, list order.
    EXPECT_LT(html.find("late"), html.find("a&lt;b"));
}

TEST(HtmlBookmarks, OurOwnExportComesBackExactlyAsItWas) {
    // Whatever the bookmarks hold: no location, one that is no web page, folders and numbers out
    // of the handset's range, texts across lines. (The export groups a list by folder, as the
    // handset's own list is.)
    const std::vector<std::vector<AirHBookmark>> lists = {
        {},
        kAwkward,
        {bookmark("no location", std::nullopt, 3, 5), bookmark("js", "javascript:void(0)", 4, 5)},
        {bookmark("multi\nline", "http://a/", 1, 1), bookmark("tab\there", "http://b/", 2, 1)},
        {bookmark("big", "http://big/", 123, 7), bookmark("far", "http://far/", -3, 42)},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(testing::PrintToString(list));
        // The line check below needs the break in "multi\nline" to be written as a reference. If a
        // link had no closing tag, find would return npos, the largest value, and the comparison
        // would fail as it should.
        const std::string html = bookmarksToHtml(list);
        EXPECT_EQ(readHtml(html), list);
        // One element a line, as importers that read line by line expect.
        for (std::size_t a = html.find("<DT><A"); a != std::string::npos; a = html.find("<DT><A", a + 1))
            EXPECT_LT(html.find("</A>", a), html.find('\n', a));
    }
}

// A link still open at the end of the file is refused, as the file may have been cut short. One
// that is followed by another entry is accepted and ends there, as the import tests show.
TEST(HtmlBookmarks, RefusesMalformedFiles) {
    struct Case {
        const char* html;
        const char* messagePart;
    };
    const Case cases[] = {
        {"<html><body>hello</body></html>", "must begin with <!DOCTYPE NETSCAPE-Bookmark-file-1>"},
        {"", "must begin with"},
        {"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><DT><A HREF=\"x\">never closed", "<a> is not closed"},
        {"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><DT><H3>Folder 1", "<h3> is not closed"},
        {"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n\n<DL><DT><A HREF=\"x", "line 3: a tag is not closed"},
        {"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><DT><A HREF=x", "a tag is not closed"},
        {"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<!-- open", "a comment is not closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        try {
            readHtml(c.html);
            ADD_FAILURE() << "accepted";
        } catch (const BookmarkFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos)
                << error.what();
        }
    }
}

TEST(HtmlBookmarks, AcceptsAByteOrderMarkAndALoneLessThanSign) {
    // The byte order mark comes before the doctype, so the check on how a file begins must skip
    // it. A '<' followed by a space can't open a tag in HTML and stays part of the title.
    auto list = readHtml(
        "\xEF\xBB\xBF<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><DT><A HREF=\"http://u/\">1 < 2</A></DL>");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].bookmarkName(), "1 < 2");
}

TEST(BookmarkFiles, EachFormatIsWrittenWholeAndNeverOverwrittenUnasked) {
    // Both lists are in ascending folder order. The HTML form groups by folder, so a list in
    // another order would not compare equal after reading.
    const std::vector<AirHBookmark> first{bookmark("A", "http://a/", 1, 0)};
    const std::vector<AirHBookmark> second{bookmark("B", "http://b/", 2, 1),
                                           bookmark("日本", "http://c/", 3, 2)};
    for (const char* name : {"list.plist", "list.json", "list.html"}) {
        SCOPED_TRACE(name);
        // A new directory for each format, so that the count of one entry at the end of the loop
        // body holds.
        TempDir dir;
        const auto path = dir.path() / name;
        // Dereferenced unchecked: a name added to the loop must have an extension that
        // bookmarkFormatForPath knows.
        const BookmarkFormat format = *bookmarkFormatForPath(name);

        writeBookmarksFile(path, first, format, false);
        EXPECT_EQ(importBookmarksFile(path).bookmarks, first);
        // The file holds exactly the bytes formatBookmarks returns, with nothing added on the way
        // to disk.
        EXPECT_EQ(readBookmarkFileData(path), formatBookmarks(first, format));

        // Without overwrite an existing file is refused and stays as it was.
        expectFailure([&] { writeBookmarksFile(path, second, format, false); },
                      msg::kCannotCreateFile);
        EXPECT_EQ(importBookmarksFile(path).bookmarks, first);

        writeBookmarksFile(path, second, format, true);
        EXPECT_EQ(importBookmarksFile(path).bookmarks, second);
        // No temporary file is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST(BookmarkFiles, FailuresNameTheirCause) {
    TempDir dir;
    const std::vector<AirHBookmark> list{bookmark("A", "http://a/", 1, 0)};
    expectFailure([&] { importBookmarksFile(dir.path() / "missing.plist"); }, msg::kCannotReadFile);
    // A directory with a known extension gets past the choice of format, so the failure comes from
    // the reading itself.
    std::filesystem::create_directory(dir.path() / "folder.json");
    expectFailure([&] { importBookmarksFile(dir.path() / "folder.json"); }, msg::kCannotReadFile);
    expectFailure(
        [&] { writeBookmarksFile(dir.path() / "no-folder" / "b.json", list, BookmarkFormat::Json, true); },
        msg::kCannotWriteFile);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the import opens it.
    std::ofstream(dir.path() / "other.plist") << "hello";
    expectFailure([&] { importBookmarksFile(dir.path() / "other.plist"); }, msg::kNotABookmarkList);
    // The content is a valid empty JSON list, so only the extension can be the reason for refusal:
    // the form is not guessed from what the file holds.
    std::ofstream(dir.path() / "list.txt") << "[]";
    EXPECT_THROW(importBookmarksFile(dir.path() / "list.txt"), BookmarkFileError);
    // Far larger than any bookmark list: refused without reading it all.
    {
        // The block closes the stream before the import. Spaces between the brackets are legal
        // JSON and would read as an empty list, so it is the size, 17 MiB and two bytes, that gets
        // the file refused.
        std::ofstream huge(dir.path() / "huge.json");
        huge << '[' << std::string(17 * 1024 * 1024, ' ') << ']';
    }
    expectFailure([&] { importBookmarksFile(dir.path() / "huge.json"); }, msg::kNotABookmarkList);
}

}  // namespace
