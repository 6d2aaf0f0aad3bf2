// A handset whose file names try to leave the destination folder: airh get keeps every file inside
// --to. The handset is scripted by the test, since no real file system can hold such names.
#include <gtest/gtest.h>

#include <future>

#include "CliTestSupport.h"
#include "FileTransferScriptedHandset.h"

using namespace airh::test;
using namespace airh::test::files;
namespace wire = airh::wire;
namespace fs = std::filesystem;

namespace {

// Plays a handset that offers files with path separators and parent references in their names, and
// checks where airh get writes them. Each entry pairs the name sent on the line with its contents
// and the local name expected for it. The program runs on another thread while the test serves two
// sessions in turn over one pseudo-terminal, first the listing and then the downloads. Afterwards
// the destination and the two folders above it are compared entry by entry.
struct HostileFile {
    std::string name;
    std::string contents;
    std::string expectedLocalName;
};

// Each slash becomes an underscore, so "../escape.txt" turns into ".._escape.txt". The name ".."
// has no slash to replace and gets an underscore in front instead.
const std::vector<HostileFile> kHostileFiles = {
    {"../escape.txt", "up one", ".._escape.txt"},
    {"..", "the parent itself", "_.."},
    {"/tmp/absolute.txt", "absolute", "_tmp_absolute.txt"},
    {"sub/../../deep.txt", "deep", "sub_.._.._deep.txt"},
};

// Answers one listing of the files above.
void serveListing(ScriptedHandset& handset) {
    // The counter is shared with the handler, which runs after this function has returned; a plain
    // local would be gone by then.
    auto next = std::make_shared<std::size_t>(0);
    handset.onRequest = [next](const Request& request, ScriptedHandset& h) {
        auto sendEntry = [&] {
            // With four files, the entries request and three acknowledgements bring all of them; a
            // further acknowledgement gets no answer.
            if (*next >= kHostileFiles.size()) return;
            const HostileFile& file = kHostileFiles[(*next)++];
            // The fields are separated by tabs: name, type, size in bytes, and the date with
            // slashes.
            h.send(wire::kCommandTransfer, wire::kSubDirectoryEntries,
                   file.name + "\tother\t" + std::to_string(file.contents.size()) +
                       "\t2006/01/31/18/45");
        };
        // The program learns the count first; each entry is then sent only in reply to a request
        // or an acknowledgement.
        if (request.command() == wire::kCommandCount) {
            h.send(wire::kCommandCount, wire::kSubDirectoryCount,
                   std::to_string(kHostileFiles.size()));
        } else if (request.subCommand() == wire::kSubDirectoryEntries ||
                   request.subCommand() == wire::kSubAcknowledge) {
            sendEntry();
        }
    };
}

// Answers every download request with the named file's contents.
void serveDownloads(ScriptedHandset& handset) {
    handset.onRequest = [](const Request& request, ScriptedHandset& h) {
        if (request.subCommand() != wire::kSubFileRead) return;
        std::string payload = request.payloadText();
        // The name ends at the first tab. It has to match the listed name unchanged, so this also
        // checks that the program asks for the handset's name and not the altered local one.
        std::string name = payload.substr(0, payload.find('\t'));
        for (const auto& file : kHostileFiles) {
            if (file.name == name) {
                h.send(wire::kCommandTransfer, wire::kSubFileRead,
                       file.name + "\tother\t" + file.contents);
                return;
            }
        }
        // A name that was not listed gets an empty reply rather than silence.
        h.send(wire::kCommandTransfer, wire::kSubFileRead, "");
    };
}

TEST(AirhAgainstAHostileHandset, KeepsEveryFileInsideTheChosenFolder) {
    PtyPair pty;
    TempDir root;
    // Two levels below the root, so a file that climbs one folder lands in "inner", where the
    // checks at the end would find it.
    fs::path destination = root.path() / "inner" / "dest";
    fs::create_directories(destination);

    std::vector<std::string> args = {"--device", pty.slavePath(), "--password-stdin", "get"};
    for (const auto& file : kHostileFiles) args.push_back(file.name);
    args.insert(args.end(), {"--to", destination.string()});
    RunOptions options;
    options.input = "1234\n";
    options.workingDirectory = destination;
    // The test thread has to play the handset, so the program runs on another. It uses args and
    // options by reference; both outlive it, since the future waits for the program even if an
    // assertion returns early.
    auto program = std::async(std::launch::async, [&] { return runAirh(args, options); });

    {
        // The program logs in once for the listing and again for the downloads. The first session
        // has to be joined before the second handset takes over the same terminal, or both would
        // read from it.
        ScriptedHandset listing(pty);
        serveListing(listing);
        listing.start();
        listing.join();
        ASSERT_TRUE(listing.loggedOut());
    }
    {
        ScriptedHandset downloads(pty);
        serveDownloads(downloads);
        downloads.start();
        downloads.join();
    }
    RunResult run = program.get();
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    std::vector<std::string> expected;
    for (const auto& file : kHostileFiles) {
        expected.push_back(file.expectedLocalName);
        EXPECT_EQ(EmulatorFixture::readFile(destination / file.expectedLocalName), file.contents)
            << file.name;
    }
    std::sort(expected.begin(), expected.end());
    // An exact comparison, so extra files inside the folder fail as well as missing ones.
    EXPECT_EQ(folderEntries(destination), expected);
    // Nothing beside or above the folder.
    EXPECT_EQ(folderEntries(root.path() / "inner"), std::vector<std::string>{"dest"});
    EXPECT_EQ(folderEntries(root.path()), std::vector<std::string>{"inner"});
    // The file may already exist on the machine for other reasons, so only one with the contents
    // sent here counts as an escape.
    EXPECT_FALSE(fs::exists("/tmp/absolute.txt") &&
                 EmulatorFixture::readFile("/tmp/absolute.txt") == "absolute");
}

}  // namespace
