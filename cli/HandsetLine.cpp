// The handset's line for a mount: one transaction at a time, whichever thread asks.
#include "HandsetLine.h"

namespace airh::cli {

// Serializes the handset's transactions by holding one mutex for the whole run of each. The
// directory read and both file copies go through transaction(), so work run inside it must not
// call back into the same object: the mutex is not recursive.
HandsetLine::HandsetLine(TransactionRunner runTransaction)
    : runTransaction_(std::move(runTransaction)) {}

void HandsetLine::transaction(const Transaction& work) {
    std::lock_guard<std::mutex> lock(mutex_);
    runTransaction_(work);
}

std::vector<AirHFile> HandsetLine::readDirectory() {
    std::vector<AirHFile> files;
    transaction([&](AirHPhone& phone, const std::string& password) {
        // Starts afresh at each call of the work, so a repeated call cannot list files twice.
        files.clear();
        return phone.readDirectory(files, password, progress_);
    });
    return files;
}

void HandsetLine::readFile(const AirHFile& source, const std::string& destination) {
    transaction([&](AirHPhone& phone, const std::string& password) {
        // Made inside the work because the library takes completed files off this list.
        std::vector<std::string> destinations = {destination};
        return phone.readFileFrom({source}, destinations, password, progress_);
    });
}

void HandsetLine::writeFile(const std::string& source, const AirHFile& target) {
    transaction([&](AirHPhone& phone, const std::string& password) {
        return phone.writeFileFrom({source}, {target}, password, progress_);
    });
}

}  // namespace airh::cli
