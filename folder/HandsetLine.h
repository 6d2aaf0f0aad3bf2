#pragma once
// The handset's line for a mount: one transaction at a time, whichever thread asks.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AirHPhone.h"

namespace airh::folder {

// What an upload did, known whether it succeeded or failed.
struct UploadOutcome {
    std::vector<AirHFile> sent;          // files whose bytes all left the computer
    std::optional<AirHFile> incomplete;  // begun, then completed with zero bytes
};

class HandsetLine {
public:
    // The work of one transaction, given a phone set up for the handset and the password; it
    // returns false when the handset refused the password.
    using Transaction = std::function<bool(AirHPhone& phone, const std::string& password)>;
    // Runs one transaction: sets up a fresh phone object as the front end says (device, silence
    // limit) with the password the first listing was made with, and raises PasswordRefused
    // (FolderFailure.h) when the handset refuses it.
    using TransactionRunner = std::function<void(const Transaction& transaction)>;

    explicit HandsetLine(TransactionRunner runTransaction);

    // Each is one whole transaction; the library's failures pass through unchanged.
    std::vector<AirHFile> readDirectory();
    // Copies the file into destination, an existing file that is written from its first byte.
    void readFile(const AirHFile& source, const std::string& destination);
    // Logs in and out again, copying nothing: the handset is there and takes the password.
    void check();
    // Stores the local file source in the handset under target's name and type bytes. stopNow is
    // asked before the file is begun (true: nothing is sent, and outcome.sent stays empty) and
    // after each block of its data (true: the file ends there with zero bytes and the library
    // raises UploadStopped). outcome is filled in on success and failure alike.
    void writeFile(const std::string& source, const AirHFile& target,
                   const std::function<bool()>& stopNow, UploadOutcome& outcome);

private:
    void transaction(const Transaction& work);

    std::mutex mutex_;  // the handset's line takes one transaction at a time
    TransactionRunner runTransaction_;
    NullProgress progress_;  // progress goes nowhere on a mount
};

}  // namespace airh::folder
