#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <termios.h>
#include <vector>

#include "AirHBookmark.h"
#include "AirHFile.h"
#include "AirHPhoneException.h"
#include "PendingWrite.h"
#include "ProgressProtocol.h"

namespace airh {
class UploadSource;
}

// Where the handset and its driver are found. The defaults are the paths the handset's driver
// publishes; tests, the emulator and users whose handset appears elsewhere set their own.
inline constexpr char kDefaultDevicePath[] = "/dev/cu.ah-k3001v.data";
inline constexpr char kDefaultDriverBundlePath[] = "/System/Library/Extensions/AHK3001VDriver.kext";
// A read that sees no byte, or a write or the drain at close whose bytes nobody takes, gives up
// after this long: the handset never pauses that long in the middle of an exchange. The limit is
// on silence, not on the whole time, so a line that moves slowly is never cut.
inline constexpr std::chrono::milliseconds kDefaultSilenceLimit{30000};
// Between two attempts to open a missing device node, and between two top-screen checks.
inline constexpr std::chrono::milliseconds kRetryInterval{250};
inline constexpr int kOpenAttempts = 9;

// One connection to the handset. Every operation (listing, file transfers, bookmarks) is one
// complete transaction: open, log in, exchange, log out, close.
class AirHPhone {
public:
    AirHPhone();                                  // no parent window
    explicit AirHPhone(AirHWindow parentWindow);  // progress sheets open over parentWindow
    ~AirHPhone();                                 // closes the connection if it is open
    AirHPhone(const AirHPhone&) = delete;
    AirHPhone& operator=(const AirHPhone&) = delete;

    // Driver check: the bundle's CFBundleShortVersionString (from Contents/Info.plist) is 1.2 or
    // later.
    static bool existsDriver(const std::string& bundlePath = kDefaultDriverBundlePath);
    // Decides the version rule alone, on a short version string such as "1.2.7".
    static bool isSupportedDriverVersion(const std::string& shortVersion);
    // "AH-K3001V USB Driver 1.2": the oldest driver the check accepts.
    static std::string humanReadableDriverName();

    // Connection settings (default: the paths above).
    void setDevicePath(std::string path) { devicePath_ = std::move(path); }
    const std::string& devicePath() const { return devicePath_; }
    void setSilenceLimit(std::chrono::milliseconds limit) { silenceLimit_ = limit; }
    // Where the length of the line's output queue is read from: by default the terminal's own
    // count (TIOCOUTQ). A pseudo-terminal always counts 0, so tests script it here.
    void setOutputQueueProbe(std::function<std::optional<int>()> probe) {
        outputQueueProbe_ = std::move(probe);
    }
    std::chrono::milliseconds silenceLimit() const { return silenceLimit_; }
    // The file-type table (AirHFileType.plist) consulted by writeFileFrom; a missing or unreadable
    // table is an empty one.
    void setFileTypeTablePath(std::string path) { fileTypeTablePath_ = std::move(path); }
    const std::string& fileTypeTablePath() const { return fileTypeTablePath_; }

    // State.
    int fileDescriptor() const { return fileDescriptor_; }
    const termios& originalTTYAttrs() const { return originalTTYAttrs_; }
    bool loggedin() const { return loggedin_; }
    AirHWindow parentWindow() const { return parentWindow_; }

    // The terminal settings open() gives the line, made from those it found there: raw 8-bit
    // bytes, RTS/CTS flow control, reads that wait for at least one byte; the speeds unchanged.
    static termios lineSettings(const termios& found);

    // Serial connection.
    void open();
    // Logs out if logged in, lets the queued output leave (discarding it when the line takes
    // nothing for the silence limit), restores the settings and closes. Never raises.
    void close();
    // Writes all length bytes, continuing short writes for as long as the line takes bytes.
    // Raises "Couldn't write the serial port." on a write error, or when the line takes no byte
    // for the silence limit; after that every later write of the connection raises at once.
    std::int32_t sendRawData(const void* data, std::int32_t length);
    // Waits until every byte written so far has left the computer, for as long as the output
    // queue keeps shrinking. Raises "Couldn't write the serial port." when it stops shrinking for
    // the silence limit (or its length cannot be told); what is queued is then discarded at close.
    void waitUntilSent();
    // Reads at most maxLength bytes once some have arrived; raises after the silence limit.
    std::int32_t receiveRawData(void* buffer, std::int32_t maxLength);

    // Command frames. The header and the parameter go out in one write, the parameter straight
    // from the caller's memory; without a parameter only the header is written, and its length
    // field still announces `length` bytes, which the caller then sends with sendRawData.
    void sendCommand(std::int32_t command, std::int32_t subCommand, const void* parameter,
                     std::int32_t length);
    void sendCommand(std::int32_t command, std::int32_t subCommand, const char* parameter);
    // Finds the next frame from the handset in the byte stream and returns its total length.
    // buffer holds at least max(maxLength, 14) bytes.
    std::int32_t receiveData(std::uint8_t* buffer, std::int32_t maxLength, bool hasAdditionallyData);

    // Login and logout.
    // One top-screen check, the first step of the login: true when the handset answers "OK". From
    // then on the connection counts as logged in, so close() sends the logout frame.
    bool checkTopScreen();
    bool loginWithPassword(const std::string& password);
    void logout();

