/*
 * Updates count, mean and squared deviations in one pass per reading; Reset restores the default
 * state, including the infinite extremes.
 */
#include "ui/calibration_stats.h"

#include <algorithm>
#include <cmath>

namespace kvb {

void CalibrationStats::Add(double value) {
    if (!std::isfinite(value)) return;
    ++count_;
    const double delta = value - mean_;
    mean_ += delta / static_cast<double>(count_);
    // Example: readings 10 then 14 give mean 12, squaredDeviations 4 * 2 = 8, and StdDev sqrt(8 /
    // 1), about 2.83.
    squaredDeviations_ += delta * (value - mean_);
    smallest_ = std::min(smallest_, value);
    largest_ = std::max(largest_, value);
}

void CalibrationStats::Reset() { *this = CalibrationStats(); }

double CalibrationStats::StdDev() const {
    if (count_ < 2) return 0.0;
    // Rounding may leave a hair below zero for identical readings.
    return std::sqrt(std::max(0.0, squaredDeviations_) / static_cast<double>(count_ - 1));
}

}  // namespace kvb
