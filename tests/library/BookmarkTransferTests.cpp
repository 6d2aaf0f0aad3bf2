// Reading and writing the handset's bookmarks over a real pseudo-terminal, with a scripted handset
// on the other side that answers frame by frame.
#include <gtest/gtest.h>

#include "AirHPhone.h"
#include "BookmarkPayload.h"
#include "BookmarkTestSupport.h"
#include "PhoneLink.h"

using namespace airh;
using namespace airh::test;

namespace {

using Names = std::vector<std::string>;

// The handset's side of the conversation. Replies are frames; a reply can be replaced per
// sub-command to make the handset misbehave.
struct HandsetScript {
    // Both answers are well-formed frames that differ in payload alone, so a refusal reaches the
    // phone as "NG" and not as a transmission error.
    bool acceptPassword = true;
    // Kept as text so that a test can send something that is no number. It is not tied to
    // bookmarkFrames: a test must queue at least as many frames as it announces, or the phone
    // waits for one until its silence limit.
    std::string countReply = "0";
    // Sent one at a time: the first for the list request, the next after each acknowledgement.
    std::deque<Bytes> bookmarkFrames;
    // Holds complete frames, sent as they stand, so an entry can carry a header that handsetFrame
    // would not build.
    std::map<std::uint16_t, Bytes> replyFor;
    // Payload of the answer to the n-th bookmark write (from 1); default "0", the success code.
    std::function<std::string(int)> writeReplyPayload = [](int) { return std::string("0"); };
    // Runs on for as long as the script lives, across several withHandset calls. A test that
    // singles out the n-th write of a run has to set it back to 0 first.
    int writes = 0;

    // Empty bytes stand for "no answer". Order matters here: the write is counted first, then
    // replyFor is consulted, and only then does the regular answer apply.
    Bytes operator()(const Request& r) {
        std::uint16_t sub = r.subCommand();
        // Counted before the lookup below, so a write whose reply is replaced still counts, and
        // writeReplyPayload sees 1 for the first write.
        if (sub == wire::kSubBookmarkWrite) ++writes;
        if (auto it = replyFor.find(sub); it != replyFor.end()) return it->second;
        switch (sub) {
        case wire::kSubTopScreen:
            return handsetFrame(0x00, sub, "OK");
        case wire::kSubPassword:
            return handsetFrame(0x01, sub, acceptPassword ? "OK" : "NG");
        case wire::kSubBookmarkCount:
            return handsetFrame(0x02, sub, countReply);
        case wire::kSubBookmarkEntries:
        case wire::kSubAcknowledge: {
            // The acknowledgement of the last frame normally ends up here. With four frames, the
            // list request takes the first, three acknowledgements take the others, and the fourth
            // finds the queue empty and gets no answer.
            if (bookmarkFrames.empty()) return {};
            Bytes frame = bookmarkFrames.front();
            bookmarkFrames.pop_front();
            return frame;
        }
        case wire::kSubBookmarkWrite:
            return handsetFrame(0x03, sub, writeReplyPayload(writes));
        case wire::kSubBookmarkPrepare:
        case wire::kSubBookmarkAppendStart:
        case wire::kSubBookmarkAppendEnd:
            return handsetFrame(0x03, sub, "0");
        default:
            return {};  // the logout frame is not answered
        }
    }
};

// A sub-command without a name becomes "?" instead of being skipped, so an unexpected request
// makes the comparison of sequences fail.
std::string nameOf(const Request& r) {
    switch (r.subCommand()) {
    case wire::kSubTopScreen: return "top";
    case wire::kSubPassword: return "password";
    case wire::kSubLogout: return "logout";
    case wire::kSubBookmarkCount: return "count";
    case wire::kSubBookmarkEntries: return "list";
    case wire::kSubAcknowledge: return "ack";
    case wire::kSubBookmarkPrepare: return "prepare";
    case wire::kSubBookmarkAppendStart: return "start";
    case wire::kSubBookmarkWrite: return "write";
    case wire::kSubBookmarkAppendEnd: return "end";
    default: return "?";
    }
}

// Order and repetitions are kept, so one comparison checks which requests were sent, how often and
// in what sequence.
Names names(const std::vector<Request>& requests) {
    Names out;
    for (const auto& r : requests) out.push_back(nameOf(r));
    return out;
}

// The result refers into the vector passed in, which must outlive it. A missing name records a
// failure without ending the test.
const Request& first(const std::vector<Request>& requests, const std::string& name) {
    for (const auto& r : requests)
        if (nameOf(r) == name) return r;
    // Static because a reference to it is returned. Its zeroed header gives the caller's
    // comparison something to read after the failure has been recorded.
    static Request none{Bytes(wire::kHeaderSize)};
    ADD_FAILURE() << "no " << name << " request";
    return none;
}

// Holds for a reading with an accepted password and a count above zero; otherwise the sequence
// breaks off earlier.
const Names kReadOpening{"top", "password", "count", "list"};

// The head is taken by value because it is extended and returned. For example, {"a"}, "b", 2,
// {"c"} gives a, b, b, c; a count of 0 simply joins head and tail.
Names repeated(Names head, const std::string& name, std::size_t times, const Names& tail) {
    head.insert(head.end(), times, name);
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Sets the phone on the slave side of a pseudo-terminal and the script on the other. The script
// and the recorded progress outlast a single run, so tests that loop over cases reset whatever
// they compare.
class BookmarkTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        phone.setDevicePath(pty.slavePath());
        // A phone waiting for an answer the script never gives fails the test instead of hanging.
        phone.setSilenceLimit(std::chrono::seconds(5));
    }

