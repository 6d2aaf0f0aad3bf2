#pragma once
// How far a copy of several files has come and how long its rest will take, for the front ends'
// progress displays.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace airh {

// The file copies report progress in files: the value is the number of files done plus the share
// of the one under way. Given the files' sizes, this turns such a value into bytes, measures the
// rate from the reports' times, and says at that rate how long the rest takes, rounded as it is
// shown. Plain arithmetic: the caller brings the clock.
class TransferMeter {
public:
    using Clock = std::chrono::steady_clock;

    // A time left is told only once the rate rests on this much of the transfer: the first
    // seconds of a copy (the first block in flight, a line's buffer filling) say little.
    static constexpr std::chrono::seconds kMinimumSpan{2};
    static constexpr std::int64_t kMinimumBytes = 8192;
    // The rate is that of the last reports within this span, so that it follows a line that
    // changes pace and forgets the start.
    static constexpr std::chrono::seconds kRateWindow{10};

    TransferMeter() = default;
    // The files' sizes in bytes, in the order the copy takes them (a negative size counts as 0).
    explicit TransferMeter(std::vector<std::int64_t> fileSizes);

    std::size_t fileCount() const { return sizes_.size(); }
    std::int64_t fileSize(std::size_t number) const;
    std::int64_t totalBytes() const { return total_; }
    // The bytes done at a progress value: the files before the one under way whole, and the
    // value's fraction of that file's size. A value beyond the files gives the total, one below
    // 0 (or not a number) gives 0.
    std::int64_t bytesAt(double value) const;

    // A progress report at a moment. The rate is measured from the first report on: the time
    // before it (opening the line, the login) moved no file's bytes.
    void record(Clock::time_point now, double value);
    // The bytes done at the last report.
    std::int64_t bytesDone() const { return latest_ ? latest_->bytes : 0; }
    // Bytes a second over the recent reports; none until they span kMinimumSpan and
    // kMinimumBytes.
    std::optional<double> bytesPerSecond() const;
    // At the measured rate, how long the rest takes, rounded as it is shown: up to the next 5
    // seconds below a minute, to the nearest minute from there on. None without a rate, and none
    // once nothing is left.
    std::optional<std::chrono::seconds> timeLeft() const;

private:
    struct Sample {
        Clock::time_point time;
        std::int64_t bytes = 0;
    };

    std::vector<std::int64_t> sizes_;
    std::vector<std::int64_t> before_;  // before_[i]: the bytes of the files before file i
    std::int64_t total_ = 0;
    // Reports kept at least kSampleSpacing apart, the oldest no older than needed for the window.
    std::deque<Sample> samples_;
    std::optional<Sample> latest_;
};

}  // namespace airh
