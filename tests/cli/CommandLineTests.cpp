// Command lines the tool accepts, and what it makes of them.
#include <gtest/gtest.h>

#include "AirHPhone.h"
#include "CommandLine.h"

using namespace airh::cli;

namespace {

TEST(CommandLine, ReadsEachCommandWithItsOptionsInAnyPosition) {
    Invocation list = parseCommandLine({"list", "--json", "--device=/dev/ttyACM0"});
    EXPECT_EQ(list.command, Command::List);
    EXPECT_TRUE(list.json);
    EXPECT_EQ(list.devicePath, "/dev/ttyACM0");
    EXPECT_FALSE(list.passwordFromStdin);

    Invocation get = parseCommandLine(
        {"--password-stdin", "get", "a.jpg", "--to", "out", "b c.txt", "--", "-dash.txt", "--to"});
    EXPECT_EQ(get.command, Command::Get);
    EXPECT_TRUE(get.passwordFromStdin);
    EXPECT_EQ(get.devicePath, kDefaultDevicePath);
    EXPECT_EQ(get.destinationFolder, "out");
    EXPECT_EQ(get.operands, (std::vector<std::string>{"a.jpg", "b c.txt", "-dash.txt", "--to"}));

    Invocation put = parseCommandLine({"put", "--replace", "x", "-"});
    EXPECT_EQ(put.command, Command::Put);
    EXPECT_TRUE(put.replace);
    EXPECT_EQ(put.operands, (std::vector<std::string>{"x", "-"}));

    Invocation exported = parseCommandLine({"bookmarks", "export", "-o", "b.html", "--format=json"});
    EXPECT_EQ(exported.command, Command::BookmarksExport);
    EXPECT_EQ(exported.outputPath, "b.html");
    EXPECT_EQ(exported.format, BookmarkFormat::Json);

    Invocation imported = parseCommandLine({"bookmarks", "import", "b.plist"});
    EXPECT_EQ(imported.command, Command::BookmarksImport);
    EXPECT_EQ(imported.operands, std::vector<std::string>{"b.plist"});

    EXPECT_EQ(list.silenceLimit, std::nullopt);
    EXPECT_EQ(parseCommandLine({"--silence-limit", "0.25", "list"}).silenceLimit,
              std::chrono::milliseconds(250));
    EXPECT_EQ(parseCommandLine({"list", "--silence-limit=90"}).silenceLimit,
              std::chrono::seconds(90));

    EXPECT_EQ(parseCommandLine({"put", "x", "--help"}).command, Command::Help);
    EXPECT_EQ(parseCommandLine({"--version"}).command, Command::Version);
}

TEST(CommandLine, RefusesWhatItCannotRunWithAOneLineReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{}, "no command given"},
        {{"copy"}, "unknown command 'copy'"},
        {{"list", "--to", "x"}, "--to does not apply to this command"},
        {{"get", "a", "--replace"}, "--replace does not apply"},
        {{"bookmarks", "import", "a.json", "--format", "json"}, "--format does not apply"},
        {{"get", "--to="}, "--to needs a folder"},
        {{"list", "--device"}, "--device needs a value"},
        {{"list", "--json=1"}, "--json takes no value"},
        {{"list", "-x"}, "unknown option '-x'"},
        {{"bookmarks", "export", "--format", "csv"}, "unknown format 'csv' (use plist, json or html)"},
        {{"list", "--silence-limit", "0"}, "--silence-limit needs a number of seconds above 0"},
        {{"list", "--silence-limit", "-1"}, "--silence-limit needs a number of seconds"},
        {{"list", "--silence-limit", "0.0001"}, "--silence-limit needs a number of seconds"},
        {{"list", "--silence-limit", "3601"}, "at most 3600, not '3601'"},
        {{"list", "--silence-limit", "30s"}, "--silence-limit needs a number of seconds"},
        {{"list", "--silence-limit", "nan"}, "--silence-limit needs a number of seconds"},
        {{"list", "--silence-limit"}, "--silence-limit needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        try {
            parseCommandLine(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
        }
    }
}

}  // namespace