    // Runs the operation with the scripted handset answering; returns the frames the phone sent.
    std::vector<Request> withHandset(const std::function<void()>& operation) {
        // The handset is in place before the operation starts, because the phone waits for an
        // answer to nearly every request. The script is used through this object, so its counter
        // and its queue keep their state afterwards.
        ScriptedHandset handset(pty, [this](const Request& r) { return script(r); });
        // An expected exception has to be caught inside the operation, as the tests do with
        // failureOf; one that escaped would skip the return of the requests.
        operation();
        handset.stop();
        return handset.requests();
    }


    PtyPair pty;
    NoSleep noSleep;
    HandsetScript script;
    RecordingProgress progress;
    // Declared last and so destroyed first, while the pseudo-terminal it is connected to still
    // exists.
    AirHPhone phone;
};

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(BookmarkTransfer, ReadingTakesEveryFrameAndAcknowledgesEach) {
    script.countReply = "4";
    script.bookmarkFrames = {
        bookmarkFrame(fullPayload("Alpha", "http://a.jp/", "05", "03")),
        // No name: named by its URL, in the folder of the bookmark before it.
        bookmarkFrame(payloadOf({entry(2, "http://n.jp/"), entry(3, "11"), entry(4, "09")})),
        // A broken entry: no bookmark, but the frame is still acknowledged and reading goes on.
        bookmarkFrame(payloadOf({entry(1, "Bad"), entry(5, "x"), entry(2, "u"), entry(3, "1"),
                                 entry(4, "2")})),
        bookmarkFrame(fullPayload("\x83\x66\x83\x8B\x83\x5E", "http://d.jp/", "7", "1")),
    };
    // The stale entry shows that a successful reading replaces the caller's list and does not
    // append to it.
    std::vector<AirHBookmark> list{bookmark("stale", "stale", 1, 1)};
    bool result = false;
    auto requests = withHandset([&] { result = phone.readBookmarks(list, "1234", progress); });

    EXPECT_TRUE(result);
    // Three of the four frames yield a bookmark. "05" and "03" are read as 5 and 3 despite the
    // leading zeros, and the Shift_JIS name of the last frame arrives as UTF-8.
    std::vector<AirHBookmark> expected{bookmark("Alpha", "http://a.jp/", 5, 3),
                                       bookmark("http://n.jp/", "http://n.jp/", 11, 3),
                                       bookmark("デルタ", "http://d.jp/", 7, 1)};
    EXPECT_EQ(list, expected);
    EXPECT_EQ(names(requests), repeated(kReadOpening, "ack", 4, {"logout"}));
    // The length field at offset 4 is little-endian and counts the four bytes after it plus the
    // payload: 4 without a payload, 5 for the acknowledgement's single "0". The sub-command is
    // split over bytes 9 and 11, so 08 and 01 make 0x0801.
    EXPECT_EQ(first(requests, "count").bytes, hex("E1 01 00 02 04 00 00 00 00 08 00 01"));
    EXPECT_EQ(first(requests, "list").bytes, hex("E1 01 00 03 04 00 00 00 00 08 00 02"));
    EXPECT_EQ(first(requests, "ack").bytes, hex("E1 01 00 10 05 00 00 00 00 09 00 10 30"));
    EXPECT_EQ(progress.calls.front(), "open 1 -");
    // Each step is the frame's position divided by the announced count, 1/4 to 4/4. The broken
    // third frame moves the progress as well.
    EXPECT_EQ(progress.updates, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(progress.calls.back(), "close");
    // One open, four updates and one close, which leaves no room for a failure notice.
    EXPECT_EQ(progress.calls.size(), 6u);
    EXPECT_EQ(linkOf(phone).fileDescriptor(), -1);
    EXPECT_EQ(unreadBytes(pty.slavePath()), 0u);
}

TEST_F(BookmarkTransfer, CountWithoutDigitsMeansNoBookmarks) {
    // "-3" does contain a digit, but a negative count must end the same way as zero. All four
    // replies count as a successful reading, unlike a refused password: the result is true and the
    // old list is emptied.
    for (const char* count : {"0", "", "none", "-3"}) {
        SCOPED_TRACE(std::string("count reply \"") + count + "\"");
        script.countReply = count;
        // The recorder collects calls until it is replaced, so without this the second case would
        // also see those of the first.
        progress = RecordingProgress();
        std::vector<AirHBookmark> list{bookmark("stale", "stale", 1, 1)};
        bool result = false;
        auto requests = withHandset([&] { result = phone.readBookmarks(list, "1234", progress); });
        EXPECT_TRUE(result);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(names(requests), (Names{"top", "password", "count", "logout"}));
        EXPECT_EQ(progress.calls, (Names{"open 1 -", "close"}));
    }
}

TEST_F(BookmarkTransfer, CountIsReadFromItsOwnPayloadOnly) {
    // A first reading fills the receive memory with digits (a frame that holds no bookmark); the
    // second reading's count reply is shorter, and what lies behind it must not add digits.
    script.countReply = "1";
    script.bookmarkFrames = {bookmarkFrame(Bytes(wire::kBufferSize - wire::kHeaderSize, '9'))};
    std::vector<AirHBookmark> list;
    withHandset([&] { EXPECT_TRUE(phone.readBookmarks(list, "1234", progress)); });
    EXPECT_TRUE(list.empty());

    script.countReply = "12";
    // One frame more than announced. If a leftover 9 turned "12" into 129 or more, the phone would
    // take the thirteenth bookmark too and the size check below would fail. In a correct run the
    // twelfth acknowledgement still triggers that frame, but it adds no bookmark.
    for (int i = 0; i < 13; ++i)
        script.bookmarkFrames.push_back(
            bookmarkFrame(fullPayload("b" + std::to_string(i), "http://x/", "1", "0")));
    auto requests = withHandset([&] { EXPECT_TRUE(phone.readBookmarks(list, "1234", progress)); });
    EXPECT_EQ(list.size(), 12u);
    EXPECT_EQ(names(requests), repeated(kReadOpening, "ack", 12, {"logout"}));
}

TEST_F(BookmarkTransfer, FrameOfAnotherRequestStopsTheReading) {
    // The payload is valid in every case, so the header alone decides whether the second frame is
    // accepted.
    Bytes good = fullPayload("n", "u", "1", "2");
    struct Case {
        const char* name;
        Bytes secondFrame;
        bool accepted;
    } cases[] = {
        {"sub-command 0x0801", bookmarkFrame(good, 0x03, 0x0801), false},
        {"command 2", bookmarkFrame(good, 0x02, 0x0802), false},
        {"sub-command 0x0902", bookmarkFrame(good, 0x03, 0x0902), false},
        {"bytes 2, 8 and 10 are not examined", [&] {
             // The bytes are changed after the frame is built, leaving its magic, command, length
             // and sub-command intact.
             Bytes f = bookmarkFrame(good);
             f[2] = 0x55;
             f[8] = 0x66;
             f[10] = 0x77;
             return f;
         }(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.countReply = "2";
        // The first frame is good, so the tested one arrives as the answer to an acknowledgement,
        // in the middle of a reading.
        script.bookmarkFrames = {bookmarkFrame(fullPayload("first", "u", "1", "4")), c.secondFrame};
        progress = RecordingProgress();
        std::vector<AirHBookmark> list;
        std::string failure;
        auto requests = withHandset([&] {
            if (c.accepted)
                EXPECT_TRUE(phone.readBookmarks(list, "1234", progress));
            else
                failure = failureOf([&] { phone.readBookmarks(list, "1234", progress); });
        });
        // Checked before the cases part ways: the connection is closed after a failure just as
        // after a success.
        EXPECT_EQ(linkOf(phone).fileDescriptor(), -1);
        if (c.accepted) {
            EXPECT_EQ(list.size(), 2u);
            continue;
        }
        EXPECT_EQ(failure, "An illiegal format data was received.");
        // The bad frame is not acknowledged; what was read before it is kept.
        EXPECT_EQ(names(requests), (Names{"top", "password", "count", "list", "ack", "logout"}));
        EXPECT_EQ(list, std::vector<AirHBookmark>{bookmark("first", "u", 1, 4)});
        // The progress has already reached 1 when the second frame is refused, so an update does
        // not mean that its bookmark was taken. The failure is notified before the display closes.
        EXPECT_EQ(progress.calls, (Names{"open 1 -", "update 0.5", "update 1",
                                         "notify An illiegal format data was received.", "close"}));
    }
}

TEST_F(BookmarkTransfer, FramesTooLongOrEmptyYieldNoBookmarkAndReadingGoesOn) {
    // 5000 bytes: only the first 4096 are stored, and the name's data runs past them.
    Bytes tooLong = fullPayload(std::string(4900, 'a'), "http://long/", "1", "2");
    script.countReply = "3";
    script.bookmarkFrames = {bookmarkFrame(tooLong), bookmarkFrame({}),
                             bookmarkFrame(fullPayload("last", "http://l/", "3", "4"))};
    std::vector<AirHBookmark> list;
    // The good third frame must be found right behind the cut one and the one without payload, so
    // the surplus of the long frame may not be mistaken for part of a later one.
    auto requests = withHandset([&] { EXPECT_TRUE(phone.readBookmarks(list, "1234", progress)); });
    EXPECT_EQ(list, std::vector<AirHBookmark>{bookmark("last", "http://l/", 3, 4)});
    EXPECT_EQ(names(requests), repeated(kReadOpening, "ack", 3, {"logout"}));
}

TEST_F(BookmarkTransfer, RefusedPasswordLeavesTheListAndAsksNothing) {
    script.acceptPassword = false;
    // A bookmark is announced so that a phone that carried on after the refusal would show up by
    // its further requests.
    script.countReply = "1";
    std::vector<AirHBookmark> list{bookmark("kept", "http://k/", 1, 2)};
    auto before = list;
    // Starts at the opposite of the expected value, so the check cannot pass unless the call
    // assigns a result.
    bool result = true;
    auto requests = withHandset([&] { result = phone.readBookmarks(list, "9999", progress); });
    EXPECT_FALSE(result);
    EXPECT_EQ(list, before);
    // Even a refused login is followed by the logout frame.
    EXPECT_EQ(names(requests), (Names{"top", "password", "logout"}));
    EXPECT_EQ(progress.calls, (Names{"open 1 -", "close"}));
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(BookmarkTransfer, WritingGoesFolderByFolderInsideTheAppendMode) {
    // Folders outside 0 to 19 are not written, and so not checked either.
    std::vector<AirHBookmark> list{bookmark("A", "http://a/", 1, 3),
                                   bookmark("B", "http://b/", 2, 0),
                                   bookmark("C", "http://c/", 3, 3),
                                   bookmark("D", "http://d/", 4, 1),
                                   bookmark("E", "http://e/", 500, 20),
                                   bookmark("F", "http://f/", -7, -1)};
    bool result = false;
    auto requests = withHandset([&] { result = phone.writeBookmarks(list, "1234", progress); });

    EXPECT_TRUE(result);
    // Six bookmarks are given but four writes are expected, since E in folder 20 and F in folder
    // -1 are left out.
    EXPECT_EQ(names(requests), repeated({"top", "password", "prepare", "start"}, "write", 4,
                                        {"end", "logout"}));
    // The payload "13" is two bytes long, so the length field holds 4 + 2 = 6.
    EXPECT_EQ(first(requests, "prepare").bytes, hex("E1 01 00 03 06 00 00 00 00 08 00 04 31 33"));
    EXPECT_EQ(first(requests, "start").bytes, hex("E1 01 00 03 04 00 00 00 00 08 00 05"));
    EXPECT_EQ(first(requests, "end").bytes, hex("E1 01 00 03 04 00 00 00 00 08 00 06"));

    std::vector<AirHBookmark> sent;
    for (const auto& r : requests) {
        if (nameOf(r) != "write") continue;
        Bytes payload = r.payload();
        Bytes header = hex("E1 01 00 03 00 00 00 00 00 08 00 03");
        // The length varies with the bookmark, so the zeros in the template are filled in from the
        // payload received: 40 bytes would give 44. The other header bytes are fixed.
        wire::writeLittleEndian32(&header[4], static_cast<std::uint32_t>(payload.size() + 4));
        EXPECT_EQ(Bytes(r.bytes.begin(), r.bytes.begin() + 12), header);
        auto parsed = parseBookmarkPayload(payload, 0);
        // Has to end the test on failure, because the next line dereferences the result.
        ASSERT_TRUE(parsed);
        sent.push_back(*parsed);
    }
    // Sorted by folder, and by list position within a folder: B from folder 0, D from folder 1,
    // then A and C from folder 3. Folder 2 is empty and adds no request.
    EXPECT_EQ(sent, (std::vector<AirHBookmark>{list[1], list[3], list[0], list[2]}));

    // The maximum is the length of the list, including the two bookmarks that are not written.
    EXPECT_EQ(progress.calls.front(), "open 6 -");
    // Each of the 20 folders goes through all six entries and reports every one, whether it is
    // written or not.
    EXPECT_EQ(progress.updates.size(), 20u * 6u);
    EXPECT_EQ(progress.calls.back(), "close");
    EXPECT_EQ(unreadBytes(pty.slavePath()), 0u);
}

TEST_F(BookmarkTransfer, ProgressCountsEveryLookAtTheList) {
    std::vector<AirHBookmark> list{bookmark("A", "http://a/", 1, 0),
                                   bookmark("B", "http://b/", 2, 0)};
    withHandset([&] { EXPECT_TRUE(phone.writeBookmarks(list, "1234", progress)); });
    // The value reported is the number of bookmarks written so far plus one. Folder 0 gives 1 and
    // 2; the other 19 folders then look at both entries again and report 3, which lies above the
    // maximum of 2.
    std::vector<double> expected{1, 2};
    expected.insert(expected.end(), 19 * 2, 3);
    EXPECT_EQ(progress.maxValue, 2);
    EXPECT_EQ(progress.updates, expected);
}

TEST_F(BookmarkTransfer, AHundredBookmarksAreWrittenAHundredAndOneRefusedUntouched) {
    std::vector<AirHBookmark> list;
    // Covers every allowed number from 0 to 99 and puts five bookmarks into each of the 20
    // folders.
    for (int i = 0; i < 100; ++i)
        list.push_back(bookmark("b" + std::to_string(i), "http://x/" + std::to_string(i), i,
                                i % 20));
    auto requests = withHandset([&] { EXPECT_TRUE(phone.writeBookmarks(list, "1234", progress)); });
    EXPECT_EQ(script.writes, 100);
    EXPECT_EQ(names(requests).back(), "logout");

    // Its number and folder are valid, so the size of the list is the only reason left for a
    // refusal.
    list.push_back(bookmark("one too many", "http://x/", 0, 0));
    // The fixture's recorder already holds the calls of the first run, so a new one is needed to
    // show that none were made.
    RecordingProgress untouched;
    requests = withHandset([&] {
        EXPECT_EQ(failureOf([&] { phone.writeBookmarks(list, "1234", untouched); }),
                  "Too many bookmarks exist. Up to 100 bookmarks can be registered.");
    });
    // The limit is checked before the connection is used: not even the top-screen request goes
    // out.
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(untouched.calls.empty());
}

TEST_F(BookmarkTransfer, BookmarkThatCannotBeWrittenIsRefusedBeforeAnyIsSent) {
    struct Case {
        const char* name;
        AirHBookmark bad;
        const char* failure;
    } cases[] = {
        {"number 100", bookmark("n", "u", 100, 19), "A bookmark number must be between 0 and 99."},
        {"number -1", bookmark("n", "u", -1, 5), "A bookmark number must be between 0 and 99."},
        {"name and URL too long", bookmark(std::string(4000, 'n'), std::string(64, 'u'), 1, 2),
         "A bookmark's name and URL are too long for the AIR-EDGE PHONE."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The good bookmark comes first and belongs to folder 0, so checking each one just before
        // its write would already have sent it. The bad ones are in folders 2, 5 and 19, inside
        // the written range, where they cannot be skipped.
        std::vector<AirHBookmark> list{bookmark("fine", "http://f/", 1, 0), c.bad};
        RecordingProgress untouched;
        auto requests = withHandset([&] {
            EXPECT_EQ(failureOf([&] { phone.writeBookmarks(list, "1234", untouched); }), c.failure);
        });
        EXPECT_TRUE(requests.empty());
        EXPECT_TRUE(untouched.calls.empty());
    }
}

TEST_F(BookmarkTransfer, MissingSuccessCodeFailsButStillEndsTheAppendMode) {
    // "X0" shows that the success code must stand at the start of the payload. The empty reply
    // follows answers of "0", so it also shows that a leftover from an earlier reply is not taken
    // for success.
    for (const char* reply : {"1", "", "X0"}) {
        SCOPED_TRACE(std::string("reply \"") + reply + "\"");
        // The first case leaves the counter at 2. Without the reset the next run would count 3, 4
        // and 5, and no write would be refused.
        script.writes = 0;
        script.writeReplyPayload = [reply](int n) { return n == 2 ? reply : std::string("0"); };
        progress = RecordingProgress();
        std::vector<AirHBookmark> list{bookmark("A", "http://a/", 1, 0),
                                       bookmark("B", "http://b/", 2, 0),
                                       bookmark("C", "http://c/", 3, 0)};
        auto requests = withHandset([&] {
            EXPECT_EQ(failureOf([&] { phone.writeBookmarks(list, "1234", progress); }),
                      "The AIR-EDGE PHONE didn't return the success code.");
        });
        // The third bookmark is not sent after the refusal of the second, yet the end request
        // still precedes the logout.
        EXPECT_EQ(names(requests), (Names{"top", "password", "prepare", "start", "write", "write",
                                          "end", "logout"}));
        // "update 2" comes before the second write is answered, so it is present although that
        // write failed.
        EXPECT_EQ(progress.calls,
                  (Names{"open 3 -", "update 1", "update 2",
                         "notify The AIR-EDGE PHONE didn't return the success code.", "close"}));
        // The end request's answer was taken off the line.
        EXPECT_EQ(unreadBytes(pty.slavePath()), 0u);
        EXPECT_EQ(linkOf(phone).fileDescriptor(), -1);
    }
}

TEST_F(BookmarkTransfer, AppendModeIsEndedOnlyOnceItHasBegun) {
    // A header whose length field (3) is too small to be a frame.
    const Bytes broken = hex("E1 02 00 03 03 00 00 00 00 08 00 00");
    struct Case {
        const char* name;
        std::uint16_t brokenReply;
        Names requests;
        Names progress;
    } cases[] = {
        {"preparation reply", wire::kSubBookmarkPrepare,
         {"top", "password", "prepare", "logout"},
         {"open 1 -", "notify An illiegal length data was received.", "close"}},
        {"start reply", wire::kSubBookmarkAppendStart,
         {"top", "password", "prepare", "start", "logout"},
         {"open 1 -", "notify An illiegal length data was received.", "close"}},
        // After a successful list the end exchange's own failure reaches the caller.
        {"end reply", wire::kSubBookmarkAppendEnd,
         {"top", "password", "prepare", "start", "write", "end", "logout"},
         repeated({"open 1 -", "update 1"}, "update 2", 19,
                  {"notify An illiegal length data was received.", "close"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning the whole map removes the broken reply of the case before, so exactly one step
        // fails in each run.
        script.replyFor = {{c.brokenReply, broken}};
        progress = RecordingProgress();
        std::vector<AirHBookmark> list{bookmark("A", "http://a/", 1, 0)};
        auto requests = withHandset([&] {
            EXPECT_EQ(failureOf([&] { phone.writeBookmarks(list, "1234", progress); }),
                      "An illiegal length data was received.");
        });
        // The append mode counts as begun once the start reply has been received intact, so a
        // broken one leads straight to the logout. A failed end request is not repeated.
        EXPECT_EQ(names(requests), c.requests);
        EXPECT_EQ(progress.calls, c.progress);
        EXPECT_EQ(linkOf(phone).fileDescriptor(), -1);
    }
}

TEST_F(BookmarkTransfer, WhenTheEndOfTheAppendModeFailsTooTheFirstFailureIsTheOneReported) {
    script.writeReplyPayload = [](int) { return std::string("1"); };
    // The length 3 makes this reply fail with a different message from the refused write, so the
    // text caught below tells which failure got through.
    script.replyFor = {{wire::kSubBookmarkAppendEnd, hex("E1 02 00 03 03 00 00 00 00 08 00 06")}};
    std::vector<AirHBookmark> list{bookmark("A", "http://a/", 1, 0)};
    auto requests = withHandset([&] {
        EXPECT_EQ(failureOf([&] { phone.writeBookmarks(list, "1234", progress); }),
                  "The AIR-EDGE PHONE didn't return the success code.");
    });
    EXPECT_EQ(names(requests),
              (Names{"top", "password", "prepare", "start", "write", "end", "logout"}));
    // A single notice appears; the second failure, from the end request, is not shown to the user
    // either.
    EXPECT_EQ(progress.calls,
              (Names{"open 1 -", "update 1",
                     "notify The AIR-EDGE PHONE didn't return the success code.", "close"}));
    EXPECT_EQ(linkOf(phone).fileDescriptor(), -1);
}

TEST_F(BookmarkTransfer, RefusedPasswordOrEmptyListWriteNoBookmark) {
    struct Case {
        const char* name;
        bool acceptPassword;
        std::size_t count;
        bool result;
        Names requests;
        Names progress;
    } cases[] = {
        {"refused password", false, 2, false, {"top", "password", "logout"}, {"open 2 -", "close"}},
        {"empty list", true, 0, true, {"top", "password", "prepare", "start", "end", "logout"},
         {"open 0 -", "close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.acceptPassword = c.acceptPassword;
        progress = RecordingProgress();
        // The same bookmark is repeated as often as the case asks. A count of 0 gives the empty
        // list, which still passes through preparation, start and end and counts as a success.
        std::vector<AirHBookmark> list(c.count, bookmark("A", "http://a/", 1, 0));
        // Set to the opposite of what the case expects, so an unassigned result is noticed.
        bool result = !c.result;
        auto requests = withHandset([&] { result = phone.writeBookmarks(list, "1234", progress); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(names(requests), c.requests);
        EXPECT_EQ(progress.calls, c.progress);
    }
}

}  // namespace
