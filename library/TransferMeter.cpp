// Bytes, rate and time left of a copy of several files, from its progress values.
#include "TransferMeter.h"

#include <algorithm>
#include <cmath>

namespace airh {

namespace {
// Reports closer together than this add nothing to the rate; fewer kept, less to walk.
constexpr auto kSampleSpacing = std::chrono::milliseconds(250);
// Below a minute the time left is told in steps of this many seconds, rounded up, so that it
// does not flicker with every block and never says less than is left.
constexpr double kSecondsStep = 5;
}  // namespace

TransferMeter::TransferMeter(std::vector<std::int64_t> fileSizes) : sizes_(std::move(fileSizes)) {
    before_.reserve(sizes_.size());
    for (std::int64_t& size : sizes_) {
        size = std::max<std::int64_t>(size, 0);
        before_.push_back(total_);
        total_ += size;
    }
}

std::int64_t TransferMeter::fileSize(std::size_t number) const {
    return number < sizes_.size() ? sizes_[number] : 0;
}

std::int64_t TransferMeter::bytesAt(double value) const {
    if (!(value > 0)) return 0;  // NaN too
    const double whole = std::floor(value);
    if (whole >= static_cast<double>(sizes_.size())) return total_;
    const auto number = static_cast<std::size_t>(whole);
    // A file of no bytes adds nothing, whatever share of it is reported.
    // The value is a ratio of whole bytes: rounding gives them back exactly.
    const double share = (value - whole) * static_cast<double>(sizes_[number]);
    return before_[number] + std::min<std::int64_t>(sizes_[number], std::llround(share));
}

void TransferMeter::record(Clock::time_point now, double value) {
    const Sample sample{now, bytesAt(value)};
    latest_ = sample;
    if (samples_.empty() || now - samples_.back().time >= kSampleSpacing)
        samples_.push_back(sample);
    // Keep the newest sample that is at least a window old as the window's start.
    while (samples_.size() >= 2 && now - samples_[1].time >= kRateWindow) samples_.pop_front();
}

std::optional<double> TransferMeter::bytesPerSecond() const {
    if (!latest_ || samples_.empty()) return std::nullopt;
    const Sample& first = samples_.front();
    const auto span = latest_->time - first.time;
    const std::int64_t moved = latest_->bytes - first.bytes;
    if (span < kMinimumSpan || moved < kMinimumBytes) return std::nullopt;
    return static_cast<double>(moved) / std::chrono::duration<double>(span).count();
}

std::optional<std::chrono::seconds> TransferMeter::timeLeft() const {
    const std::optional<double> rate = bytesPerSecond();
    const std::int64_t rest = total_ - bytesDone();
    if (!rate || rest <= 0) return std::nullopt;
    const double seconds = static_cast<double>(rest) / *rate;
    const double stepped = std::ceil(seconds / kSecondsStep) * kSecondsStep;
    if (stepped < 60) return std::chrono::seconds(static_cast<std::int64_t>(stepped));
    const auto minutes = std::max<std::int64_t>(1, std::llround(seconds / 60));
    return std::chrono::minutes(minutes);
}

}  // namespace airh
