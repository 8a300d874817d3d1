/*
 * Keeps the scan hits in arrival order as a flat table, one row per hit, and renders each hit into
 * its columns. Add appends with row insertion notifications so the view grows while the scan runs;
 * Clear resets the model. data also greys out and explains rows that are not devices.
 */
#include "ui/scan_results_model.h"

#include <QBrush>
#include <QFont>
#include <QLocale>

namespace kvb {
namespace {

// Foreground of every row whose hit is not a device.
const QColor kNoiseColour(128, 128, 128);

QString Milliseconds(std::chrono::microseconds span) {
    // Microseconds become milliseconds with one decimal in the Polish format, for example 12345 µs
    // as "12,3 ms".
    return QLocale(QLocale::Polish).toString(static_cast<double>(span.count()) / 1000.0, 'f', 1) + QStringLiteral(" ms");
}

QString AnswerText(const ScanHit& hit) {
    switch (hit.answer) {
        case ProbeAnswer::Value:
            return QStringLiteral("wartość ") + QString::fromStdString(hit.value);
        case ProbeAnswer::Exception:
            // The exception code as two upper-case hex digits: 2 gives "02", 11 gives "0B".
            return QStringLiteral("wyjątek ") + QStringLiteral("%1").arg(hit.exceptionCode, 2, 16, QLatin1Char('0')).toUpper();
        case ProbeAnswer::Noise:
        // Noise and Silence both fall through to the text with the received bytes.
        case ProbeAnswer::Silence:
            break;
    }
    return QStringLiteral("szum ") + QString::fromStdString(hit.received);
}

}  // namespace

void ScanResultsModel::Clear() {
    // An empty model is not reset, so attached views are not reset needlessly.
    if (hits_.empty()) return;
    beginResetModel();
    hits_.clear();
    endResetModel();
}

void ScanResultsModel::Add(const ScanHit& hit) {
    const int row = static_cast<int>(hits_.size());
    // The new row's number is the current size, announced before the hit is stored, as Qt's
    // insertion protocol requires.
    beginInsertRows({}, row, row);
    hits_.push_back(hit);
    endInsertRows();
}

int ScanResultsModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has rows; no hit has children.
    return parent.isValid() ? 0 : static_cast<int>(hits_.size());
}

int ScanResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString ScanResultsModel::CellText(const ScanHit& hit, int column) const {
    switch (column) {
        case BaudColumn:
            // A setting not on a serial line leaves the baud and parity cells blank.
            return hit.setting.OnLine() ? QString::number(hit.setting.baud) : QString();
        case ParityColumn:
            return hit.setting.OnLine() ? QString::fromUtf8(ParityName(hit.setting.parity)) : QString();
        case AddressColumn:
            return QString::number(hit.address);
        case AnswerColumn:
            return AnswerText(hit);
        case ReplyTimeColumn:
            return Milliseconds(hit.replyTime);
        default:
            return {};
    }
}

QVariant ScanResultsModel::data(const QModelIndex& index, int role) const {
    // Invalid indexes and indexes below a row give no data.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const ScanHit& hit = Hit(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return CellText(hit, index.column());
        case Qt::ForegroundRole:
            return hit.Device() ? QVariant() : QBrush(kNoiseColour);
        case Qt::ToolTipRole:
            return hit.Device() ? QStringLiteral("Dwuklik: połącz z tym urządzeniem")
                                : QStringLiteral("Szum: ramka z błędną sumą CRC, od innego adresu lub nie na to "
                                                 "zapytanie; to nie jest urządzenie");
        case Qt::TextAlignmentRole:
            // The answer text stays left-aligned, while the numeric columns are right-aligned.
            return index.column() == AnswerColumn ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant ScanResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QString kTitles[ColumnCount] = {QStringLiteral("Szybkość"), QStringLiteral("Parzystość"),
                                                 QStringLiteral("Adres"), QStringLiteral("Odpowiedź"),
                                                 QStringLiteral("Czas odp.")};
    // Sections outside the column range give no title.
    return section >= 0 && section < ColumnCount ? kTitles[section] : QVariant();
}

}  // namespace kvb
