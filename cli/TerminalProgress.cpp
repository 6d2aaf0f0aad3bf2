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

}  // namespace

std::int64_t bytesDone(const std::vector<std::int64_t>& fileSizes, double value) {
    if (value <= 0) return 0;
    std::int64_t total = 0;
    std::size_t whole = static_cast<std::size_t>(std::floor(value));
    for (std::size_t i = 0; i < fileSizes.size() && i < whole; ++i) total += fileSizes[i];
    if (whole < fileSizes.size()) {
        total += static_cast<std::int64_t>((value - static_cast<double>(whole)) *
                                           static_cast<double>(fileSizes[whole]));
    }
    return total;
}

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

std::string timeLeft(double seconds) {
    auto whole = static_cast<long long>(std::ceil(seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string progressLine(const ProgressState& state, int width) {
    double fraction = state.maxValue > 0 ? std::clamp(state.value / state.maxValue, 0.0, 1.0) : 0;
    std::string tail;
    if (!state.fileSizes.empty()) {
        std::size_t files = state.fileSizes.size();
        std::size_t done = std::min(files, static_cast<std::size_t>(std::floor(state.value)));
        double bytes = static_cast<double>(bytesDone(state.fileSizes, state.value));
        double total = 0;
        for (std::int64_t size : state.fileSizes) total += static_cast<double>(size);
        // The bar goes with the bytes, which take the time, rather than with the count of files.
        if (total > 0) fraction = std::clamp(bytes / total, 0.0, 1.0);
        double seconds = std::chrono::duration<double>(state.elapsed).count();
        tail = " " + translate("airh", "%1/%2 files").arg(done, files) + "  " + byteCount(bytes);
        if (seconds > 0) tail += "  " + byteCount(bytes / seconds) + "/s";
        // At the rate measured so far.
        if (seconds > 0 && bytes > 0 && bytes < total)
            tail += "  " + translate("airh", "%1 left")
                               .arg(timeLeft((total - bytes) * seconds / bytes));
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
    state_.elapsed = {};
    started_ = clock_();
    open_ = true;
    draw(true);
}

void TerminalProgress::updateProgressDoubleValue(double value) {
    state_.value = value;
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
    state_.elapsed = now - started_;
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
