// The handset's line for a mount: one transaction at a time, whichever thread asks.
#include "HandsetLine.h"

namespace airh::folder {

namespace {

// Shows nothing, and stops an upload when asked to: before its file is begun (it waited for the
// line), or in the middle of it.
class StoppableProgress : public NullProgress {
public:
    explicit StoppableProgress(const std::function<bool()>& stopNow) : stopNow_(stopNow) {}
    bool shouldCopyFile(std::size_t) override { return !stop(); }
    bool shouldStopFile(std::size_t) override { return stop(); }

private:
    bool stop() const { return stopNow_ && stopNow_(); }
    const std::function<bool()>& stopNow_;
};

}  // namespace

HandsetLine::HandsetLine(TransactionRunner runTransaction)
    : runTransaction_(std::move(runTransaction)) {}

void HandsetLine::transaction(const Transaction& work) {
    std::lock_guard<std::mutex> lock(mutex_);
    runTransaction_(work);
}

std::vector<AirHFile> HandsetLine::readDirectory() {
    std::vector<AirHFile> files;
    transaction([&](AirHPhone& phone, const std::string& password) {
        files.clear();
        return phone.readDirectory(files, password, progress_);
    });
    return files;
}

void HandsetLine::readFile(const AirHFile& source, const std::string& destination) {
    transaction([&](AirHPhone& phone, const std::string& password) {
        std::vector<std::string> destinations = {destination};
        return phone.readFileFrom({source}, destinations, password, progress_);
    });
}

void HandsetLine::check() {
    transaction([&](AirHPhone& phone, const std::string& password) {
        std::vector<std::string> none;
        return phone.readFileFrom({}, none, password, progress_);
    });
}

void HandsetLine::writeFile(const std::string& source, const AirHFile& target,
                            const std::function<bool()>& stopNow, UploadOutcome& outcome) {
    outcome = {};
    StoppableProgress progress(stopNow);
    transaction([&](AirHPhone& phone, const std::string& password) {
        // What the phone says it sent is read however the upload ends.
        auto report = [&] {
            outcome.sent = phone.sentFiles();
            outcome.incomplete = phone.incompleteFile();
        };
        try {
            bool done = phone.writeFileFrom({source}, {target}, password, progress);
            report();
            return done;
        } catch (...) {
            report();
            throw;
        }
    });
}

}  // namespace airh::folder
