// The directory listing against a scripted handset on a real pseudo-terminal: the exact requests,
// the entries taken apart, the progress, and the faults of the handset's replies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "EmulatorFixture.h"
#include "FileTransferScriptedHandset.h"

using namespace airh;
using namespace airh::test;
using namespace airh::test::files;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Frames here have a 12-byte header: E1, 01 from the computer or 02 from the handset, the command
// in bytes 2 and 3, the length in bytes 4 to 7 with the lowest byte first, and the sub-command in
// bytes 8 to 11. The length counts from byte 8 on, so it is 4 for a request without payload.
const Bytes kCountRequest = hex("E1 01 00 02 04 00 00 00 00 06 00 01");
const Bytes kEntriesRequest = hex("E1 01 00 03 04 00 00 00 00 06 00 07");
// The length is 5 here: the four sub-command bytes plus one payload byte, 30, the character "0".
const Bytes kAcknowledgement = hex("E1 01 00 10 05 00 00 00 00 09 00 10 30");

Bytes entry(const std::string& payload) { return handsetFrame(3, 0x0607, payload); }

// Answers the count request with countReply (plus any bytes that follow it on the line), the
// entries request with the first entry, and each acknowledgement with the next entry.
void serveListing(ScriptedHandset& handset, const std::string& countReply,
                  std::vector<Bytes> entries, Bytes afterCount = {}) {
    // The handler outlives this call and its by-value captures are const inside it, so the
    // position sits behind a shared pointer that it can still advance between requests.
    auto next = std::make_shared<std::size_t>(0);
    handset.onRequest = [=](const Request& request, ScriptedHandset& h) {
        if (request.subCommand() == wire::kSubDirectoryCount) {
            auto reply = handsetFrame(2, 0x0601, countReply);
            // The extra bytes go out in one send with the count frame, so they lie directly behind
            // it on the line.
            reply.insert(reply.end(), afterCount.begin(), afterCount.end());
            // Any request but the count takes the next entry, so the entries request gets entry 0
            // and the first acknowledgement entry 1. Once the entries are used up, as at the last
            // acknowledgement, nothing is sent.
            h.send(reply);
        } else if (*next < entries.size()) {
            h.send(entries[(*next)++]);
        }
    };
}

// One session with its own handset, line and progress record. Tests that loop over cases make a
// new one per case, so that no request, list or progress call carries over.
struct Listing : PhoneSession {
    // Two blank records to start with show whether a reading replaced the list or left it alone;
    // an empty list could not tell these apart.
    std::vector<AirHFile> list{AirHFile(), AirHFile()};  // the caller's earlier list
    Outcome read() {
        return run([&] { return phone.readDirectory(list, "1234", progress); });
    }
};

class DirectoryListing : public ::testing::Test, public Listing {};

// The record a listing of this one entry gives.
AirHFile listedEntry(const std::string& payload) {
    Listing listing;
    serveListing(listing.handset, "1", {entry(payload)});
    auto outcome = listing.read();
    // The failure text is dereferenced only when the check fails, which is just when there is one.
    EXPECT_FALSE(outcome.failure) << *outcome.failure;
    // ASSERT_EQ returns without a value and so cannot be used in a function that returns a record;
    // the failure is added by hand, and the next line avoids indexing an empty list.
    if (listing.list.size() != 1u) ADD_FAILURE() << listing.list.size() << " records";
    return listing.list.empty() ? AirHFile() : listing.list[0];
}

