// airh against names that CP932 does not keep one-to-one: characters written with another's bytes
// (〜 and ～), and handset names whose shown text encodes back to other bytes (87 90 as ≒). The
// handset's bytes decide what is the same file, what is refused and what is asked for.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliTestSupport.h"

using namespace airh::test;
namespace wire = airh::wire;
namespace fs = std::filesystem;

namespace {

const std::string kMemo = "メモ";
const std::string kMemoShiftJIS = "\x83\x81\x83\x82";

class HandsetNames : public AirhAgainstHandset {
protected:
    // The names as `list --json` prints them, in its order.
    std::vector<std::string> listedNames() {
        RunResult run = airh({"list", "--json"});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        std::vector<std::string> names;
        for (const auto& item : nlohmann::json::parse(run.out))
            names.push_back(item.at("name").get<std::string>());
        return names;
    }
    // The name fields of the download requests the handset received, in order.
    std::vector<std::string> requestedNames() {
        std::vector<std::string> names;
        for (const auto& frame : handset.emulator().receivedFrames()) {
            if (frame.subCommand() != wire::kSubFileRead) continue;
            std::string payload(frame.payload.begin(), frame.payload.end());
            names.push_back(payload.substr(0, payload.find('\t')));
        }
        return names;
    }
    static std::vector<std::string> sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(HandsetNames, EitherFormOfACharacterSharingBytesIsTheSameFile) {
    std::vector<std::string> typedNames, shownNames, typedPaths, shownPaths, wireNames;
    fs::create_directory(handset.scratch() / "shown");
    for (const CharacterTwin& twin : kCharacterTwins) {
        typedNames.push_back(kMemo + twin.typed + ".txt");
        shownNames.push_back(kMemo + twin.shown + ".txt");
        wireNames.push_back(kMemoShiftJIS + twin.shiftJIS + ".txt");
        typedPaths.push_back(handset.makeLocalFile(typedNames.back(), "data " + typedNames.back()));
        shownPaths.push_back(handset.makeLocalFile("shown/" + shownNames.back(), "other data"));
    }
    std::vector<std::string> put = {"put"};
    put.insert(put.end(), typedPaths.begin(), typedPaths.end());
    RunResult first = airh(put);
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    ASSERT_TRUE(waitForTransactions(2));  // the listing, then the copy

    // Listed as the handset's bytes decode.
    EXPECT_EQ(sorted(listedNames()), sorted(shownNames));

    // Put again, in either spelling: refused, naming the file as listed, and nothing is sent.
    std::size_t transactions = 3;
    for (const auto* paths : {&typedPaths, &shownPaths}) {
        std::vector<std::string> again = {"put"};
        again.insert(again.end(), paths->begin(), paths->end());
        RunResult refused = airh(again);
        EXPECT_EQ(refused.exitStatus, 1);
        ASSERT_TRUE(waitForTransactions(++transactions));
        for (std::size_t i = 0; i < typedNames.size(); ++i) {
            SCOPED_TRACE(kCharacterTwins[i].typed);
            const std::string& local = paths == &typedPaths ? typedNames[i] : shownNames[i];
            EXPECT_NE(refused.err.find(local), std::string::npos) << refused.err;
            if (paths == &typedPaths) {
                EXPECT_NE(refused.err.find(local + " (listed as " + shownNames[i] + ")"),
                          std::string::npos)
                    << refused.err;
            }
        }
        EXPECT_EQ(requestsFor(wire::kCommandTransfer, wire::kSubFileWrite), typedNames.size());
    }

    // Get in either spelling: the listing's bytes are asked for and the data arrives unchanged.
    for (const auto* names : {&typedNames, &shownNames}) {
        handset.emulator().clearReceivedFrames();
        TempDir out;
        std::vector<std::string> get = {"get"};
        get.insert(get.end(), names->begin(), names->end());
        get.insert(get.end(), {"--to", out.path().string()});
        RunResult run = airh(get);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(sorted(requestedNames()), sorted(wireNames));
        for (std::size_t i = 0; i < typedNames.size(); ++i) {
            SCOPED_TRACE(kCharacterTwins[i].typed);
            // The local name is the shown one, made from the decoded text.
            EXPECT_EQ(EmulatorFixture::readFile(out.path() / shownNames[i]),
                      "data " + typedNames[i]);
        }
        EXPECT_EQ(entriesOf(out.path()).size(), typedNames.size());
    }
}

TEST_F(HandsetNames, NamesThatDoNotRoundTripAreCopiedByTheirListedBytes) {
    std::vector<std::string> wireNames;
    for (const UnsafeName& name : kNamesThatDoNotRoundTrip) {
        wireNames.push_back(std::string(name.shiftJIS) + ".txt");
        handset.putFile(wireNames.back(), std::string("contents of ") + name.shown);
    }
    // As list --json prints them, straight back to get.
    std::vector<std::string> names = listedNames();
    std::vector<std::string> expected;
    for (const UnsafeName& name : kNamesThatDoNotRoundTrip)
        expected.push_back(std::string(name.shown) + ".txt");
    ASSERT_EQ(sorted(names), sorted(expected));

    handset.emulator().clearReceivedFrames();
    TempDir out;
    std::vector<std::string> get = {"get"};
    get.insert(get.end(), names.begin(), names.end());
    get.insert(get.end(), {"--to", out.path().string()});
    RunResult run = airh(get);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(sorted(requestedNames()), sorted(wireNames));
    for (const UnsafeName& name : kNamesThatDoNotRoundTrip) {
        SCOPED_TRACE(name.shown);
        EXPECT_EQ(EmulatorFixture::readFile(out.path() / (std::string(name.shown) + ".txt")),
                  std::string("contents of ") + name.shown);
    }
}

TEST_F(HandsetNames, ANameShownForTwoFilesCopiesEachOnceUnderItsOwnLocalName) {
    handset.putFile("\x87\x90.txt", "row 13");  // both shown as ≒.txt
    handset.putFile("\x81\xE0.txt", "row 2");
    handset.putFile("other.txt", "not asked for");
    TempDir out;
    RunResult run = airh({"get", "≒.txt", "≒.txt", "--to", out.path().string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(sorted(requestedNames()),
              (std::vector<std::string>{"\x81\xE0.txt", "\x87\x90.txt"}));
    EXPECT_EQ(entriesOf(out.path()), (std::vector<std::string>{"≒-1.txt", "≒.txt"}));
    EXPECT_EQ(sorted({EmulatorFixture::readFile(out.path() / "≒.txt"),
                      EmulatorFixture::readFile(out.path() / "≒-1.txt")}),
              (std::vector<std::string>{"row 13", "row 2"}));
    // Both paths are printed, so the user sees that two files came.
    EXPECT_NE(run.out.find("≒-1.txt\n"), std::string::npos) << run.out;
}

}  // namespace
