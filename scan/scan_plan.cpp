#include "scan/scan_plan.h"

#include <algorithm>
#include <tuple>

namespace kvb {
namespace {

// Rates by how often devices leave the factory or get set to them.
constexpr std::uint32_t kRatesByUse[] = {19200, 9600, 38400, 57600, 115200, 4800, 2400, 1200};
// The two that come before every other rate, with each parity.
constexpr int kCommonRates = 2;

int RateRank(std::uint32_t rate) {
    const auto* found = std::find(std::begin(kRatesByUse), std::end(kRatesByUse), rate);
    return static_cast<int>(found - std::begin(kRatesByUse));
}

int ParityRank(Parity parity) {
    switch (parity) {
        case Parity::Even:
            return 0;
        case Parity::None:
            return 1;
        case Parity::Odd:
            return 2;
        case Parity::Mark:
        case Parity::Space:
            break;
    }
    return 3;
}

// The common rates first, by parity and then by rate; the others by rate (one without a rank
// by its speed, fastest first), then by parity.
std::tuple<int, int, long long, int> OrderKey(const ScanSetting& s) {
    const int rate = RateRank(s.baud);
    if (rate < kCommonRates) return {0, ParityRank(s.parity), rate, 0};
    return {1, rate, -static_cast<long long>(s.baud), ParityRank(s.parity)};
}

}  // namespace

std::vector<ScanSetting> OrderedScanPlan(std::span<const std::uint32_t> rates, std::span<const Parity> parities) {
    std::vector<ScanSetting> plan;
    for (const std::uint32_t rate : rates)
        for (const Parity parity : parities) {
            const ScanSetting setting{rate, parity};
            if (std::find(plan.begin(), plan.end(), setting) == plan.end()) plan.push_back(setting);
        }
    std::stable_sort(plan.begin(), plan.end(),
                     [](const ScanSetting& a, const ScanSetting& b) { return OrderKey(a) < OrderKey(b); });
    return plan;
}

}  // namespace kvb