TEST_F(DirectoryListing, ReadsEveryEntryWithExactRequestsAndProgress) {
    // The names try Shift_JIS at awkward places: both characters of 表ソ end in byte 5C, the ASCII
    // backslash, and 81 40 is a full-width space that must not be trimmed away. The size 0012 is
    // decimal 12, not octal.
    serveListing(handset, "3",
                 {entry("\x95\x5C\x83\x5C.txt\ttext\t20480\t2006/01/31/18/45"),
                  entry("\x87\x40memo\tother\t0012\t2010/12/01/00/00"),
                  entry("\x81\x40\tjpeg\t7\t1999/12/31/23/59")});
    auto outcome = read();
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_TRUE(outcome.result);

    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].fileName(), "表ソ.txt");
    EXPECT_EQ(list[0].fileType(), "text");
    EXPECT_EQ(list[0].fileSize(), 20480);
    EXPECT_EQ(list[0].fileDate(), localTime(2006, 1, 31, 18, 45));
    EXPECT_EQ(list[1].fileName(), "①memo");
    EXPECT_EQ(list[1].fileSize(), 12);
    EXPECT_EQ(list[1].fileDate(), localTime(2010, 12, 1, 0, 0));
    EXPECT_EQ(list[2].fileName(), "　");
    EXPECT_EQ(list[2].fileType(), "jpeg");
    EXPECT_EQ(list[2].fileDate(), localTime(1999, 12, 31, 23, 59));

    // Count, entries, and one acknowledgement per entry, the last one included.
    std::vector<Bytes> sent;
    for (const auto& r : handset.operationRequests()) sent.push_back(r.bytes());
    EXPECT_EQ(sent, (std::vector<Bytes>{kCountRequest, kEntriesRequest, kAcknowledgement,
                                        kAcknowledgement, kAcknowledgement}));
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"open 1 Updating the file list...", "update 0.333333",
                                        "update 0.666667", "update 1", "close"}));
    // Nothing may be left over on the line, where a later transaction could take it for its own
    // reply.
    EXPECT_EQ(unreadBytesOnLine(pty), 0);
}

TEST(DirectoryCount, IsTheLeadingNumberOfTheCountReply) {
    struct Case {
        const char* reply;
        std::size_t entries;
    } cases[] = {
        {"0", 0}, {"", 0}, {"abc", 0}, {"-3", 0}, {"x2", 0},
        {" \t\n2", 2}, {"+1", 1}, {"2 files", 2}, {"0002", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Listing listing;
        // The same entry is served c.entries times, so the size check also shows that equal
        // entries are kept as separate records.
        serveListing(listing.handset, c.reply,
                     std::vector<Bytes>(c.entries, entry("a\tother\t1\t2006/01/31/18/45")));
        auto outcome = listing.read();
        ASSERT_FALSE(outcome.failure) << *outcome.failure;
        EXPECT_TRUE(outcome.result);
        EXPECT_EQ(listing.list.size(), c.entries);
        auto requests = listing.handset.operationRequests();
        if (c.entries == 0) {
            // Complete and empty: the earlier list is gone, no entry request, no progress.
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(listing.progress.calls,
                      (std::vector<std::string>{"open 1 Updating the file list...", "close"}));
        } else {
            // One count request, one entries request and an acknowledgement per entry: a count of
            // 2 makes 4 requests.
            EXPECT_EQ(requests.size(), 2 + c.entries);
            EXPECT_EQ(listing.progress.updates.back(), 1.0);
        }
    }
}

// A missing or empty name or type is an empty text, while one that cannot be decoded is no value
// at all. The size follows the leading number and stops at the 32-bit limit, so 99999999999
// becomes INT32_MAX. A date needs exactly five parts; with four or six there is none, and the
// other fields still count.
TEST(DirectoryEntry, FieldsAreTakenApartAsTheHandsetSendsThem) {
    auto date = localTime(2006, 1, 31, 18, 45);
    struct Case {
        const char* name;
        std::string payload;
        std::optional<std::string> fileName;
        std::optional<std::string> fileType;
        std::int32_t size;
        std::optional<AirHFile::Date> fileDate;
    } cases[] = {
        {"four fields", "a.jpg\tjpeg\t20480\t2006/01/31/18/45", "a.jpg", "jpeg", 20480, date},
        {"two fields", "a.jpg\tjpeg", "a.jpg", "jpeg", 0, std::nullopt},
        {"one field", "a.jpg", "a.jpg", "", 0, std::nullopt},
        {"five fields", "a\tb\t5\t2006/01/31/18/45\textra", "a", "b", 5, date},
        {"size with leading zeros", "a\tb\t0012\t", "a", "b", 12, std::nullopt},
        {"empty size", "a\tb\t\t2006/01/31/18/45", "a", "b", 0, date},
        {"size then letters", "a\tb\t 7kB\t", "a", "b", 7, std::nullopt},
        {"negative size", "a\tb\t-5\t", "a", "b", -5, std::nullopt},
        {"size beyond 32 bits", "a\tb\t99999999999\t", "a", "b", INT32_MAX, std::nullopt},
        {"empty fields", "\t\t\t", "", "", 0, std::nullopt},
        {"date without minute", "a\tb\t1\t2006/01/31/18", "a", "b", 1, std::nullopt},
        {"date with seconds", "a\tb\t1\t2006/01/31/18/45/10", "a", "b", 1, std::nullopt},
        {"date in other words", "a\tb\t1\tyesterday", "a", "b", 1, std::nullopt},
        {"name not Shift_JIS", "\x81\tb\t1\t2006/01/31/18/45", std::nullopt, "b", 1, date},
        {"type not Shift_JIS", "a\t\x85\x40\t1\t", "a", std::nullopt, 1, std::nullopt},
        {"text ends at a zero byte", std::string("ab\0c\tb\t1\t2006/01/31/18/45", 24), "ab", "",
         0, std::nullopt},
    };
    // In the case of the lone lead byte 81, the tab behind it still ends the name: fields are
    // split as bytes before decoding, otherwise the tab could be swallowed as the second half of a
    // character.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AirHFile file = listedEntry(c.payload);
        EXPECT_EQ(file.fileName(), c.fileName);
        EXPECT_EQ(file.fileType(), c.fileType);
        EXPECT_EQ(file.fileSize(), c.size);
        EXPECT_EQ(file.fileDate(), c.fileDate);
    }
}

