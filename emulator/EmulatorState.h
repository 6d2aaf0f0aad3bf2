#pragma once
// The emulator's inner state, shared by the engine's source files (link, files, bookmarks). Only the
// serving thread touches the line and the session fields; the fields under `mutex` are also read
// and written by the test thread through HandsetEmulator's public operations.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "FileTypeTable.h"
#include "HandsetEmulator.h"
#include "WireFormat.h"

namespace airh::emu {

// Unwinds the serving thread when stop() was called while it waited on the line.
struct StopRequested {};
// Unwinds the serving thread after the emulator has closed the master on purpose.
struct HungUp {};
// The pseudo-terminal itself failed (not a request): serving cannot go on.
struct LineFailure {
    std::string what;
};
// A reply could not be delivered: nobody read the slave for a long time (the reader gave up).
struct ReaderGone {};
// The handset stopped reading (Faults::stopReadingAfterBytesReceived) and has been let go again:
// the request in progress is forgotten.
struct LinkReset {};

struct HandsetEmulator::State {
    explicit State(Options options);
    ~State();

    // --- under mutex ---
    mutable std::mutex mutex;
    mutable std::condition_variable framesChanged;  // also told of new problems
    Options options;  // options.faults is the live fault set
    std::vector<Frame> frames;
    std::vector<StoredBookmark> bookmarks;
    std::vector<std::string> problems;
    int topScreenRefusals = 0;  // top-screen checks refused since the faults were set
    bool stalled = false;
    // The faults were set again while the handset had stopped reading: its link starts afresh.
    bool linkResetPending = false;
    // Faults::holdFileRequests: the requests held so far, and the go-aheads not yet used.
    std::size_t heldFileRequests = 0;
    std::size_t fileRequestReleases = 0;

    // --- set up once, then read-only ---
    FileTypeTable fileTypes;
    int master = -1;
    int slave = -1;  // kept open so the master never sees the line drop between transactions
    int stopPipe[2] = {-1, -1};
    int wakePipe[2] = {-1, -1};  // told when the faults change, to end a wait that depends on them
    std::string slavePath;
    bool linkCreated = false;

    // --- serving thread ---
    std::thread thread;
    std::atomic<bool> serving{false};
    std::atomic<std::uint64_t> bytesSent{0};
    std::atomic<std::uint64_t> bytesReceived{0};
    std::atomic<bool> hungUp{false};
    std::uint8_t input[wire::kBufferSize];
    std::size_t inputStart = 0;
    std::size_t inputEnd = 0;
    // The entry frames still owed to a listing: the next one goes out at the next acknowledgement.
    std::vector<std::string> pendingEntries;
    std::size_t nextEntry = 0;
    std::uint16_t pendingEntrySubCommand = 0;
    // The directory's entries as the count request found them: the entry request that follows
    // sends these, so that count and entries agree and the folder is read once a listing.
    std::optional<std::vector<std::string>> countedEntries;
    // When each direction of a paced line is free again (Faults::bytesPerSecond).
    std::chrono::steady_clock::time_point sendingUntil;
    std::chrono::steady_clock::time_point receivingUntil;
    // The last thing the engine did was take a paced piece of input: bytes found waiting now kept
    // the line busy.
    bool receivingContinues = false;
    // The last thing the engine did was send a paced piece of the reply it is in: the next piece
    // follows without a pause of the line.
    bool sendingContinues = false;
    // When the last byte of the request being answered arrived (Faults::replyLatency).
    std::chrono::steady_clock::time_point requestEnded;
    // Where the current reply stands in its pieces (Faults::splitReplies).
    std::size_t splitPiece = 0;
    std::size_t splitPieceLeft = 0;

    // Time: Options::clock, or the steady clock.
    std::chrono::steady_clock::time_point now() const;
    // Waits until the clock reaches `until`; throws StopRequested.
    void waitUntil(std::chrono::steady_clock::time_point until);

    // Line input.
    void fillInput();  // waits for at least one byte; throws StopRequested or LinkReset
    // Waits until a line of perSecond bytes a second (0: unpaced) has carried `length` more bytes
    // in the direction that is free again at `until`; throws StopRequested. `continuing`: the
    // bytes follow the last ones without a pause of the line, so their time counts on from theirs.
    void pace(std::chrono::steady_clock::time_point& until, std::size_t length,
              std::uint64_t perSecond, bool continuing);
    // Takes `count` bytes just read into `input`, at the line's pace.
    void takeInput(std::size_t count, std::uint64_t perSecond, bool continuing);
    // How many bytes the next read may take under the faults
    // (Faults::stopReadingAfterBytesReceived); 0: none until the faults change.
    std::size_t readAllowance(const Faults& faults);
    std::uint8_t readByte();
    std::size_t readSome(std::uint8_t* buffer, std::size_t maxLength);
    void readExact(std::uint8_t* buffer, std::size_t length);