    // Files. The two copies stop between files when the progress object says so
    // (ProgressProtocol::shouldCopyFile); a stopped copy is done (true): readFileFrom's
    // destinationsList then holds the paths of the files not begun, and nothing of them was
    // touched.
    bool readDirectory(std::vector<AirHFile>& directoryList, const std::string& password,
                       ProgressProtocol& progress);
    bool readFileFrom(const std::vector<AirHFile>& sourcesList,
                      std::vector<std::string>& destinationsList, const std::string& password,
                      ProgressProtocol& progress);
    // An upload is done only when its bytes have left: after each file the operation waits until
    // the output queue has emptied (waitUntilSent). The handset acknowledges nothing, so a caller
    // confirms the upload by reading the listing afterwards (filesNotStoredWhole, HandsetNames.h)
    // against sentFiles().
    bool writeFileFrom(const std::vector<std::string>& sourcesList, const std::string& password,
                       ProgressProtocol& progress);
    // The same, but each source is stored under the name and type of the record at its position
    // in targetsList (the listing's bytes where the record has them) instead of under its own
    // file name and the type of its extension: for local copies whose names are not the handset's,
    // and for replacing a file under the exact bytes it is listed under.
    bool writeFileFrom(const std::vector<std::string>& sourcesList,
                       const std::vector<AirHFile>& targetsList, const std::string& password,
                       ProgressProtocol& progress);
    // The files of the last writeFileFrom whose bytes all left the computer, in the order sent:
    // each with the name and type bytes it was stored under and the size sent.
    const std::vector<AirHFile>& sentFiles() const { return sentFiles_; }
    // The file of the last writeFileFrom whose request was begun but whose data was completed
    // with zero bytes (stopped, or its source failed), which the handset now holds incomplete.
    const std::optional<AirHFile>& incompleteFile() const { return incompleteFile_; }
    // name TAB type TAB NUL in Shift_JIS.
    static std::string dataFileName(const std::optional<std::string>& name,
                                    const std::optional<std::string>& type);
    // The same for a record: from the listing's bytes where it has them, else from its texts.
    static std::string dataFileName(const AirHFile& file);

    // Several exchanges in one transaction, for a caller that decides what to ask next from what
    // the handset has answered (a backup lists the files, then reads the bookmarks and the files
    // that changed): the sequence of every operation (the progress opened with maxValue and
    // message, open, login, `exchanges`, the clean-up), with the same results. `exchanges` calls
    // the exchange functions below, which report to the progress objects they are given.
    bool runExchanges(const std::string& password, ProgressProtocol& progress, double maxValue,
                      const std::optional<std::string>& message,
                      const std::function<void()>& exchanges);
    // The exchanges of readDirectory, readFileFrom and readBookmarks without their transaction, for
    // runExchanges: outside it they raise std::logic_error (a caller's mistake) and send nothing.
    void exchangeDirectory(std::vector<AirHFile>& directoryList, ProgressProtocol& progress);
    void exchangeFilesFrom(const std::vector<AirHFile>& sourcesList,
                           std::vector<std::string>& destinationsList, ProgressProtocol& progress);
    void exchangeBookmarks(std::vector<AirHBookmark>& bookmarkList, ProgressProtocol& progress);

    // Bookmarks.
    bool readBookmarks(std::vector<AirHBookmark>& bookmarkList, const std::string& password,
                       ProgressProtocol& progress);
    bool writeBookmarks(const std::vector<AirHBookmark>& bookmarkList, const std::string& password,
                        ProgressProtocol& progress);

private:
    // The sequence every operation follows: progress opened, open, login, the exchange, and the
    // clean-up (beforeCleanUp, closeProgress, close) after success, refusal and failure alike.
    // A failure is reported to the progress object before the clean-up and then passed on.
    bool runOperation(const std::string& password, ProgressProtocol& progress, double maxValue,
                      const std::optional<std::string>& message,
                      const std::function<void()>& exchange,
                      const std::function<void()>& beforeCleanUp = {});
    // Reads a list that the handset sends one frame an entry: the count reply to countSubCommand,
    // then, after the entriesSubCommand request, that many entry frames received with maxLength.
    // Each is acknowledged before takeEntry gets its stored payload. A frame of another request,
    // or one whose stored payload is shorter than minPayload, raises IllegalFormat unacknowledged.
    void readEntries(std::uint16_t countSubCommand, std::uint16_t entriesSubCommand,
                     std::int32_t maxLength, std::size_t minPayload, ProgressProtocol& progress,
                     const std::function<void(std::span<const std::uint8_t>)>& takeEntry);
    // The uploads of both writeFileFrom: the file openSource(i) opens and checks goes out i-th.
    bool sendFiles(std::size_t fileCount,
                   const std::function<airh::UploadSource(std::size_t)>& openSource,
                   const std::string& password, ProgressProtocol& progress);
    // Raises std::logic_error naming `what` unless an operation's exchange is running.
    void requireExchange(const char* what) const;
    // Waits until the line is ready for events, or has hung up or failed (which the next read or
    // write reports). False when the deadline passes first.
    bool waitForLine(short events, std::chrono::steady_clock::time_point deadline) const;
    // Writes every pending byte, continuing short writes for as long as the line takes bytes
    // (the rules of sendRawData).
    void writeAll(airh::PendingWrite& bytes);
    // The bytes still waiting in the line's output queue.
    std::optional<int> queuedOutput() const;

    int fileDescriptor_ = -1;
    termios originalTTYAttrs_{};
    bool loggedin_ = false;
    // The handset took the password and an operation's exchange is running: the exchange functions
    // may be called.
    bool exchanging_ = false;
    // The line took no byte of a write for the whole silence limit: the connection writes no
    // more, and close() discards what is queued instead of waiting for it a second time.
    bool outputStalled_ = false;
    AirHWindow parentWindow_ = nullptr;
    std::vector<AirHFile> sentFiles_;
    std::optional<AirHFile> incompleteFile_;

    std::string devicePath_ = kDefaultDevicePath;
    std::string fileTypeTablePath_;
    std::chrono::milliseconds silenceLimit_ = kDefaultSilenceLimit;
    std::function<std::optional<int>()> outputQueueProbe_;
};
