// The progress bar drawn on one terminal line.
#include "TerminalProgress.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "UserText.h"
#include "TextUtil.h"

namespace airh::cli {

namespace {

constexpr int kDefaultWidth = 80;
constexpr int kBarCells = 20;
// Redraws closer together than this are skipped; a terminal cannot show them anyway.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Moves to the start of the line and clears it.
constexpr char kClearLine[] = "\r\033[K";

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a progress bar that cannot be drawn is not worth a failure
        done += static_cast<std::size_t>(n);
    }
}

// Cuts a UTF-8 text to what fits in columns of the terminal: a wide character takes two.
std::string fitColumns(const std::string& text, int columns) {
    std::string out;
    std::size_t room = columns > 0 ? static_cast<std::size_t>(columns) : 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = std::max<std::size_t>(1, utf8SequenceLength(text, i));
        std::size_t width = displayWidth(std::string_view(text).substr(i, length));
        if (width > room) break;
        room -= width;
        out.append(text, i, length);
        i += length;
    }
    return out;
}

// "40 s left", "3 min left", "1 h 5 min left": the time as the meter rounds it.
std::string timeLeftText(std::chrono::seconds left) {
    const auto seconds = left.count();
    if (seconds < 60) return translate("airh", "%1 s left").arg(seconds);
    if (seconds < 3600) return translate("airh", "%1 min left").arg(seconds / 60);
    return translate("airh", "%1 h %2 min left").arg(seconds / 3600, seconds % 3600 / 60);
}

}  // namespace

std::string byteCount(double bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 3) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    if (unit == 0) std::snprintf(text, sizeof text, "%.0f %s", bytes, kUnits[unit]);
    else std::snprintf(text, sizeof text, "%.1f %s", bytes, kUnits[unit]);
    return text;
}

std::string progressLine(const ProgressState& state, int width) {
    double fraction = state.maxValue > 0 ? std::clamp(state.value / state.maxValue, 0.0, 1.0) : 0;
    std::string tail;
    if (!state.fileSizes.empty()) {
        std::size_t files = state.fileSizes.size();
        std::size_t done = std::min(files, static_cast<std::size_t>(std::floor(state.value)));
        const TransferMeter meter(state.fileSizes);
        double bytes = static_cast<double>(meter.bytesAt(state.value));
        // The bar goes with the bytes, which take the time, rather than with the count of files,
        // as the window's progress sheet does.
        if (meter.totalBytes() > 0)
            fraction = std::clamp(bytes / static_cast<double>(meter.totalBytes()), 0.0, 1.0);
        tail = " " + translate("airh", "%1/%2 files").arg(done, files) + "  " + byteCount(bytes);
        if (state.bytesPerSecond) tail += "  " + byteCount(*state.bytesPerSecond) + "/s";
        if (state.timeLeft) tail += "  " + timeLeftText(*state.timeLeft);
    } else {
        char percent[8];
        std::snprintf(percent, sizeof percent, " %3d%%", static_cast<int>(fraction * 100));
        tail = percent;
    }
    int filled = static_cast<int>(std::floor(fraction * kBarCells));
    std::string bar = "[" + std::string(filled, '#') + std::string(kBarCells - filled, '.') + "]";
    std::string fixed = " " + bar + tail;
    int room = width - 1 - static_cast<int>(displayWidth(fixed));
    if (room < 8) return fitColumns(bar + tail, width - 1);  // too narrow for the message
    return fitColumns(printableText(state.message), room) + fixed;
}

TerminalProgress::TerminalProgress(int fd, Clock clock) : fd_(fd), clock_(std::move(clock)) {}

void TerminalProgress::openProgressForWindow(AirHWindow, double maxValue,
                                             const std::optional<std::string>& message) {
    // The library's messages are keys of the string table, as its failures are.
    state_.message = message ? libraryText(*message)
                             : std::string(translate("airh", "Communicating..."));
    state_.maxValue = maxValue;
    state_.value = 0;
    meter_ = TransferMeter(state_.fileSizes);
    state_.bytesPerSecond.reset();
    state_.timeLeft.reset();
    open_ = true;
    draw(true);
}

void TerminalProgress::updateProgressDoubleValue(double value) {
    state_.value = value;
    if (!state_.fileSizes.empty()) {
        // Every report counts for the rate, drawn or not.
        meter_.record(clock_(), value);
        state_.bytesPerSecond = meter_.bytesPerSecond();
        state_.timeLeft = meter_.timeLeft();
    }
    draw(state_.maxValue > 0 && value >= state_.maxValue);
}

void TerminalProgress::closeProgress() {
    if (!open_) return;
    open_ = false;
    writeAll(fd_, kClearLine);
}

void TerminalProgress::notifyException(const std::exception&) {
    // The failure itself is reported once, by the command, after the bar is gone.
}

void TerminalProgress::draw(bool force) {
    if (!open_) return;
    auto now = clock_();
    if (!force && now - lastDrawn_ < kRedrawInterval) return;
    lastDrawn_ = now;
    writeAll(fd_, kClearLine + progressLine(state_, width()));
}

int TerminalProgress::width() const {
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultWidth;
}

std::unique_ptr<TerminalProgress> makeTerminalProgress(int fd) {
    if (::isatty(fd)) return std::make_unique<TerminalProgress>(fd);
    return nullptr;
}

}  // namespace airh::cli