    // Line output. beginReply() waits out the reply latency, writes the noise of the fault set
    // and arms the split.
    void beginReply(const Faults& faults);
    void send(const void* data, std::size_t length);
    void send(std::string_view text) { send(text.data(), text.size()); }
    void sendFrame(std::uint16_t command, std::uint16_t subCommand, std::string_view payload,
                   const Faults& faults);
    void writeRaw(const std::uint8_t* data, std::size_t length);
    void waitUntilConsumed();
    // Wakes a wait that depends on the faults or on the test's go-ahead.
    void wake();
    void hangUp();

    // Serving.
    void serveLoop();
    void serveOneRequest();
    // The next request's header, found after whatever precedes its magic pair.
    Frame readRequestHeader();
    // Reads the announced payload (keeping at most kMaxKeptPayload of it, and recording the
    // first recordPayloadLimit bytes in frame) and returns what was kept.
    std::string readRequestPayload(Frame& frame);
    // The handset's reply to a request, if it sends one.
    void answerRequest(std::uint16_t command, std::uint16_t subCommand, const std::string& payload,
                       std::optional<std::vector<std::string>> counted, const Faults& faults);
    Faults currentFaults() const;
    void note(const std::string& problem);
    void record(Frame frame);

    // Requests (one function per exchange).
    // Waits for the test's go-ahead while Faults::holdFileRequests is on; throws StopRequested.
    void holdFileRequest();
    void answerTopScreen(const Faults& faults);
    void answerPassword(std::string_view payload, const Faults& faults);
    void answerDirectoryCount(const Faults& faults);
    // Sends the first entry: of `counted` when the count request just read the folder.
    void startDirectoryEntries(std::optional<std::vector<std::string>> counted,
                               const Faults& faults);
    // The entry texts of the storage folder's files, in the order they are listed.
    std::vector<std::string> directoryEntries();
    void answerDownload(std::string_view payload, const Faults& faults);
    void receiveUpload(Frame& frame, std::uint64_t payloadLength);
    // The storage folder's name for an upload named wireName; none (and a note) when it is
    // dropped.
    std::optional<std::string> storedUploadName(const std::string& wireName,
                                                const std::filesystem::path& storage);
    // Reads the upload's remaining `left` bytes, writing them to fd (none: -1, read and
    // dropped); false when a write failed (noted with name), the rest being read all the same.
    bool receiveUploadData(Frame& frame, std::uint64_t left, std::size_t recordLimit, int fd,
                           const std::string& name);
    void answerBookmarkCount(const Faults& faults);
    void startBookmarkEntries(const Faults& faults);
    void answerBookmarkPlain(std::uint16_t subCommand, const Faults& faults);
    void answerBookmarkWrite(std::string_view payload, const Faults& faults);
    void endBookmarkAppend(const Faults& faults);
    void sendNextEntry(const Faults& faults);
    void resetSession();

    // Bookmarks file.
    void loadBookmarks();
    void saveBookmarks();
};

// Payload builders and parsers, free so tests of the engine and the engine share them.
std::string bookmarkPayload(const StoredBookmark& bookmark, const Faults& faults);
// Parses one bookmark request payload; false when its entries end before the four fields.
bool parseBookmarkPayload(std::string_view payload, StoredBookmark& bookmark);
// Names in the storage folder are UTF-8, except where a handset name's Shift_JIS bytes decode to
// a character that encodes back to other bytes (87 90 decodes to ≒, which encodes to 81 E0): such
// a name is kept on disk as its raw bytes, which are not valid UTF-8, so that the handset lists it
// and finds it under the bytes it was given.
// The wire name of a storage file: its UTF-8 name in Shift_JIS, or the name itself when it is not
// UTF-8 but valid Shift_JIS. No value when the handset cannot name it.
std::optional<std::string> wireNameOf(const std::string& diskName);
// The storage name for an upload's wire name and its decoding: the decoding when it encodes back
// to the same bytes, else the wire bytes themselves.
std::string diskNameOf(const std::string& wireName, const std::string& decoded);
// A file name from the wire made safe to create inside the storage folder: "/" and NUL become
// "_", and a name that would point at the folder itself or its parent ("", ".", "..") is spelt
// with "_" instead of its dots.
std::string plainFileName(std::string name);

}  // namespace airh::emu
