// The backup's records and decisions on their own: the manifest as JSON, the incremental plan and
// the restore plan, each over a table of handsets and backups.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "BackupDigest.h"
#include "BackupManifest.h"
#include "BackupPlan.h"
#include "BackupRestorePlan.h"
#include "TestSupport.h"

using namespace airh;
using namespace airh::test;

namespace {

// Small numbers stand for dates one minute apart on a fixed base, so the tables stay readable:
// minute(3) is 1136000000 + 180 seconds.
AirHFile::Date minute(int m) { return std::chrono::system_clock::from_time_t(1136000000 + 60 * m); }

// Builds a file as the handset's listing would give it. The name is raw bytes, so a test can pass
// names that decode alike or do not decode at all.
AirHFile listed(const std::string& nameBytes, std::int32_t size, int date,
                const std::string& type = "jpeg") {
    AirHFile file;
    file.setListedName(nameBytes);
    file.setListedType(type);
    file.setFileSize(size);
    file.setFileDate(minute(date));
    return file;
}

// Goes through fromListing(), so an entry and a listed() file made from the same bytes, size and
// date match. The digest is taken from the local name, not from file data: it has the right form
// and differs between copies, which is enough where no data is read. A gone entry gets
// minute(1000), later than the dates in the tables.
BackupEntry entry(const std::string& nameBytes, std::int32_t size, int date,
                  const std::string& localName, bool gone = false) {
    BackupEntry e = BackupEntry::fromListing(listed(nameBytes, size, date));
    e.localName = localName;
    e.sha256 = BackupDigest::of(localName);
    if (gone) e.gone = minute(1000);
    return e;
}

// A files folder that holds exactly the copies named, at the sizes given.
BackupFolderView folderHolding(std::map<std::string, std::int64_t> files) {
    // Both functions of the view need the map after this function has returned, so they share
    // ownership of it. Capturing the parameter by reference would leave them with a dangling one.
    auto shared = std::make_shared<std::map<std::string, std::int64_t>>(std::move(files));
    BackupFolderView view;
    // No value means that there is no such copy, which differs from a copy of size 0. The return
    // type is spelled out because the two returns have different types.
    view.fileSize = [shared](const std::string& name) -> std::optional<std::int64_t> {
        auto found = shared->find(name);
        if (found == shared->end()) return std::nullopt;
        return found->second;
    };
    view.occupied = [shared](const std::string& name) { return shared->count(name) > 0; };
    return view;
}

// These are well-known SHA-256 results, so they fix the algorithm as well as the lower-case form
// that the manifest stores. Input of no bytes has a digest too, as an empty file needs one.
TEST(BackupDigest, IsSha256InLowerCaseHex) {
    EXPECT_EQ(BackupDigest::of("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(BackupDigest::of(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(BackupManifest, ComesBackFromItsJsonAsItWasWritten) {
    BackupManifest manifest;
    // The odd seconds show that the time is kept to the second and not cut to the minute.
    manifest.time = minute(7) + std::chrono::seconds(42);
    manifest.complete = true;
    manifest.files.push_back(entry("\x83\x81\x83\x82.txt", 12, 3, "メモ.txt"));
    // Bytes that are no Shift_JIS have no decoded name, and a date the listing could not read
    // is none; both stay so.
    BackupEntry odd = entry("\x81", 0, 0, "unnamed");
    // An absent name or date has to come back as absent and not as an empty text or a zero date.
    // The JSON writes both as null, as checked below.
    odd.name.reset();
    odd.date.reset();
    manifest.files.push_back(odd);
    // A gone entry is in the round trip so that its gone time is covered as well.
    manifest.files.push_back(entry("gone.jpg", 5, 1, "gone.jpg", true));
    manifest.bookmarks = BackupBookmarks{3, BackupDigest::of("marks")};

    // The name bytes are written as hex, two digits a byte: 83 81 83 82 is メモ in Shift_JIS and 2e
    // 74 78 74 is .txt. This keeps names that cannot be decoded, while the local name stays
    // readable as UTF-8.
    const std::string json = manifest.toJson();
    EXPECT_EQ(BackupManifest::fromJson(json), manifest);
    // What a reader of the folder looks for is spelled out.
    for (const char* text : {"\"nameBytes\": \"838183822e747874\"", "\"localName\": \"メモ.txt\"",
                             "\"name\": null", "\"date\": null", "\"filesFolder\": \"files\""})
        EXPECT_NE(json.find(text), std::string::npos) << text << "\n" << json;
}

// What the window marks as not in the last backup: a listed file whose data no current entry
// holds.
TEST(BackupManifest, HoldsAListedFileOnlyUnderItsBytesSizeAndDateWhileItIsCurrent) {
    // One entry is current and one is gone. The cases start from a match and then change one
    // property at a time, so a failure points to the property that holds() got wrong. The last
    // case has no name bytes at all, and must give false instead of failing.
    BackupManifest manifest;
    manifest.files.push_back(entry("\x81\xe6.txt", 12, 3, "a"));  // ∵.txt (JIS X 0208)
    manifest.files.push_back(entry("gone.jpg", 5, 1, "b", true));
    struct Case {
        const char* what;
        AirHFile file;
        bool held;
    };
    const Case cases[] = {
        {"the same bytes, size and date", listed("\x81\xe6.txt", 12, 3), true},
        {"another size", listed("\x81\xe6.txt", 13, 3), false},
        {"another date", listed("\x81\xe6.txt", 12, 4), false},
        // ∵.txt in NEC's row 13: the same text once decoded, but another file to the handset.
        {"a name that decodes alike", listed("\x87\x9a.txt", 12, 3), false},
        {"a file the backup saw go", listed("gone.jpg", 5, 1), false},
        {"a file without name bytes", AirHFile(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(manifest.holds(c.file), c.held);
    }
}

// Each bad text is a good manifest with one part changed, so it is refused for that part alone.
// The local name is the critical one: it is joined to the files folder, and a value such as
// ../a.jpg would lead out of it.
TEST(BackupManifest, RefusesWhatIsNotOneOrCouldLeadOutOfTheFolder) {
    const std::string good = [] {
        BackupManifest manifest;
        manifest.files.push_back(entry("a.jpg", 1, 1, "a.jpg"));
        return manifest.toJson();
    }();
    // Replaces the first place where the text occurs. If the manifest's spelling changes and the
    // text is not found, the EXPECT reports it and replace() throws for the invalid position, so a
    // case cannot pass with nothing changed.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Both entries are valid on their own and have different local names. The fault is only that
    // two current entries share the same name bytes, so a listed file would have two records to
    // match.
    const std::string second = [] {
        BackupManifest manifest;
        manifest.files.push_back(entry("a.jpg", 1, 1, "a.jpg"));
        manifest.files.push_back(entry("a.jpg", 2, 2, "a-1.jpg"));
        return manifest.toJson();
    }();
    // Beyond the paths, the cases cover an odd number of hex digits, a digest with a character too
    // many, a negative size, text in front of a date and a number where a boolean belongs.
    const std::string cases[] = {
        "",
        "[]",
        with("\"format\": 1", "\"format\": 2"),
        with("\"localName\": \"a.jpg\"", "\"localName\": \"../a.jpg\""),
        with("\"localName\": \"a.jpg\"", "\"localName\": \"x/a.jpg\""),
        with("\"localName\": \"a.jpg\"", "\"localName\": \"..\""),
        with("\"localName\": \"a.jpg\"", "\"localName\": \"\""),
        with("\"nameBytes\": \"612e6a7067\"", "\"nameBytes\": \"612e6a706\""),
        with("\"sha256\": \"", "\"sha256\": \"x"),
        with("\"size\": 1", "\"size\": -1"),
        with("\"date\": \"", "\"date\": \"yesterday"),
        with("\"complete\": false", "\"complete\": 0"),
        second,  // two current files under one name
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // Only BackupManifestError will do, so an error from reading the JSON has to reach the
        // caller as this type as well.
        EXPECT_THROW(BackupManifest::fromJson(text), BackupManifestError);
    }
}

TEST(BackupManifest, TimesCarryTheirOffsetAndOnlyTheExactFormIsRead) {
    // The round trip holds in whatever time zone the test runs, because the offset is written with
    // the local time.
    const AirHFile::Date moment = std::chrono::system_clock::from_time_t(1136022300);
    EXPECT_EQ(parseIsoTime(isoLocalTime(moment)), moment);
    // 18:45 at +09:00 is 09:45 UTC, which is 1138700700 seconds. The line after next reads the
    // same moment from its UTC form.
    EXPECT_EQ(parseIsoTime("2006-01-31T18:45:00+09:00"),
              std::chrono::system_clock::from_time_t(1138700700));
    EXPECT_EQ(parseIsoTime("2006-01-31T09:45:00+00:00"), parseIsoTime("2006-01-31T18:45:00+09:00"));
    // Missing offset, space for the T, month 13 and an offset without its colon are refused. The
    // last two have a space or a plus sign in place of a digit, which number parsers such as
    // strtol would accept, so the digits have to be checked one by one.
    for (const char* text : {"2006-01-31T18:45:00", "2006-01-31 18:45:00+09:00",
                             "2006-13-31T18:45:00+09:00", "2006-01-31T18:45:00+0900",
                             "2006-01-31T 8:45:00+09:00", "+006-01-31T18:45:00+09:00"}) {
        SCOPED_TRACE(text);
        // A malformed time gives an empty optional and no exception, so the caller decides what it
        // means.
        EXPECT_FALSE(parseIsoTime(text));
    }
}

// ---------------------------------------------------------------------------------------------

struct PlanCase {
    const char* what;
    std::vector<BackupEntry> last;
    std::map<std::string, std::int64_t> folder;  // copies in the files folder
    std::vector<AirHFile> listing;
    // With full set, unchanged files are read again, but their change is still reported as
    // Unchanged.
    bool full;
    // Per listed name bytes: the change, and the local name.
    std::map<std::string, std::pair<BackupChange, std::string>> expected;
    std::set<std::string> read;   // name bytes read
    std::set<std::string> gone;   // name bytes newly gone
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.what; }

class BackupPlanning : public ::testing::TestWithParam<PlanCase> {};

// The plan is checked from several sides: what happens to each listed file, which are read, which
// entries are newly gone and how many bytes that makes. Everything is keyed by name bytes, because
// two files can look alike once decoded.
TEST_P(BackupPlanning, ReadsWhatChangedUnderNamesNoOtherCopyHas) {
    const PlanCase& c = GetParam();
    BackupManifest last;
    last.files = c.last;
    BackupPlan plan = planBackup(last, c.listing, c.full, folderHolding(c.folder));

    std::map<std::string, std::pair<BackupChange, std::string>> planned;
    std::set<std::string> read, gone;
    for (const PlannedFile& file : plan.files) {
        const std::string bytes = *file.listed.fileNameBytes();
        // Checked before the assignment, since the map would silently keep just the last of two
        // plans for one name.
        EXPECT_FALSE(planned.count(bytes)) << "planned twice: " << bytes;
        planned[bytes] = {file.change, file.localName};
        if (file.read) read.insert(bytes);
    }
    // The plan names gone files by their index in last.files, so it has to be used with the same
    // manifest it was made from.
    for (std::size_t i : plan.gone) gone.insert(last.files[i].nameBytes);
    EXPECT_EQ(planned, c.expected);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(gone, c.gone);
    // The sum is worked out here from toRead(), so the total shown to a user and the files really
    // read cannot drift apart.
    std::int64_t bytes = 0;
    for (const PlannedFile* file : plan.toRead()) bytes += file->listed.fileSize();
    EXPECT_EQ(plan.bytesToRead(), bytes);
}

using C = BackupChange;
// Kept as bytes, as the handset tells them apart by these alone. Decoding either and encoding it
// again gives 81 E0, so the row 13 form would be lost.
const std::string kRow13 = "\x87\x90.txt";  // shown as ≒.txt
const std::string kRow2 = "\x81\xE0.txt";   // also ≒.txt

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupPlanning,
    ::testing::Values(
        PlanCase{"first backup", {}, {}, {listed("a.jpg", 10, 1), listed("b.jpg", 20, 1)}, false,
                 {{"a.jpg", {C::New, "a.jpg"}}, {"b.jpg", {C::New, "b.jpg"}}},
                 {"a.jpg", "b.jpg"}, {}},
        PlanCase{"nothing changed: nothing read",
                 {entry("a.jpg", 10, 1, "a.jpg")}, {{"a.jpg", 10}}, {listed("a.jpg", 10, 1)}, false,
                 {{"a.jpg", {C::Unchanged, "a.jpg"}}}, {}, {}},
        PlanCase{"--full reads the unchanged too",
                 {entry("a.jpg", 10, 1, "a.jpg")}, {{"a.jpg", 10}}, {listed("a.jpg", 10, 1)}, true,
                 {{"a.jpg", {C::Unchanged, "a.jpg"}}}, {"a.jpg"}, {}},
        PlanCase{"changed by size, and by date, into their own copies",
                 {entry("a.jpg", 10, 1, "a.jpg"), entry("b.jpg", 20, 1, "b.jpg")},
                 {{"a.jpg", 10}, {"b.jpg", 20}},
                 {listed("a.jpg", 11, 1), listed("b.jpg", 20, 2)}, false,
                 {{"a.jpg", {C::Changed, "a.jpg"}}, {"b.jpg", {C::Changed, "b.jpg"}}},
                 {"a.jpg", "b.jpg"}, {}},
        PlanCase{"a copy missing from the folder, or cut short, is read again",
                 {entry("a.jpg", 10, 1, "a.jpg"), entry("b.jpg", 20, 1, "b.jpg")},
                 {{"b.jpg", 19}}, {listed("a.jpg", 10, 1), listed("b.jpg", 20, 1)}, false,
                 {{"a.jpg", {C::Missing, "a.jpg"}}, {"b.jpg", {C::Missing, "b.jpg"}}},
                 {"a.jpg", "b.jpg"}, {}},
        PlanCase{"a removed file is gone, its copy kept; one gone before is not gone again",
                 {entry("a.jpg", 10, 1, "a.jpg"), entry("old.jpg", 5, 1, "old.jpg", true)},
                 {{"a.jpg", 10}, {"old.jpg", 5}}, {}, false, {}, {}, {"a.jpg"}},
        PlanCase{"a file back under a name whose copy is gone gets a copy of its own",
                 {entry("a.jpg", 10, 1, "a.jpg", true)}, {{"a.jpg", 10}},
                 {listed("a.jpg", 10, 1)}, false, {{"a.jpg", {C::New, "a-1.jpg"}}}, {"a.jpg"}, {}},
        PlanCase{"names shown alike (87 90 and 81 E0 are both ≒) get two copies",
                 {}, {}, {listed(kRow13, 1, 1), listed(kRow2, 2, 1)}, false,
                 {{kRow13, {C::New, "≒.txt"}}, {kRow2, {C::New, "≒-1.txt"}}}, {kRow13, kRow2}, {}},
        PlanCase{"a name taken in the folder by a file of no entry is never written over",
                 {}, {{"a.jpg", 3}, {"a-1.jpg", 4}}, {listed("a.jpg", 10, 1)}, false,
                 {{"a.jpg", {C::New, "a-2.jpg"}}}, {"a.jpg"}, {}},
        PlanCase{"names that are no file names stay inside the folder",
                 {}, {}, {listed("..", 1, 1), listed("a/b", 1, 1), listed("", 1, 1)}, false,
                 {{"..", {C::New, "_.."}}, {"a/b", {C::New, "a_b"}}, {"", {C::New, "unnamed"}}},
                 {"..", "a/b", ""}, {}},
        PlanCase{"a name the listing repeats is one file",
                 {}, {}, {listed("a.jpg", 10, 1), listed("a.jpg", 10, 1)}, false,
                 {{"a.jpg", {C::New, "a.jpg"}}}, {"a.jpg"}, {}}));

// ---------------------------------------------------------------------------------------------

struct RestoreCase {
    const char* what;
    // An empty list asks for everything current. Otherwise each text is a name or a path in the
    // backup folder.
    std::vector<std::string> names;
    // Per chosen entry's local name: its action.
    std::map<std::string, RestoreAction> expected;
    // Names that match no entry, in the order in which they were given.
    std::vector<std::string> unknown;
    // Gone entries passed over because no names were given. With names given it is 0 in these
    // cases.
    std::size_t goneLeftOut;
};

void PrintTo(const RestoreCase& c, std::ostream* out) { *out << c.what; }

class RestorePlanning : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestorePlanning, SendsWhatTheHandsetLacksAndFindsNamesByTheirBytes) {
    const RestoreCase& c = GetParam();
    BackupManifest manifest;
    // The order matters, as the plan refers to entries by index and files[3] is changed below.
    // twice.jpg is there as a gone and a current entry, to show which of them a name picks.
    manifest.files = {entry("lacking.jpg", 10, 1, "lacking.jpg"),
                      entry("same.jpg", 20, 1, "same.jpg"),
                      entry("other.jpg", 30, 1, "other.jpg"),
                      entry("\x83\x81\x83\x82\x81\x60.txt", 4, 1, "メモ～.txt"),
                      entry("twice.jpg", 1, 1, "twice.jpg", true),
                      entry("twice.jpg", 2, 2, "twice-1.jpg"),
                      entry("deleted.jpg", 5, 1, "deleted.jpg", true)};
    // The bytes 81 60 decode to one of two similar characters, depending on the converter. Setting
    // the name here fixes the one stored, so that the case which types the other form tests the
    // matching and not the converter.
    manifest.files[3].name = "メモ～.txt";
    // The handset holds same.jpg as it was, other.jpg with another size, and a file of its own.
    const std::vector<AirHFile> handset = {listed("same.jpg", 20, 9), listed("other.jpg", 31, 1),
                                           listed("mine.jpg", 1, 1)};
    // Name bytes and size decide the action, not the date: same.jpg is dated 9 on the handset and
    // 1 in the backup and is still AlreadyThere, while other.jpg has 31 bytes against 30 and
    // Differs. mine.jpg is in no entry and must not appear in the plan.
    RestorePlan plan = planRestore(manifest, handset, c.names);
    // Keyed by local name, since twice.jpg and twice-1.jpg have the same name bytes and only the
    // local name tells which copy was chosen.
    std::map<std::string, RestoreAction> actions;
    for (const RestoreItem& item : plan.items)
        actions[manifest.files[item.entry].localName] = item.action;
    EXPECT_EQ(actions, c.expected);
    EXPECT_EQ(plan.unknownNames, c.unknown);
    EXPECT_EQ(plan.goneLeftOut, c.goneLeftOut);
}

using A = RestoreAction;
// A plain name prefers the current entry, so twice.jpg picks the copy twice-1.jpg, and falls back
// to a gone one, as for deleted.jpg. A path picks exactly its copy, so files/twice.jpg is the gone
// one. Paths must match in full: files/same is unknown although files/same.jpg exists. Letter case
// counts too, so SAME.JPG is reported while same.jpg is found. With no names given, the gone
// twice.jpg and deleted.jpg are left out, which makes 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestorePlanning,
    ::testing::Values(
        RestoreCase{"everything current; the gone left out",
                    {},
                    {{"lacking.jpg", A::Send}, {"same.jpg", A::AlreadyThere},
                     {"other.jpg", A::Differs}, {"メモ～.txt", A::Send}, {"twice-1.jpg", A::Send}},
                    {}, 2},
        RestoreCase{"a name typed with the other form of a character",
                    {"メモ〜.txt", "lacking.jpg"},
                    {{"メモ～.txt", A::Send}, {"lacking.jpg", A::Send}}, {}, 0},
        RestoreCase{"a gone file named is restored; of one name, the current copy",
                    {"deleted.jpg", "twice.jpg"},
                    {{"deleted.jpg", A::Send}, {"twice-1.jpg", A::Send}}, {}, 0},
        RestoreCase{"a copy chosen by its path in the folder, that one alone",
                    {"files/twice.jpg", "files/same"}, {{"twice.jpg", A::Send}}, {"files/same"}, 0},
        RestoreCase{"a name given twice restores its file once",
                    {"twice.jpg", "twice.jpg"}, {{"twice-1.jpg", A::Send}}, {}, 0},
        RestoreCase{"names the backup lacks are told, letter case counting",
                    {"nothing.jpg", "SAME.JPG", "same.jpg"}, {{"same.jpg", A::AlreadyThere}},
                    {"nothing.jpg", "SAME.JPG"}, 0}));

}  // namespace
