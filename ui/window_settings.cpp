#include "ui/window_settings.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

namespace kvb {

int LenientInteger(const QString& text, int fallback) {
    static const QRegularExpression pattern(QStringLiteral(R"(^(?:([+-]?\d+)|(?:0[xX]|\$)([0-9A-Fa-f]+))$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return fallback;
    bool ok = false;
    const int value = match.capturedLength(1) > 0 ? match.captured(1).toInt(&ok, 10) : match.captured(2).toInt(&ok, 16);
    return ok ? value : fallback;
}

std::uint16_t ReplyTimeoutOfText(const QString& text) { return ReplyTimeoutWithin(LenientInteger(text, kDefaultReplyTimeoutMs)); }

namespace {

// Far more than the window's keys ever take; the rest of a larger file is not looked at.
constexpr qint64 kMaxSettingsBytes = 1024 * 1024;

// By "section/key" in lower case: names are compared without regard to case.
using KeyValues = QHash<QString, QString>;

// Read as private-profile files are, line by line: "[Section]" and "Key=Value" lines, blanks
// around names and values dropped, one pair of enclosing quotes taken off a value, the first
// occurrence of a key counting. Nothing spans lines, so a damaged line spoils only itself.
KeyValues ReadKeyValues(const QString& path) {
    KeyValues values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return values;
    QString section;
    for (const QByteArray& bytes : file.read(kMaxSettingsBytes).split('\n')) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.startsWith(u'[') && line.contains(u']')) {
            section = line.mid(1, line.indexOf(u']') - 1).trimmed().toLower();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0) continue;
        const QString key = section + u'/' + line.left(equals).trimmed().toLower();
        QString value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.mid(1, value.size() - 2);
        if (!values.contains(key)) values.insert(key, value);
    }
    return values;
}

// A line break would end the value early and start a line of its own.
QByteArray OneLine(const QString& text) {
    QString line = text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    return line.toUtf8();
}

}  // namespace

WindowSettings ReadWindowSettings(const QString& path) {
    const KeyValues ini = ReadKeyValues(path);
    WindowSettings s;
    const WindowSettings defaults;
    s.Top = LenientInteger(ini.value(QStringLiteral("form/top")), defaults.Top);
    s.Left = LenientInteger(ini.value(QStringLiteral("form/left")), defaults.Left);
    s.Height = LenientInteger(ini.value(QStringLiteral("form/height")), defaults.Height);
    s.Width = LenientInteger(ini.value(QStringLiteral("form/width")), defaults.Width);
    s.Split = LenientInteger(ini.value(QStringLiteral("form/split")), defaults.Split);
    s.Interval = ini.value(QStringLiteral("rejestracja/interval"), defaults.Interval);
    s.Csv = LenientInteger(ini.value(QStringLiteral("rejestracja/csv")), 0) != 0;
    s.Slave = ini.value(QStringLiteral("data/slave"), defaults.Slave);
    s.Timeout = ReplyTimeoutOfText(ini.value(QStringLiteral("data/timeout")));
    s.Blocks = LenientInteger(ini.value(QStringLiteral("data/blocks")), 1) != 0;
    s.Port = ini.value(QStringLiteral("connection/port"), defaults.Port);
    s.Baud = ini.value(QStringLiteral("connection/baud"), defaults.Baud);
    s.Parity = ini.value(QStringLiteral("connection/parity"), defaults.Parity);
    s.Device = ini.value(QStringLiteral("connection/device"), defaults.Device);
    s.GeometryStored = ini.contains(QStringLiteral("form/height")) && ini.contains(QStringLiteral("form/width"));
    return s;
}

std::optional<QString> WriteWindowSettings(const QString& path, const WindowSettings& s) {
    // The window's keys and nothing else, so whatever else a damaged file held is gone after a close.
    const QByteArray text = "[Form]\nTop=" + QByteArray::number(s.Top) + "\nLeft=" + QByteArray::number(s.Left) +
                            "\nHeight=" + QByteArray::number(s.Height) + "\nWidth=" + QByteArray::number(s.Width) +
                            "\nSplit=" + QByteArray::number(s.Split) + "\n\n[Rejestracja]\nInterval=" +
                            OneLine(s.Interval) + "\nCsv=" + (s.Csv ? "1" : "0") + "\n\n[Data]\nSlave=" + OneLine(s.Slave) +
                            "\nTimeout=" + QByteArray::number(s.Timeout) + "\nBlocks=" + (s.Blocks ? "1" : "0") +
                            "\n\n[Connection]\nPort=" + OneLine(s.Port) +
                            "\nBaud=" + OneLine(s.Baud) + "\nParity=" + OneLine(s.Parity) + "\nDevice=" + OneLine(s.Device) +
                            "\n";
    // Written beside and renamed, so a failed write keeps the old file whole; straight into the
    // file when the directory takes no new files.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) return std::nullopt;
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString());
}

}  // namespace kvb
