#pragma once
// A one-line progress bar on a terminal, driven by the library's progress reports.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgressProtocol.h"

namespace airh::cli {

// What the bar shows at one moment.
struct ProgressState {
    std::string message;
    double value = 0;
    double maxValue = 0;
    // Set when the operation moves files whose sizes are known: the value counts files, and the
    // bytes and rate are worked out from the sizes.
    std::vector<std::int64_t> fileSizes;
    std::chrono::steady_clock::duration elapsed{};
};

// The line for a state, at most width - 1 columns (so the cursor never wraps):
// "Updating the file list... [#######.......]  50%" or, with file sizes,
// "Communicating... [####....] 1/3 files  1.2 MiB  300.0 KiB/s  0:12 left": with file sizes
// the bar shows the share of the bytes, and the time left is at the rate measured so far.
std::string progressLine(const ProgressState& state, int width);
// Bytes done of the files, for a value counting files (whole files plus the share of the next).
std::int64_t bytesDone(const std::vector<std::int64_t>& fileSizes, double value);
// "512 B", "1.5 KiB", "12.0 MiB".
std::string byteCount(double bytes);
// Seconds, rounded up, as "0:42", "12:05" or "1:02:03".
std::string timeLeft(double seconds);

class TerminalProgress : public ProgressProtocol {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Draws on fd (a terminal).
    explicit TerminalProgress(int fd, Clock clock = &std::chrono::steady_clock::now);

    // The sizes of the files of the next operation (empty for listings and bookmarks).
    void setFileSizes(std::vector<std::int64_t> sizes) { state_.fileSizes = std::move(sizes); }

    void openProgressForWindow(AirHWindow parentWindow, double maxValue,
                               const std::optional<std::string>& message) override;
    void updateProgressDoubleValue(double value) override;
    void closeProgress() override;
    void notifyException(const std::exception& exception) override;

private:
    void draw(bool force);
    int width() const;

    int fd_;
    Clock clock_;
    ProgressState state_;
    bool open_ = false;
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::time_point lastDrawn_{};
};

// A bar when fd is a terminal; null otherwise (nothing is shown at all).
std::unique_ptr<TerminalProgress> makeTerminalProgress(int fd);

}  // namespace airh::cli
