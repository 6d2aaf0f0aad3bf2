// The transactions, progress and output of a command.
#include "CommandContext.h"

#include <cerrno>
#include <cstring>

#include "CliFailure.h"
#include "UserText.h"

namespace airh::cli {

void CommandContext::runTransaction(
    const std::function<bool(AirHPhone& phone, const std::string& password)>& transaction) {
    // The password session may call this lambda more than once, each time with another password. A
    // fresh AirHPhone per call means nothing from a refused attempt carries into the next.
    passwords_.run([&](const std::string& password) {
        AirHPhone phone;
        phone.setDevicePath(invocation_.devicePath);
        // Left alone without --silence-limit, so the phone keeps the limit it starts with.
        if (invocation_.silenceLimit) phone.setSilenceLimit(*invocation_.silenceLimit);
        return transaction(phone, password);
    });
}

std::vector<AirHFile> CommandContext::readDirectory() {
    std::vector<AirHFile> files;
    runTransaction([&](AirHPhone& phone, const std::string& password) {
        // The transaction can run again after a refused password, so each attempt starts from an
        // empty list.
        files.clear();
        return phone.readDirectory(files, password, progress());
    });
    return files;
}

ProgressProtocol& CommandContext::progress(std::vector<std::int64_t> fileSizes) {
    if (!progressBar_) return nullProgress_;
    // Done on each call, even with no sizes, so the bar gets a list for every transaction.
    progressBar_->setFileSizes(std::move(fileSizes));
    return *progressBar_;
}

void CommandContext::print(const std::string& text) {
    // The flush makes an error that buffering would hide, such as a full disk, show here and not
    // at exit.
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0) {
        int error = errno;  // before the text is looked up, which may change it
        throw CliFailure(kExitFailure, translate("airh", "Couldn't write to standard output: %1")
                                           .arg(std::strerror(error)));
    }
}

}  // namespace airh::cli
