#pragma once
// The handset, played on the master side of a real pseudo-terminal. Tests run the engine in-process
// on a background thread; the airh-emulator program serves it until stopped.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace airh::emu {

// One request frame as the emulator received it.
struct Frame {
    std::vector<std::uint8_t> header;   // the 12 header bytes
    std::vector<std::uint8_t> payload;  // the payload, cut at Options::recordPayloadLimit
    std::uint64_t payloadLength = 0;    // the payload length the header announced
    std::uint16_t command() const;
    std::uint16_t subCommand() const;
    // header + recorded payload, for byte-for-byte comparisons
    std::vector<std::uint8_t> bytes() const;
};

// Ways to misbehave, switched on by tests (and by the program's options).
struct Faults {
    // Link.
    // A few bytes that start no frame (among them 0xE1 0x01) before every reply.
    bool noiseBeforeReplies = false;
    // Every reply in three writes, each left to be read on its own: the 0xE1 alone, the rest of
    // the header, the payload.
    bool splitReplies = false;
    // The first N top-screen checks after the faults were set are answered "NG".
    int topScreenFailures = 0;
    bool refusePasswords = false;  // every password is answered "NG"
    // Stop answering (but keep the line open) once a request with this command and sub-command
    // has been received.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> stallAfterRequest;
    // Close the master once this many bytes have been sent in all (counted from start(); see
    // HandsetEmulator::bytesSent()). The line is then dead for good, as with an unplugged handset.
    std::optional<std::uint64_t> hangUpAfterBytesSent;
    // The line carries at most this many bytes a second each way, as a real handset's does (about
    // 20000): replies trickle out in small pieces and requests are taken as slowly. None or 0: as
    // fast as the pseudo-terminal goes.
    std::optional<std::uint64_t> bytesPerSecond;
    // Every reply begins this long after the last byte of its request arrived: the turnaround of a
    // real handset behind its USB serial link (a few milliseconds). With bytesPerSecond the reply
    // then takes its time on the line after the delay, once per reply, not per piece.
    std::optional<std::chrono::milliseconds> replyLatency;
    // Stop reading the line, but keep it open, once this many bytes have been received in all
    // (see HandsetEmulator::bytesReceived()): a wedged handset, whose input backs up until the
    // phone's writes find no room. When the faults are set again, the handset comes back as after
    // a reset of its link: what waited on the line is discarded and the request it was in the
    // middle of is forgotten.
    std::optional<std::uint64_t> stopReadingAfterBytesReceived;
    // Files.
    // Every file request (a download request, or an upload once its header is in) waits for the
    // test's go-ahead (HandsetEmulator::releaseFileRequest) before the handset takes it further:
    // a copy then stands still at a known file for as long as the test needs.
    bool holdFileRequests = false;
    bool downloadReplyWithOtherName = false;  // the download reply names another file
    // The first entry frame of every listing has this total length: its date field is followed by
    // a TAB and filler, so a reader that keeps only the start still finds the four fields.
    std::optional<std::size_t> oversizedEntryLength;
    // Bookmarks.
    // Answer bookmark writes with this instead of '0'; a bookmark so answered is not stored.
    std::optional<char> bookmarkReplyCode;
    bool bookmarkWithoutName = false;       // bookmark frames carry no name entry
    bool bookmarkBadFieldNumber = false;    // the second entry of each bookmark has field number 5
};

// A bookmark as the emulated handset keeps it (texts in UTF-8).
struct StoredBookmark {
    std::string name;
    std::string location;
    int number = 0;
    int folder = 0;
    bool operator==(const StoredBookmark&) const = default;
};

// The engine's time: the clock that paces the line and delays replies, and its waits. Without one
// the engine uses the steady clock and waits in poll(), which stop() ends early. A test gives its
// own to see the waits and to let them pass at once; a benchmark to count them.
class EmulatorClock {
public:
    virtual ~EmulatorClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    // Lets `duration` pass: afterwards now() is at least that much later.
    virtual void sleepFor(std::chrono::steady_clock::duration duration) = 0;
};

struct Options {
    std::string password = "1234";
    // The folder whose regular files are the handset's files (names in UTF-8 on disk, Shift_JIS on
    // the wire; date from the modification time). Uploads are stored here. Empty: no files.
    // A name whose Shift_JIS bytes do not come back from UTF-8 unchanged (87 90 decodes to ≒,
    // which encodes to 81 E0) is kept on disk as those raw bytes: a file whose disk name is not
    // UTF-8 but valid Shift_JIS is listed under exactly that name, and an upload under such a
    // name is stored so.
    std::filesystem::path storage;
    // The file-type table that types the listed files; empty: every file is "other".
    std::string fileTypeTablePath;
    // Bookmarks are loaded from this file at start and saved to it after every append session.
    // Empty: kept in memory only.
    std::filesystem::path bookmarksFile;
    Faults faults;
    std::size_t recordPayloadLimit = 64 * 1024;
    // Also publish the slave under this path (a symbolic link), as a driver would.
    std::optional<std::filesystem::path> linkPath;
    // Told about what the handset did of note (a stored upload, a refused name, a failed save).
    // Called on the serving thread; may be empty.
    std::function<void(const std::string&)> log;
    // Called on the serving thread only. None: the steady clock.
    std::shared_ptr<EmulatorClock> clock;
};

class HandsetEmulator {
public:
    explicit HandsetEmulator(Options options);
    ~HandsetEmulator();  // stops serving and removes the link
    HandsetEmulator(const HandsetEmulator&) = delete;
    HandsetEmulator& operator=(const HandsetEmulator&) = delete;

    // The path a phone object opens: the link when one was asked for, else the slave's path.
    std::string devicePath() const;
    std::string slavePath() const;

    void start();  // serve on a background thread
    void stop();   // stop serving (idempotent)
    void serve();  // serve on the calling thread until stop() is called from elsewhere

    std::vector<Frame> receivedFrames() const;
    void clearReceivedFrames();
    // Waits (bounded) until at least count frames have been received; false on time-out.
    bool waitForFrames(std::size_t count, std::chrono::milliseconds deadline) const;

    // With Faults::holdFileRequests: waits (bounded) until count file requests have been held in
    // all (counted from start()); false on time-out. Each releaseFileRequest lets one held
    // request, now or later, go on. Switching the fault off lets every request go on.
    bool waitForHeldFileRequests(std::size_t count, std::chrono::milliseconds deadline) const;
    void releaseFileRequest();

    // Replaces the faults; also restarts the count of refused top-screen checks and ends a stall.
    void setFaults(const Faults& faults);
    Faults faults() const;
    // Bytes written to the master since start(), noise included.
    std::uint64_t bytesSent() const;
    // Bytes read from the master since start().
    std::uint64_t bytesReceived() const;
    // True once the emulator has hung up (Faults::hangUpAfterBytesSent).
    bool hungUp() const;
    // What the handset refused or failed to do (unusable upload names, files it could not store,
    // bookmark files it could not read or write), in order.
    std::vector<std::string> problems() const;
    // Waits (bounded) until at least count problems have been noted; false on time-out.
    bool waitForProblems(std::size_t count, std::chrono::milliseconds deadline) const;
    std::vector<StoredBookmark> bookmarks() const;
    void setBookmarks(std::vector<StoredBookmark> bookmarks);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace airh::emu