// The raw bytes stay available even where decoding gives no text or a text that would encode
// differently, so the handset's own spelling of a name is not lost. A zero byte ends them just as
// it ends the text.
TEST(DirectoryEntry, NameAndTypeKeepTheBytesTheHandsetSent) {
    struct Case {
        const char* name;
        std::string payload;
        std::string nameBytes;
        std::string typeBytes;
    } cases[] = {
        // Shown as ≒.txt, whose text would encode to 81 E0.
        {"name that does not round-trip", "\x87\x90.txt\ttext\t1\t", "\x87\x90.txt", "text"},
        {"name not Shift_JIS", "\x81\tb\t1\t", "\x81", "b"},
        {"type not Shift_JIS", "a\t\x85\x40\t1\t", "a", "\x85\x40"},
        {"text ends at a zero byte", std::string("ab\0c\tb\t1\t", 9), "ab", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AirHFile file = listedEntry(c.payload);
        EXPECT_EQ(file.fileNameBytes(), c.nameBytes);
        EXPECT_EQ(file.fileTypeBytes(), c.typeBytes);
    }
}

// Sets the time zone for one test and restores it afterwards.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // The old value is copied, because the pointer from getenv may no longer hold once setenv
        // changes the variable.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        // A variable that was not set is removed again rather than set to an empty text, and tzset
        // makes the C library take up the change.
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

// The same clock reading gives different instants: 18:45 in Tokyo is 09:45 UTC, 32400 seconds
// before 18:45 UTC. Noon in New York in July is 16:00 UTC; without summer time it would be 17:00,
// 3600 seconds more.
TEST(DirectoryEntry, DateIsLocalTimeOfTheComputerWithItsSummerTime) {
    struct Case {
        const char* zone;
        const char* text;
        std::time_t expected;
    } cases[] = {
        {"Asia/Tokyo", "2006/01/31/18/45", 1138700700},
        {"America/New_York", "2006/07/01/12/00", 1151769600},  // summer time
        {"UTC", "2006/01/31/18/45", 1138733100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        // Declared before the listing, so the zone holds for the whole reading. It is restored at
        // the end of each round, also when a failed ASSERT leaves the test early.
        TimeZone zone(c.zone);
        Listing listing;
        serveListing(listing.handset, "1", {entry(std::string("a\tb\t1\t") + c.text)});
        ASSERT_FALSE(listing.read().failure);
        ASSERT_EQ(listing.list.size(), 1u);
        ASSERT_TRUE(listing.list[0].fileDate());
        EXPECT_EQ(std::chrono::system_clock::to_time_t(*listing.list[0].fileDate()), c.expected);
    }
}

TEST_F(DirectoryListing, EntryLongerThanTheBufferIsCutAndTheNextOneIsStillFound) {
    // 4083 payload bytes are kept: the cut falls inside the size field, after "12".
    std::string payload = std::string(4078, 'x') + "\tt\t12" + "345\t2006/01/31/18/45\t";
    // With the 12 header bytes the frame is 5000 bytes long. The 905 payload bytes beyond the 4083
    // kept must still be taken off the line, or the next entry would not be found.
    payload.resize(5000 - 12, 'z');
    serveListing(handset, "2", {entry(payload), entry("next\tother\t3\t2006/01/31/18/45")});
    auto outcome = read();
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].fileName(), std::string(4078, 'x'));
    EXPECT_EQ(list[0].fileType(), "t");
    // The size sent was 12345; only the digits before the cut count, and the date behind them is
    // lost.
    EXPECT_EQ(list[0].fileSize(), 12);
    EXPECT_FALSE(list[0].fileDate());
    EXPECT_EQ(list[1].fileName(), "next");
    EXPECT_EQ(list[1].fileSize(), 3);
}

