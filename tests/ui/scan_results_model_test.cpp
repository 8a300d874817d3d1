// The scan's results as the dialog shows them: a row per answer with the words of each kind, noise
// greyed and never offered as a device, the model's contract kept as rows come and go.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBrush>

#include "tests/ui/ui_fixture.h"
#include "ui/scan_results_model.h"

namespace kvb::test {
namespace {

using namespace std::chrono_literals;

// Every field is filled whatever the answer kind, so each kind has to show its own field: value
// "1,50", exception 0x0B shown as "0B", the received bytes after "szum", and 12345 µs shown as
// "12,3 ms", one decimal with a comma.
ScanHit Hit(ScanSetting setting, std::uint8_t address, ProbeAnswer answer) {
    ScanHit hit;
    hit.setting = setting;
    hit.address = address;
    hit.answer = answer;
    hit.value = "1,50";
    hit.exceptionCode = 0x0B;
    hit.received = "$05 83 02";
    hit.replyTime = 12345us;
    return hit;
}

// One expected row: a name for the trace, the cells as displayed, and whether Device() holds for
// the hit.
struct RowCase {
    const char* name;
    ScanHit hit;
    QStringList cells;
    bool device;
};

TEST(ScanResultsModel, EachKindOfAnswerReadsAsWhatItIs) {
    const RowCase cases[] = {
        {"value", Hit({19200, Parity::Even}, 5, ProbeAnswer::Value), {"19200", "even", "5", "wartość 1,50", "12,3 ms"}, true},
        {"exception", Hit({9600, Parity::None}, 247, ProbeAnswer::Exception), {"9600", "none", "247", "wyjątek 0B", "12,3 ms"}, true},
        {"noise", Hit({115200, Parity::Odd}, 17, ProbeAnswer::Noise), {"115200", "odd", "17", "szum $05 83 02", "12,3 ms"}, false},
        {"network", Hit({}, 3, ProbeAnswer::Value), {"", "", "3", "wartość 1,50", "12,3 ms"}, true},
    };
    ScanResultsModel model;
    // Fatal mode aborts the test on any breach of the item-model contract while rows are added and
    // cleared.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const RowCase& c : cases) model.Add(c.hit);
    ASSERT_EQ(model.rowCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < model.rowCount(); ++row) {
        const RowCase& c = cases[row];
        SCOPED_TRACE(c.name);
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column) cells << model.index(row, column).data().toString();
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(model.Hit(row).Device(), c.device);
        // Only the noise row carries a foreground colour; every other row leaves ForegroundRole
        // unset.
        const QVariant colour = model.index(row, 0).data(Qt::ForegroundRole);
        EXPECT_EQ(colour.isValid(), !c.device) << "noise alone is greyed";
        // Column 3, the answer, explains noise in its tooltip; other answers have tooltips that do
        // not start that way.
        EXPECT_EQ(model.index(row, 3).data(Qt::ToolTipRole).toString().startsWith("Szum"), !c.device);
    }
    EXPECT_EQ(model.headerData(ScanResultsModel::AnswerColumn, Qt::Horizontal).toString(), "Odpowiedź");
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.Hits().empty());
}

}  // namespace
}  // namespace kvb::test
