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
#include "TransferMeter.h"

namespace airh::cli {

// What the bar shows at one moment.
struct ProgressState {
    std::string message;
    double value = 0;
    double maxValue = 0;
    // Set when the operation moves files whose sizes are known: the value counts files, and the
    // bytes are worked out from the sizes.
    std::vector<std::int64_t> fileSizes;
    // As measured so far (TransferMeter): none until there is enough to say.
    std::optional<double> bytesPerSecond;
    std::optional<std::chrono::seconds> timeLeft;
};

// The line for a state, at most width - 1 columns (so the cursor never wraps):
// "Updating the file list... [#######.......]  50%" or, with file sizes,
// "Communicating... [####....] 1/3 files  1.2 MiB  19.5 KiB/s  40 s left", where the bar shows
// the share of the bytes.
std::string progressLine(const ProgressState& state, int width);
// "512 B", "1.5 KiB", "12.0 MiB".
std::string byteCount(double bytes);

class TerminalProgress : public ProgressProtocol {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Draws on fd (a terminal).
    explicit TerminalProgress(int fd, Clock clock = &std::chrono::steady_clock::now);

    // The sizes of the files of the next operation (empty for listings and bookmarks).
    void setFileSizes(std::vector<std::int64_t> sizes) { state_.fileSizes = std::move(sizes); }
    const ProgressState& state() const { return state_; }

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
    TransferMeter meter_;
    bool open_ = false;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

// A bar when fd is a terminal; null otherwise (nothing is shown at all).
std::unique_ptr<TerminalProgress> makeTerminalProgress(int fd);

}  // namespace airh::cli