TEST_F(DirectoryListing, CountComesFromTheReplyAloneNeverFromOtherBytes) {
    // Digits right behind the count frame on the line, and in the password reply that went
    // through a buffer before: neither may add to the count of 1.
    handset.okReply = "OK99999999";
    serveListing(handset, "1", {entry("a\tb\t1\t2006/01/31/18/45")}, bytes("999999"));
    auto outcome = read();
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(list.size(), 1u);
    // Count, entries and a single acknowledgement. Had the digits behind the frame been read
    // along, the count would have been 1999999.
    EXPECT_EQ(handset.operationRequests().size(), 3u);
}

// Each bad frame comes second of three announced entries, after a sound one. A length of 3 cannot
// even cover the four sub-command bytes and has its own message; the other cases share the format
// message.
TEST(DirectoryEntry, FrameThatIsNoEntryIsRefusedAndNotAcknowledged) {
    struct Case {
        const char* name;
        Bytes frame;
        const char* failure;
    } cases[] = {
        {"no payload", handsetFrame(3, 0x0607, ""), "An illiegal format data was received."},
        {"other command", handsetFrame(2, 0x0607, "a\tb"), "An illiegal format data was received."},
        {"other sub-command high byte", handsetFrame(3, 0x0807, "a\tb"),
         "An illiegal format data was received."},
        {"other sub-command low byte", handsetFrame(3, 0x0601, "a\tb"),
         "An illiegal format data was received."},
        {"length field below 4", hex("E1 02 00 03 03 00 00 00 00 06 00 07"),
         "An illiegal length data was received."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listing listing;
        serveListing(listing.handset, "3", {entry("first\tb\t1\t"), c.frame});
        auto outcome = listing.read();
        EXPECT_FALSE(outcome.result);
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(*outcome.failure, c.failure);
        // The entry read before the failure stays; the bad frame gets no acknowledgement.
        ASSERT_EQ(listing.list.size(), 1u);
        EXPECT_EQ(listing.list[0].fileName(), "first");
        // Count, entries and the acknowledgement of the first entry. The progress below still
        // reaches 0.666667, two of three, so it moves on before the second entry has been
        // accepted.
        EXPECT_EQ(listing.handset.operationRequests().size(), 3u);
        EXPECT_EQ(listing.progress.calls,
                  (std::vector<std::string>{"open 1 Updating the file list...", "update 0.333333",
                                            "update 0.666667", std::string("notify ") + c.failure,
                                            "close"}));
    }
}

// Together with the refused frames above, this fixes what identifies an entry: bytes 3, 9 and 11
// must match, while bytes 2, 8 and 10 may hold anything.
TEST_F(DirectoryListing, HeaderBytesThatAreNotCheckedMayVary) {
    auto frame = entry("a\tb\t1\t");
    frame[2] = 0x55;  // command high byte
    frame[8] = 0x66;
    frame[10] = 0x77;
    serveListing(handset, "1", {frame});
    auto outcome = read();
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(DirectoryListing, RefusedPasswordLeavesTheListAndSendsNoRequest) {
    serveListing(handset, "1", {entry("a\tb\t1\t")});
    // A refused password is a false result, not a failure, and no notice reaches the progress. The
    // copy proves that the earlier records survive, unlike a count of 0, which empties the list.
    auto before = list;
    auto outcome = run([&] { return phone.readDirectory(list, "9999", progress); });
    EXPECT_FALSE(outcome.failure);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(list, before);
    EXPECT_TRUE(handset.operationRequests().empty());
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"open 1 Updating the file list...", "close"}));
}

}  // namespace
