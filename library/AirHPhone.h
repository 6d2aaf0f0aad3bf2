#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "AirHBookmark.h"
#include "AirHFile.h"
#include "AirHPhoneException.h"
#include "ProgressProtocol.h"

class AirHPhone;

namespace airh {
class PhoneLink;
class UploadSource;
// The link under a phone object (library/internal/PhoneLink.h).
PhoneLink& linkOf(AirHPhone& phone);
}  // namespace airh

// Where the handset and its driver are found. The defaults are the paths the handset's driver
// publishes; tests, the emulator and users whose handset appears elsewhere set their own.
inline constexpr char kDefaultDevicePath[] = "/dev/cu.ah-k3001v.data";
inline constexpr char kDefaultDriverBundlePath[] = "/System/Library/Extensions/AHK3001VDriver.kext";
// A read that sees no byte, or a write or the drain at close whose bytes nobody takes, gives up
// after this long: the handset never pauses that long in the middle of an exchange. The limit is
// on silence, not on the whole time, so a line that moves slowly is never cut.
inline constexpr std::chrono::milliseconds kDefaultSilenceLimit{30000};

// One connection to the handset. Every operation (listing, file transfers, bookmarks) is one
// complete transaction: open, log in, exchange, log out, close. The serial line itself, its
// frames and the login are the library's own business (PhoneLink).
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
    void setDevicePath(std::string path);
    const std::string& devicePath() const;
    void setSilenceLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds silenceLimit() const;
    // The file-type table (AirHFileType.plist) consulted by writeFileFrom; a missing or unreadable
    // table is an empty one.
    void setFileTypeTablePath(std::string path) { fileTypeTablePath_ = std::move(path); }
    const std::string& fileTypeTablePath() const { return fileTypeTablePath_; }

    AirHWindow parentWindow() const { return parentWindow_; }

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
    // the line's output queue has emptied. The handset acknowledges nothing, so a caller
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
    friend airh::PhoneLink& airh::linkOf(AirHPhone& phone);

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

    std::unique_ptr<airh::PhoneLink> link_;
    // The handset took the password and an operation's exchange is running: the exchange functions
    // may be called.
    bool exchanging_ = false;
    AirHWindow parentWindow_ = nullptr;
    std::vector<AirHFile> sentFiles_;
    std::optional<AirHFile> incompleteFile_;
    std::string fileTypeTablePath_;
};
