// The handset emulator engine: the pseudo-terminal, reading requests, writing replies with the
// faults switched on, the login exchanges, and the public operations.
#include "HandsetEmulator.h"

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "EmulatorState.h"
#include "ShiftJISCodec.h"

namespace airh::emu {

using namespace airh::wire;

namespace {

constexpr char kReplyRefused[] = "NG";
constexpr char kReplyDone[] = "0";
// Bytes that start no handset frame, among them a request's magic pair and a lone 0xE1 right
// before the real 0xE1 0x02.
constexpr std::uint8_t kNoise[] = {0x00, 0x55, kMagic, kDirectionToHandset, 0x7F, kMagic};
// With split replies, each reply goes out as its magic byte alone, then the rest of its header,
// then everything else, each piece taken by a read of its own.
constexpr std::size_t kSplitPieces[] = {1, kHeaderSize - 1};
// How long a split piece waits to show up in the slave's queue; a reader already waiting may
// take it before we look, so this bounds the wait in that case.
constexpr int kArrivalWaitMs = 50;
// How long a split piece may wait to be read before the next one is written anyway.
constexpr auto kConsumeWait = std::chrono::milliseconds(250);
// A reply that makes no progress for this long has lost its reader (it gave up or closed).
constexpr int kStalledWriteLimitMs = 2000;
// A paced line moves its bytes in this many pieces a second: smooth enough for a progress bar,
// few enough wake-ups to keep the pace exact.
constexpr std::uint64_t kPacedPiecesPerSecond = 50;
// A paced wait that ends later than this was a pause of the engine, not lateness to make up.
constexpr auto kPacedPieceTime = std::chrono::nanoseconds(1000000000 / kPacedPiecesPerSecond);
// Requests other than uploads are small; anything beyond this is read and dropped.
constexpr std::size_t kMaxKeptPayload = 64 * 1024;

// How many bytes a line of perSecond bytes a second moves at once (everything when unpaced).
std::size_t pacedPiece(std::size_t length, std::uint64_t perSecond) {
    if (perSecond == 0) return length;
    return static_cast<std::size_t>(std::min<std::uint64_t>(
        length, std::max<std::uint64_t>(1, perSecond / kPacedPiecesPerSecond)));
}

void closeIfOpen(int& fd) {
    if (fd != -1) ::close(fd);
    fd = -1;
}

// Reads away whatever a non-blocking pipe holds.
void drainPipe(int fd) {
    char drained[16];
    while (::read(fd, drained, sizeof drained) > 0) {
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frame

std::uint16_t Frame::command() const {
    return header.size() >= kHeaderSize ? commandOf(header.data()) : 0;
}
std::uint16_t Frame::subCommand() const {
    return header.size() >= kHeaderSize ? subCommandOf(header.data()) : 0;
}
std::vector<std::uint8_t> Frame::bytes() const {
    std::vector<std::uint8_t> all = header;
    all.insert(all.end(), payload.begin(), payload.end());
    return all;
}

// ---------------------------------------------------------------------------------------------
// State: the pseudo-terminal

HandsetEmulator::State::State(Options opts) : options(std::move(opts)) {
    char name[256];
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        throw std::system_error(errno, std::generic_category(), "openpty");
    slavePath = name;
    // Our own slave descriptor never reads; in raw mode the line discipline neither echoes the
    // phone's bytes back nor waits for lines while no phone object has the device open. A phone
    // object restores exactly these settings when it closes.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0 ||
        ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");

    fileTypes = FileTypeTable::load(options.fileTypeTablePath);
    loadBookmarks();

    if (options.linkPath) {
        std::error_code error;
        // Replace only a stale link of an earlier run, never somebody's file.
        if (std::filesystem::is_symlink(*options.linkPath, error))
            std::filesystem::remove(*options.linkPath, error);
        std::filesystem::create_symlink(slavePath, *options.linkPath, error);
        if (error)
            throw std::system_error(error, "cannot publish " + options.linkPath->string());
        linkCreated = true;
    }
}

HandsetEmulator::State::~State() {
    if (linkCreated) {
        std::error_code error;
        // Remove the link only while it still points at this emulator's slave.
        if (std::filesystem::read_symlink(*options.linkPath, error) == slavePath && !error)
            std::filesystem::remove(*options.linkPath, error);
    }
    closeIfOpen(master);
    closeIfOpen(slave);
    closeIfOpen(stopPipe[0]);
    closeIfOpen(stopPipe[1]);
    closeIfOpen(wakePipe[0]);
    closeIfOpen(wakePipe[1]);
}

// ---------------------------------------------------------------------------------------------
// Line input

std::chrono::steady_clock::time_point HandsetEmulator::State::now() const {
    return options.clock ? options.clock->now() : std::chrono::steady_clock::now();
}

void HandsetEmulator::State::waitUntil(std::chrono::steady_clock::time_point until) {
    while (true) {
        const auto left = until - now();
        if (left.count() <= 0) return;
        // A clock of the caller's lets the time pass its own way, and a stop is seen after it;
        // the steady clock's wait is the wait for a stop, to the nanosecond.
        timespec timeout{0, 0};
        if (options.clock) {
            options.clock->sleepFor(left);
        } else {
            const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timeout.tv_sec = static_cast<time_t>(nanos / 1000000000);
            timeout.tv_nsec = static_cast<long>(nanos % 1000000000);
        }
        pollfd stop{stopPipe[0], POLLIN, 0};
        const int ready = ::ppoll(&stop, 1, &timeout, nullptr);
        if (ready < 0 && errno != EINTR)
            throw LineFailure{std::string("poll: ") + std::strerror(errno)};
        if (ready > 0) throw StopRequested{};
    }
}

void HandsetEmulator::State::pace(std::chrono::steady_clock::time_point& until,
                                  std::size_t length, std::uint64_t perSecond, bool continuing) {
    if (perSecond == 0 || length == 0) return;
    // An idle line saves up no time: after a pause the pace counts from now. A busy one counts on
    // from its last bytes, so that each wait's own lateness is made up by the next instead of
    // adding up over a long transfer; but not after a wait that ended later than a whole piece's
    // time, where rushing the bytes owed would make a burst the line never carries.
    const auto current = now();
    if (!continuing || current - until > kPacedPieceTime) until = std::max(until, current);
    until += std::chrono::nanoseconds(std::uint64_t(length) * 1000000000 / perSecond);
    waitUntil(until);
}

void HandsetEmulator::State::takeInput(std::size_t count, std::uint64_t perSecond,
                                       bool continuing) {
    inputEnd = count;
    bytesReceived += count;
    pace(receivingUntil, count, perSecond, continuing);
    receivingContinues = perSecond > 0;
    // The engine turned to reading: a reply it sends next begins on a paused line.
    sendingContinues = false;
}

std::size_t HandsetEmulator::State::readAllowance(const Faults& faults) {
    std::uint64_t allowance = sizeof input;
    if (faults.stopReadingAfterBytesReceived) {
        std::uint64_t limit = *faults.stopReadingAfterBytesReceived;
        if (bytesReceived >= limit) return 0;
        allowance = std::min(allowance, limit - bytesReceived);
    }
    return static_cast<std::size_t>(allowance);
}

void HandsetEmulator::State::fillInput() {
    inputStart = inputEnd = 0;
    while (true) {
        Faults faults;
        bool reset;
        {
            std::lock_guard lock(mutex);
            faults = options.faults;
            reset = std::exchange(linkResetPending, false);
        }
        if (reset) throw LinkReset{};
        const std::size_t allowance = readAllowance(faults);
        const std::uint64_t perSecond = faults.bytesPerSecond.value_or(0);
        // Bytes already waiting right after a paced piece: the phone kept the line busy.
        if (receivingContinues && perSecond > 0 && allowance > 0) {
            const ssize_t n = ::read(master, input, pacedPiece(allowance, perSecond));
            if (n > 0) {
                takeInput(static_cast<std::size_t>(n), perSecond, true);
                return;
            }
        }
        receivingContinues = false;
        // Without an allowance the line is left alone until stop() or a change of the faults.
        pollfd fds[3] = {{allowance > 0 ? master : -1, POLLIN, 0},
                         {stopPipe[0], POLLIN, 0},
                         {wakePipe[0], POLLIN, 0}};
        int ready = ::poll(fds, 3, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw LineFailure{std::string("poll: ") + std::strerror(errno)};
        }
        if (fds[1].revents) throw StopRequested{};
        if (fds[2].revents) {
            drainPipe(wakePipe[0]);
            continue;
        }
        if (!fds[0].revents) continue;
        ssize_t n = ::read(master, input, pacedPiece(allowance, perSecond));
        if (n > 0) {
            takeInput(static_cast<std::size_t>(n), perSecond, false);
            return;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // The slave is held open here, so this means the terminal itself is gone: wait for stop()
        // rather than spin on the error.
        pollfd stopOnly{stopPipe[0], POLLIN, 0};
        while (::poll(&stopOnly, 1, -1) < 0 && errno == EINTR) {
        }
        throw StopRequested{};
    }
}

std::uint8_t HandsetEmulator::State::readByte() {
    if (inputStart == inputEnd) fillInput();
    return input[inputStart++];
}

std::size_t HandsetEmulator::State::readSome(std::uint8_t* buffer, std::size_t maxLength) {
    if (maxLength == 0) return 0;
    if (inputStart == inputEnd) fillInput();
    std::size_t n = std::min(maxLength, inputEnd - inputStart);
    std::memcpy(buffer, input + inputStart, n);
    inputStart += n;
    return n;
}

void HandsetEmulator::State::readExact(std::uint8_t* buffer, std::size_t length) {
    while (length > 0) {
        std::size_t n = readSome(buffer, length);
        buffer += n;
        length -= n;
    }
}

// ---------------------------------------------------------------------------------------------
// Line output

void HandsetEmulator::State::hangUp() {
    // What was sent reaches the phone before the line drops: a terminal that hangs up with bytes
    // still on their way to the reader may lose some in the middle of what it delivers, and the
    // fault is about a line that ends, not one that garbles.
    waitUntilConsumed();
    // Marked before the line drops: whoever sees the hang-up may ask about it at once.
    hungUp = true;
    closeIfOpen(master);
    closeIfOpen(slave);
    throw HungUp{};
}

void HandsetEmulator::State::writeRaw(const std::uint8_t* data, std::size_t length) {
    const Faults faults = currentFaults();
    const std::uint64_t perSecond = faults.bytesPerSecond.value_or(0);
    auto limit = faults.hangUpAfterBytesSent;
    bool hangUpAfter = false;
    if (limit) {
        std::uint64_t room = *limit > bytesSent ? *limit - bytesSent : 0;
        if (room <= length) {
            length = static_cast<std::size_t>(room);
            hangUpAfter = true;
        }
    }
    // The engine turns to sending: input that comes next found the line paused.
    receivingContinues = false;
    std::size_t carried = 0;  // bytes the line has had the time to carry, not yet written
    while (length > 0) {
        if (carried == 0) {
            carried = pacedPiece(length, perSecond);
            pace(sendingUntil, carried, perSecond, sendingContinues);
            sendingContinues = perSecond > 0;
        }
        ssize_t n = ::write(master, data, carried);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
            carried -= static_cast<std::size_t>(n);
            bytesSent += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw LineFailure{std::string("write to the pty master: ") + std::strerror(errno)};
        // The terminal's buffer is full: the phone object reads while we write. The line stands
        // still meanwhile, and its pace starts afresh after.
        sendingContinues = false;
        pollfd fds[2] = {{master, POLLOUT, 0}, {stopPipe[0], POLLIN, 0}};
        int ready = ::poll(fds, 2, kStalledWriteLimitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) throw LineFailure{std::string("poll: ") + std::strerror(errno)};
        if (fds[1].revents) throw StopRequested{};
        if (ready == 0) throw ReaderGone{};
    }
    if (hangUpAfter) hangUp();
}

void HandsetEmulator::State::waitUntilConsumed() {
    // Waits (bounded) until the phone object has taken the piece from the slave's input queue, so
    // the next piece arrives in a read of its own. The bytes reach the queue a moment after the
    // write; a poll that sees nothing means they came and went already.
    // The line stands still until then: the next piece's pace starts afresh.
    sendingContinues = false;
    pollfd arrival{slave, POLLIN, 0};
    if (::poll(&arrival, 1, kArrivalWaitMs) <= 0) return;
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < kConsumeWait) {
        int queued = 0;
        if (::ioctl(slave, FIONREAD, &queued) != 0 || queued == 0) return;
        timespec pause{0, 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

void HandsetEmulator::State::beginReply(const Faults& faults) {
    // The handset turns round before its first byte, noise included; the pace of the reply's
    // bytes counts from there.
    sendingContinues = false;
    if (faults.replyLatency) waitUntil(requestEnded + *faults.replyLatency);
    if (faults.noiseBeforeReplies) writeRaw(kNoise, sizeof kNoise);
    splitPiece = faults.splitReplies ? 0 : std::size(kSplitPieces);
    splitPieceLeft = faults.splitReplies ? kSplitPieces[0] : 0;
}

void HandsetEmulator::State::send(const void* data, std::size_t length) {
    auto bytes = static_cast<const std::uint8_t*>(data);
    while (length > 0 && splitPiece < std::size(kSplitPieces)) {
        std::size_t n = std::min(length, splitPieceLeft);
        writeRaw(bytes, n);
        bytes += n;
        length -= n;
        splitPieceLeft -= n;
        if (splitPieceLeft == 0) {
            waitUntilConsumed();
            if (++splitPiece < std::size(kSplitPieces)) splitPieceLeft = kSplitPieces[splitPiece];
        }
    }
    if (length > 0) writeRaw(bytes, length);
}

void HandsetEmulator::State::sendFrame(std::uint16_t command, std::uint16_t subCommand,
                                       std::string_view payload, const Faults& faults) {
    std::uint8_t header[kHeaderSize];
    writeHeader(header, kDirectionFromHandset, command, subCommand,
                static_cast<std::uint32_t>(payload.size()));
    beginReply(faults);
    if (faults.splitReplies) {
        send(header, sizeof header);
        send(payload);
        return;
    }
    // One write for the whole frame, as a handset's USB transfer would deliver it: two writes
    // would add a wake-up on the phone's side to every reply and make the emulator, not the
    // library, the bottleneck of latency-bound exchanges such as the listing.
    std::vector<std::uint8_t> frame(kHeaderSize + payload.size());
    std::memcpy(frame.data(), header, kHeaderSize);
    std::memcpy(frame.data() + kHeaderSize, payload.data(), payload.size());
    send(frame.data(), frame.size());
}

// ---------------------------------------------------------------------------------------------
// Serving

Faults HandsetEmulator::State::currentFaults() const {
    std::lock_guard lock(mutex);
    return options.faults;
}

void HandsetEmulator::State::note(const std::string& problem) {
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(mutex);
        problems.push_back(problem);
        log = options.log;
        framesChanged.notify_all();
    }
    if (log) log(problem);
}

void HandsetEmulator::State::record(Frame frame) {
    std::lock_guard lock(mutex);
    frames.push_back(std::move(frame));
    framesChanged.notify_all();
}

void HandsetEmulator::State::resetSession() {
    pendingEntries.clear();
    nextEntry = 0;
    pendingEntrySubCommand = 0;
}

void HandsetEmulator::State::serveLoop() {
    while (true) {
        try {
            serveOneRequest();
        } catch (const LinkReset&) {
            resetSession();
            note("the handset reads again after a stop; the request it was in was dropped");
        } catch (const ReaderGone&) {
            // The phone object stopped reading in the middle of a reply. Drop what it left in the
            // slave's queue, so the next session starts on a clean line.
            ::tcflush(slave, TCIFLUSH);
            resetSession();
            note("a reply was abandoned: nobody read it");
        } catch (const std::exception& failure) {
            resetSession();
            note(std::string("a request failed: ") + failure.what());
        }
    }
}

void HandsetEmulator::State::serveOneRequest() {
    Frame frame = readRequestHeader();
    const std::uint16_t command = commandOf(frame.header.data());
    const std::uint16_t subCommand = subCommandOf(frame.header.data());
    if (command == kCommandTransfer && (subCommand == kSubFileRead || subCommand == kSubFileWrite))
        holdFileRequest();

    std::string payload;
    if (command == kCommandTransfer && subCommand == kSubFileWrite)
        receiveUpload(frame, frame.payloadLength);
    else
        payload = readRequestPayload(frame);

    requestEnded = now();
    Faults faults;
    bool answer;
    {
        std::lock_guard lock(mutex);
        faults = options.faults;
        if (faults.stallAfterRequest &&
            *faults.stallAfterRequest == std::make_pair(command, subCommand))
            stalled = true;
        answer = !stalled;
    }
    // Recorded before the reply goes out: whoever holds the reply finds the request recorded.
    record(std::move(frame));
    // The count's entries serve only the entry request right after it.
    std::optional<std::vector<std::string>> counted = std::exchange(countedEntries, std::nullopt);
    if (answer) answerRequest(command, subCommand, payload, std::move(counted), faults);
}

Frame HandsetEmulator::State::readRequestHeader() {
    // Find the magic pair of a request; everything before it is dropped.
    std::uint8_t header[kHeaderSize];
    while (true) {
        if (readByte() != kMagic) continue;
        std::uint8_t direction = readByte();
        while (direction == kMagic) direction = readByte();
        if (direction == kDirectionToHandset) break;
    }
    header[kMagicOffset] = kMagic;
    header[kDirectionOffset] = kDirectionToHandset;
    readExact(header + 2, kHeaderSize - 2);

    Frame frame;
    frame.header.assign(header, header + kHeaderSize);
    std::uint32_t lengthField = readLittleEndian32(header + kLengthOffset);
    frame.payloadLength = lengthField >= kLengthFieldOverhead ? lengthField - kLengthFieldOverhead
                                                              : 0;
    return frame;
}

std::string HandsetEmulator::State::readRequestPayload(Frame& frame) {
    std::size_t recordLimit;
    {
        std::lock_guard lock(mutex);
        recordLimit = options.recordPayloadLimit;
    }
    std::string payload;
    std::uint8_t chunk[kBlockSize];
    std::uint64_t left = frame.payloadLength;
    while (left > 0) {
        std::size_t n = readSome(chunk, static_cast<std::size_t>(std::min<std::uint64_t>(
                                            left, sizeof chunk)));
        left -= n;
        if (payload.size() < kMaxKeptPayload)
            payload.append(reinterpret_cast<char*>(chunk),
                           std::min(n, kMaxKeptPayload - payload.size()));
    }
    frame.payload.assign(payload.begin(),
                         payload.begin() +
                             static_cast<std::ptrdiff_t>(std::min(payload.size(), recordLimit)));
    return payload;
}

void HandsetEmulator::State::answerRequest(std::uint16_t command, std::uint16_t subCommand,
                                           const std::string& payload,
                                           std::optional<std::vector<std::string>> counted,
                                           const Faults& faults) {
    if (command == kCommandTopScreen && subCommand == kSubTopScreen) {
        answerTopScreen(faults);
    } else if (command == kCommandPassword && subCommand == kSubPassword) {
        answerPassword(payload, faults);
    } else if (command == kCommandLogout && subCommand == kSubLogout) {
        resetSession();
    } else if (command == kCommandAcknowledge && subCommand == kSubAcknowledge) {
        sendNextEntry(faults);
    } else if (command == kCommandCount && subCommand == kSubDirectoryCount) {
        answerDirectoryCount(faults);
    } else if (command == kCommandTransfer && subCommand == kSubDirectoryEntries) {
        startDirectoryEntries(std::move(counted), faults);
    } else if (command == kCommandTransfer && subCommand == kSubFileRead) {
        answerDownload(payload, faults);
    } else if (command == kCommandCount && subCommand == kSubBookmarkCount) {
        answerBookmarkCount(faults);
    } else if (command == kCommandTransfer && subCommand == kSubBookmarkEntries) {
        startBookmarkEntries(faults);
    } else if (command == kCommandTransfer &&
               (subCommand == kSubBookmarkPrepare || subCommand == kSubBookmarkAppendStart)) {
        answerBookmarkPlain(subCommand, faults);
    } else if (command == kCommandTransfer && subCommand == kSubBookmarkWrite) {
        answerBookmarkWrite(payload, faults);
    } else if (command == kCommandTransfer && subCommand == kSubBookmarkAppendEnd) {
        endBookmarkAppend(faults);
    }
    // Anything else (uploads included) gets no reply, as the handset sends none.
}

void HandsetEmulator::State::holdFileRequest() {
    {
        std::lock_guard lock(mutex);
        if (!options.faults.holdFileRequests) return;
        // The handset stops reading meanwhile: what follows finds the line paused.
        receivingContinues = false;
        ++heldFileRequests;
        framesChanged.notify_all();
    }
    while (true) {
        {
            std::lock_guard lock(mutex);
            if (!options.faults.holdFileRequests) return;
            if (fileRequestReleases > 0) {
                --fileRequestReleases;
                return;
            }
        }
        pollfd fds[2] = {{stopPipe[0], POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw LineFailure{std::string("poll: ") + std::strerror(errno)};
        }
        if (fds[0].revents) throw StopRequested{};
        drainPipe(wakePipe[0]);
    }
}

void HandsetEmulator::State::sendNextEntry(const Faults& faults) {
    if (nextEntry >= pendingEntries.size()) {
        resetSession();
        return;
    }
    std::string entry = std::move(pendingEntries[nextEntry++]);
    sendFrame(kCommandTransfer, pendingEntrySubCommand, entry, faults);
    if (nextEntry >= pendingEntries.size()) resetSession();
}

// ---------------------------------------------------------------------------------------------
// Login

void HandsetEmulator::State::answerTopScreen(const Faults& faults) {
    // A new session: whatever an earlier, broken-off one still owed is forgotten.
    resetSession();
    bool refuse;
    {
        std::lock_guard lock(mutex);
        refuse = topScreenRefusals < faults.topScreenFailures;
        if (refuse) ++topScreenRefusals;
    }
    sendFrame(kCommandTopScreen, kSubTopScreen, refuse ? kReplyRefused : kReplyOK, faults);
}

void HandsetEmulator::State::answerPassword(std::string_view payload, const Faults& faults) {
    std::string password;
    {
        std::lock_guard lock(mutex);
        password = options.password;
    }
    auto expected = ShiftJISCodec::encode(password);
    bool accepted = !faults.refusePasswords && expected && !expected->empty() &&
                    payload == *expected;
    sendFrame(kCommandPassword, kSubPassword, accepted ? kReplyOK : kReplyRefused, faults);
}

void HandsetEmulator::State::answerBookmarkPlain(std::uint16_t subCommand, const Faults& faults) {
    if (subCommand == kSubBookmarkAppendStart) {
        // The handset's list is replaced by what this session appends: the writer always sends
        // the whole list, so starting the append mode empties it.
        std::lock_guard lock(mutex);
        bookmarks.clear();
    }
    sendFrame(kCommandTransfer, subCommand, kReplyDone, faults);
}

// ---------------------------------------------------------------------------------------------
// Public operations

HandsetEmulator::HandsetEmulator(Options options)
    : state_(std::make_unique<State>(std::move(options))) {}

HandsetEmulator::~HandsetEmulator() { stop(); }

std::string HandsetEmulator::devicePath() const {
    return state_->options.linkPath ? state_->options.linkPath->string() : state_->slavePath;
}

std::string HandsetEmulator::slavePath() const { return state_->slavePath; }

void HandsetEmulator::serve() {
    if (state_->serving.exchange(true)) throw std::logic_error("the emulator is already serving");
    try {
        state_->serveLoop();
    } catch (const StopRequested&) {
    } catch (const HungUp&) {
        // The line is dead; nothing more to serve.
    } catch (const LineFailure& failure) {
        // Retrying a line that fails would only spin; tell and stop serving.
        state_->note("the line failed, serving stopped: " + failure.what);
    }
    // Consume the stop request so the engine can serve again.
    drainPipe(state_->stopPipe[0]);
    state_->serving = false;
}

void HandsetEmulator::start() {
    if (state_->thread.joinable()) return;
    state_->thread = std::thread([this] { serve(); });
}

void HandsetEmulator::stop() {
    if (!state_->thread.joinable()) return;
    char wake = 1;
    while (::write(state_->stopPipe[1], &wake, 1) < 0 && errno == EINTR) {
    }
    state_->thread.join();
    state_->thread = std::thread();
}

std::vector<Frame> HandsetEmulator::receivedFrames() const {
    std::lock_guard lock(state_->mutex);
    return state_->frames;
}

void HandsetEmulator::clearReceivedFrames() {
    std::lock_guard lock(state_->mutex);
    state_->frames.clear();
}

bool HandsetEmulator::waitForFrames(std::size_t count, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(state_->mutex);
    return state_->framesChanged.wait_for(lock, deadline,
                                          [&] { return state_->frames.size() >= count; });
}

void HandsetEmulator::setFaults(const Faults& faults) {
    {
        std::lock_guard lock(state_->mutex);
        const auto& stop = state_->options.faults.stopReadingAfterBytesReceived;
        if (stop && state_->bytesReceived >= *stop && !state_->hungUp) {
            // A handset that had stopped reading comes back with its link reset. What waited on
            // the line goes now, before the caller can send anything new.
            ::tcflush(state_->master, TCIFLUSH);
            state_->linkResetPending = true;
        }
        state_->options.faults = faults;
        state_->topScreenRefusals = 0;
        state_->stalled = false;
    }
    // A serving thread that waits because of the old faults looks again.
    state_->wake();
}

void HandsetEmulator::State::wake() {
    char byte = 1;
    while (::write(wakePipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

bool HandsetEmulator::waitForHeldFileRequests(std::size_t count,
                                              std::chrono::milliseconds deadline) const {
    std::unique_lock lock(state_->mutex);
    return state_->framesChanged.wait_for(
        lock, deadline, [&] { return state_->heldFileRequests >= count; });
}

void HandsetEmulator::releaseFileRequest() {
    {
        std::lock_guard lock(state_->mutex);
        ++state_->fileRequestReleases;
    }
    state_->wake();
}

Faults HandsetEmulator::faults() const {
    std::lock_guard lock(state_->mutex);
    return state_->options.faults;
}

std::uint64_t HandsetEmulator::bytesSent() const { return state_->bytesSent; }

std::uint64_t HandsetEmulator::bytesReceived() const { return state_->bytesReceived; }

bool HandsetEmulator::hungUp() const { return state_->hungUp; }

std::vector<std::string> HandsetEmulator::problems() const {
    std::lock_guard lock(state_->mutex);
    return state_->problems;
}

bool HandsetEmulator::waitForProblems(std::size_t count, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(state_->mutex);
    return state_->framesChanged.wait_for(lock, deadline,
                                          [&] { return state_->problems.size() >= count; });
}

std::vector<StoredBookmark> HandsetEmulator::bookmarks() const {
    std::lock_guard lock(state_->mutex);
    return state_->bookmarks;
}

void HandsetEmulator::setBookmarks(std::vector<StoredBookmark> bookmarks) {
    std::lock_guard lock(state_->mutex);
    state_->bookmarks = std::move(bookmarks);
}

}  // namespace airh::emu
