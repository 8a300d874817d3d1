#pragma once
// The settings file: window geometry, tree pane height, recording period and CSV option, slave
// address, reply time-out, block reads, and the port, line settings and device type last chosen.
#include <QString>

#include <cstdint>
#include <optional>

#include "serial/line_timing.h"

namespace kvb {

struct WindowSettings {
    int Top = 100;
    int Left = 100;
    int Height = 340;
    int Width = 800;
    int Split = 240;
    QString Interval = QStringLiteral("1000");
    bool Csv = false;  // a recording also writes a CSV file
    QString Slave = QStringLiteral("1");
    std::uint16_t Timeout = kDefaultReplyTimeoutMs;  // ms, within the reply time-out's range
    bool Blocks = true;                               // "Odczyt blokami"
    // The texts of "Port szer:", "Szybkość:", "Parzystość:" and "Typ:" at the last close.
    QString Port;
    QString Baud = QStringLiteral("19200");
    QString Parity = QStringLiteral("even");
    QString Device;
    // False on a first run: the file holds no window size yet.
    bool GeometryStored = false;
};

// A decimal integer, or a hexadecimal one after "0x" or "$"; anything else gives `fallback`.
int LenientInteger(const QString& text, int fallback);

// The reply time-out a text gives, read as LenientInteger does and brought within its range; a
// text that is not an integer gives the default.
std::uint16_t ReplyTimeoutOfText(const QString& text);

// Missing file, section or key: the defaults above. Only these keys are read; the rest of the
// file, damaged or not, is not looked at.
WindowSettings ReadWindowSettings(const QString& path);
// Writes these keys alone, replacing the file; the message when that failed, naming the file.
std::optional<QString> WriteWindowSettings(const QString& path, const WindowSettings& settings);

}  // namespace kvb
