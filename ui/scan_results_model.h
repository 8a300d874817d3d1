#pragma once
// What a bus scan found, one row per answer in the order found: rate, parity, address, what
// answered (a value, an exception, or noise, which is never a device) and the reply time.
#include <QAbstractTableModel>

#include <span>
#include <vector>

#include "scan/bus_scan.h"

namespace kvb {

class ScanResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { BaudColumn = 0, ParityColumn, AddressColumn, AnswerColumn, ReplyTimeColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void Clear();
    void Add(const ScanHit& hit);
    // The hit of a valid row.
    const ScanHit& Hit(int row) const { return hits_.at(static_cast<std::size_t>(row)); }
    std::span<const ScanHit> Hits() const { return hits_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString CellText(const ScanHit& hit, int column) const;

    std::vector<ScanHit> hits_;
};

}  // namespace kvb
