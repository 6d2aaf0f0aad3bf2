// The phone object: driver check, connection settings, and the sequence every operation follows
// on its link (PhoneLink).
#include "AirHPhone.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "DecimalText.h"
#include "PhoneLink.h"
#include "PropertyList.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::wire;
using Kind = AirHPhoneException::Kind;

namespace {

constexpr char kDriverInfoPlist[] = "/Contents/Info.plist";
constexpr char kDriverVersionKey[] = "CFBundleShortVersionString";
constexpr int kMinimumDriverMajor = 1;
constexpr int kMinimumDriverMinor = 2;

}  // namespace

AirHPhone::AirHPhone() : AirHPhone(nullptr) {}

AirHPhone::AirHPhone(AirHWindow parentWindow)
    : link_(std::make_unique<PhoneLink>()), parentWindow_(parentWindow) {}

// The link closes itself, logging out first when it is logged in.
AirHPhone::~AirHPhone() = default;

PhoneLink& airh::linkOf(AirHPhone& phone) { return *phone.link_; }

// ---------------------------------------------------------------------------------------------
// Connection settings: the link's own.

void AirHPhone::setDevicePath(std::string path) { link_->setDevicePath(std::move(path)); }

const std::string& AirHPhone::devicePath() const { return link_->devicePath(); }

void AirHPhone::setSilenceLimit(std::chrono::milliseconds limit) { link_->setSilenceLimit(limit); }

std::chrono::milliseconds AirHPhone::silenceLimit() const { return link_->silenceLimit(); }

// ---------------------------------------------------------------------------------------------
// Driver check

bool AirHPhone::isSupportedDriverVersion(const std::string& shortVersion) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = shortVersion.find('.', start);
        parts.push_back(shortVersion.substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.size() < 2) return false;
    int major = leadingDecimal(parts[0]);
    int minor = leadingDecimal(parts[1]);
    return major > kMinimumDriverMajor ||
           (major == kMinimumDriverMajor && minor >= kMinimumDriverMinor);
}

bool AirHPhone::existsDriver(const std::string& bundlePath) {
    auto info = plist::readFile(bundlePath + kDriverInfoPlist);
    if (!info) return false;
    auto version = plist::stringForKey(info.get(), kDriverVersionKey);
    return version && isSupportedDriverVersion(*version);
}

std::string AirHPhone::humanReadableDriverName() {
    char name[64];
    std::snprintf(name, sizeof name, "AH-K3001V USB Driver %d.%d", kMinimumDriverMajor,
                  kMinimumDriverMinor);
    return name;
}

// ---------------------------------------------------------------------------------------------
// Lists the handset sends one frame an entry (the directory, the bookmarks)

void AirHPhone::readEntries(std::uint16_t countSubCommand, std::uint16_t entriesSubCommand,
                            std::int32_t maxLength, std::size_t minPayload,
                            ProgressProtocol& progress,
                            const std::function<void(std::span<const std::uint8_t>)>& takeEntry) {
    PhoneLink& link = *link_;
    std::uint8_t buffer[kBufferSize];
    link.sendCommand(kCommandCount, countSubCommand, "");
    std::int32_t total = link.receiveData(buffer, kBufferSize, true);
    std::int32_t count = leadingDecimal(storedPayload(buffer, total, kBufferSize));
    if (count <= 0) return;

    link.sendCommand(kCommandTransfer, entriesSubCommand, "");
    for (std::int32_t n = 1; n <= count; ++n) {
        progress.updateProgressDoubleValue(static_cast<double>(n) / count);
        total = link.receiveData(buffer, maxLength, true);
        // A longer frame was cut to what the buffer stores; its rest stays on the line and the
        // next receive passes over it.
        auto entry = storedPayload(buffer, total, static_cast<std::size_t>(maxLength));
        if (entry.size() < minPayload || !isFrameOf(buffer, kCommandTransfer, entriesSubCommand))
            throw AirHPhoneException(Kind::IllegalFormat);
        // The handset sends the next entry only after this, so it goes out before the entry is
        // taken apart, whatever it holds.
        link.sendCommand(kCommandAcknowledge, kSubAcknowledge, kAcknowledgeParameter);
        takeEntry(entry);
    }
}

// ---------------------------------------------------------------------------------------------
// The operation frame

bool AirHPhone::runOperation(const std::string& password, ProgressProtocol& progress,
                             double maxValue, const std::optional<std::string>& message,
                             const std::function<void()>& exchange,
                             const std::function<void()>& beforeCleanUp) {
    // The first failure is the one reported and passed on. A later one (the clean-up exchange
    // failing too, typically on the same broken line) adds nothing, so it stays quiet.
    std::exception_ptr failure;
    auto attempt = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& caught) {
            if (failure) return;
            failure = std::current_exception();
            progress.notifyException(caught);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };

    bool result = false;
    attempt([&] {
        progress.openProgressForWindow(parentWindow_, maxValue, message);
        link_->open();
        if (link_->loginWithPassword(password)) {
            exchanging_ = true;
            exchange();
            exchanging_ = false;
            result = true;
        }
    });
    exchanging_ = false;
    // Only the operation's own clean-up exchange (ending the bookmark append mode) can fail; the
    // closing steps never raise: closeProgress is a display, close() ignores what it cannot do.
    if (beforeCleanUp) attempt(beforeCleanUp);
    progress.closeProgress();
    link_->close();
    if (failure) std::rethrow_exception(failure);
    return result;
}

bool AirHPhone::runExchanges(const std::string& password, ProgressProtocol& progress,
                             double maxValue, const std::optional<std::string>& message,
                             const std::function<void()>& exchanges) {
    return runOperation(password, progress, maxValue, message, exchanges);
}

void AirHPhone::requireExchange(const char* what) const {
    if (!exchanging_) throw std::logic_error(std::string(what) + ": outside runExchanges");
}
