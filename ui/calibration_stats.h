#pragma once
// Running statistics of the readings of one calibration run: count, mean, standard deviation and
// spread, kept without storing the readings (Welford's update, stable over long runs of large,
// close values such as raw converter counts).
#include <limits>

namespace kvb {

class CalibrationStats {
public:
    // A value that is not finite is no reading and is ignored.
    void Add(double value);
    void Reset();

    long long Count() const { return count_; }
    // 0 while no reading has come.
    double Mean() const { return count_ > 0 ? mean_ : 0.0; }
    // Sample standard deviation (divisor n - 1): a run is a finite sample of the transducer's
    // noise, and the engineer wants the noise itself estimated, not the scatter of these very
    // readings. 0 below two readings, where no scatter can be estimated.
    double StdDev() const;
    // Largest minus smallest reading; 0 while no reading has come.
    double Spread() const { return count_ > 0 ? largest_ - smallest_ : 0.0; }

private:
    long long count_ = 0;
    double mean_ = 0.0;
    double squaredDeviations_ = 0.0;
    double smallest_ = std::numeric_limits<double>::infinity();
    double largest_ = -std::numeric_limits<double>::infinity();
};

}  // namespace kvb
