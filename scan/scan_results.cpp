/*
 * Formats scan hits as text: HitLine builds one readable line per hit, and WriteScanCsv writes a
 * header and then one CSV row per hit. Both use the same one-decimal millisecond and two-digit hex
 * helpers. A hit with rate 0, from a network link, leaves rate and parity out of both.
 */
#include "scan/scan_results.h"

#include <cstdio>

namespace kvb {
namespace {

// Text with no comma, quote or line break passes unchanged; otherwise it is wrapped in quotes with
// each quote doubled, so 1,5 becomes "1,5" and a"b becomes "a""b".
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Microseconds become milliseconds with one decimal: 12345 µs gives 12.3.
std::string Milliseconds(std::chrono::microseconds span) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(span.count()) / 1000.0);
    return text;
}

std::string ExceptionText(std::uint8_t code) {
    char text[4];
    // Two uppercase hex digits fit the four-byte buffer with its terminator: code 2 gives 02.
    std::snprintf(text, sizeof text, "%02X", code);
    return text;
}

}  // namespace

std::string HitLine(const ScanHit& hit) {
    std::string line = hit.setting.OnLine() ? SettingText(hit.setting) + ", " : std::string();
    line += "address " + std::to_string(hit.address) + ": ";
    switch (hit.answer) {
        case ProbeAnswer::Value:
            line += "value " + hit.value;
            break;
        case ProbeAnswer::Exception:
            line += "exception " + ExceptionText(hit.exceptionCode);
            break;
        case ProbeAnswer::Noise:
        // Silence is written the same way as noise, with the bytes received.
        case ProbeAnswer::Silence:
            line += "noise " + hit.received;
            break;
    }
    return line + ", " + Milliseconds(hit.replyTime) + " ms";
}

void WriteScanCsv(std::ostream& out, std::span<const ScanHit> hits) {
    out << "baud,parity,address,answer,value,exception,reply_ms,received\r\n";
    for (const ScanHit& hit : hits) {
        const std::string baud = hit.setting.OnLine() ? std::to_string(hit.setting.baud) : std::string();
        const std::string parity = hit.setting.OnLine() ? std::string(ParityName(hit.setting.parity)) : std::string();
        // Anything other than Value or Exception, Silence included, is labelled noise.
        const char* answer = hit.answer == ProbeAnswer::Value       ? "value"
                             : hit.answer == ProbeAnswer::Exception ? "exception"
                                                                    : "noise";
        const std::string exception = hit.answer == ProbeAnswer::Exception ? ExceptionText(hit.exceptionCode) : "";
        out << baud << ',' << parity << ',' << static_cast<int>(hit.address) << ',' << answer << ','
            << CsvField(hit.value) << ',' << exception << ',' << Milliseconds(hit.replyTime) << ',' << hit.received
            << "\r\n";
    }
}

}  // namespace kvb
