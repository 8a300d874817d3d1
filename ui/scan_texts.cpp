/*
 * Turns a scan's progress and its summary into Polish text for the scan dialog, with times in
 * seconds to one decimal and a decimal comma; SummaryText uses DeviceCountText to give the number
 * found the right noun form.
 */
#include "ui/scan_texts.h"

#include <QLocale>

#include "ui/link_error_text.h"

namespace kvb {
namespace {

QString Seconds(std::chrono::milliseconds span) {
    // The Polish locale supplies the decimal comma: 2100 ms gives 2.1, shown as "2,1 s".
    return QLocale(QLocale::Polish).toString(static_cast<double>(span.count()) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

}  // namespace

QString ProgressText(const ScanProgress& p) {
    QString text;
    // The setting and its one-based position are shown only when OnLine() is true; otherwise the
    // text begins at the address.
    if (p.setting.OnLine())
        text = QStringLiteral("%1 (%2/%3), ")
                   .arg(QString::fromStdString(SettingText(p.setting)))
                   .arg(p.settingIndex + 1)
                   .arg(p.settingCount);
    return text + QStringLiteral("adres %1 · upłynęło %2, pozostało najwyżej %3")
                      .arg(p.address)
                      .arg(Seconds(p.elapsed), Seconds(p.left));
}

QString DeviceCountText(std::size_t count) {
    // Polish plural: exactly 1 takes the first form; a last digit of 2–4 takes the second, unless
    // the last two digits are 12–14; all else, 0 included, takes the third. For example, 22 gives
    // the second form and 112 the third.
    const std::size_t lastTwo = count % 100;
    const std::size_t last = count % 10;
    const char16_t* noun = count == 1                                          ? u"urządzenie"
                           : (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) ? u"urządzenia"
                                                                                        : u"urządzeń";
    return QString::number(count) + u' ' + QString::fromUtf16(noun);
}

QString SummaryText(const ScanSummary& summary) {
    // If no setting could be opened at all, the last open error is the whole message.
    if (summary.settingsOpened == 0)
        return QStringLiteral("Nie można otworzyć portu: %1.").arg(LinkErrorText(summary.lastOpenError));
    const std::size_t devices = summary.DeviceCount();
    QString found = devices == 0 ? QStringLiteral("Nie znaleziono żadnego urządzenia")
                                 : QStringLiteral("Znaleziono %1").arg(DeviceCountText(devices));
    found += QStringLiteral(" w ") + Seconds(summary.elapsed) + u'.';
    // A stop or a lost port is put in front of the result; Done and FirstFound add nothing.
    switch (summary.end) {
        case ScanEnd::Stopped:
            found = QStringLiteral("Przerwano. ") + found;
            break;
        case ScanEnd::LinkLost:
            found = QStringLiteral("Port zniknął (odłączony adapter?). ") + found;
            break;
        case ScanEnd::Done:
        case ScanEnd::FirstFound:
            break;
    }
    // The double-click hint is added only when there is a device to click.
    if (devices > 0) found += QStringLiteral(" Dwuklik na urządzeniu ustawia połączenie z nim.");
    return found;
}

}  // namespace kvb
