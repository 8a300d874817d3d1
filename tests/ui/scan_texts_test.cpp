// The scan dialog's words: devices counted as Polish counts them, how a scan ended, and its progress.
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui/scan_texts.h"

namespace kvb::test {
namespace {

using namespace std::chrono_literals;

// Every hit has the same setting; only the address and the answer kind vary, which is all a
// summary needs to count devices.
ScanHit Answer(std::uint8_t address, ProbeAnswer answer) {
    ScanHit hit;
    hit.setting = {19200, Parity::Even};
    hit.address = address;
    hit.answer = answer;
    return hit;
}

// 1 takes the singular; 2 to 4, 22 and 124 take "urządzenia"; 0, 5, 11 to 14 and 112 take
// "urządzeń", since the teens keep that form even in 112.
TEST(ScanTexts, DevicesAreCountedAsPolishCountsThem) {
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "0 urządzeń"},  {1, "1 urządzenie"},   {2, "2 urządzenia"},   {4, "4 urządzenia"},  {5, "5 urządzeń"},
        {11, "11 urządzeń"}, {12, "12 urządzeń"}, {14, "14 urządzeń"}, {22, "22 urządzenia"}, {112, "112 urządzeń"},
        {124, "124 urządzenia"},
    };
    for (const auto& [count, text] : cases) EXPECT_EQ(DeviceCountText(count), QString::fromUtf8(text)) << count;
}

TEST(ScanTexts, TheEndSaysHowTheScanEndedAndWhatToDoNext) {
    ScanSummary summary;
    summary.settingsOpened = 3;
    summary.elapsed = 4240ms;
    // 4240 ms shows as "4,2 s"; with no hits the summary says nothing was found.
    EXPECT_EQ(SummaryText(summary), "Nie znaleziono żadnego urządzenia w 4,2 s.");
    summary.hits = {Answer(5, ProbeAnswer::Value), Answer(6, ProbeAnswer::Noise)};
    summary.end = ScanEnd::Stopped;
    // Of two hits only the value counts as a device, so the text says 1, and the hint about
    // double-clicking appears once a device is there.
    EXPECT_EQ(SummaryText(summary), "Przerwano. Znaleziono 1 urządzenie w 4,2 s. Dwuklik na urządzeniu ustawia połączenie z nim.");
    summary.end = ScanEnd::LinkLost;
    EXPECT_TRUE(SummaryText(summary).startsWith("Port zniknął"));

    ScanSummary unopened;
    // With no setting opened, the summary gives the open error: the kind's words, then the
    // system's message in parentheses.
    unopened.lastOpenError = {LinkErrorKind::PortBusy, "", "Device or resource busy"};
    EXPECT_EQ(SummaryText(unopened), "Nie można otworzyć portu: port zajęty przez inny program (Device or resource busy).");

    ScanProgress progress;
    progress.setting = {38400, Parity::Even};
    // settingIndex counts from zero, so 2 of 15 shows as "3/15".
    progress.settingIndex = 2;
    progress.settingCount = 15;
    progress.address = 17;
    progress.elapsed = 2100ms;
    progress.left = 30500ms;
    EXPECT_EQ(ProgressText(progress), "38400 even (3/15), adres 17 · upłynęło 2,1 s, pozostało najwyżej 30,5 s");
    // An empty setting, as on a network, drops the rate, parity and count from the front of the
    // text.
    progress.setting = {};
    EXPECT_EQ(ProgressText(progress), "adres 17 · upłynęło 2,1 s, pozostało najwyżej 30,5 s");
}

}  // namespace
}  // namespace kvb::test
