// The tree model over a RegisterMap, always under QAbstractItemModelTester.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <QAbstractItemModelTester>
#include <QColor>

#include "tests/ui/ui_fixture.h"
#include "ui/register_tree_model.h"

namespace kvb::test {
namespace {

// Each test gets a fresh map, window state and model. The model is built while the map is still
// empty, and the constructor body fills the map afterwards. The tests still expect three top-level
// rows, so the model reads the map when it is asked, not at construction.
class RegisterTreeModelTest : public ::testing::Test {
protected:
    RegisterTreeModelTest() {
        BuildTestMap(map);
        // The tester is attached only after the map is filled. In Fatal mode any breach of the
        // item-model contract it sees during a test aborts that test. It is declared last, so it
        // is destroyed first and stops watching before the model goes.
        tester = std::make_unique<QAbstractItemModelTester>(&model,
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Turns a node name into the model index of its row. The column is 0 for the name, 1 for the
    // address and 2 for the value, matching the header texts checked below.
    QModelIndex Index(const std::u16string& name, int column = 0) const {
        return model.IndexOf(FindNodeByName(map, name), column);
    }
    // An invalid QVariant here means the model sets no colour, so the view uses the tree's normal
    // one.
    QVariant Colour(const std::u16string& name, int column) const {
        return model.data(Index(name, column), Qt::ForegroundRole);
    }

    RegisterMap map;
    WindowState state;
    RegisterTreeModel model{map, state};
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Row 1 of the top level holds four children. Its second child, TRYB, shows address 11 and value
// $1 and has children of its own.
TEST_F(RegisterTreeModelTest, IndexesAreTheMapsNodes) {
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    const QModelIndex settings = model.index(1, 0);
    EXPECT_EQ(model.NodeAt(settings), map.TopLevel()[1].get());
    EXPECT_EQ(model.rowCount(settings), 4);
    const QModelIndex mode = model.index(1, 0, settings);
    EXPECT_EQ(model.data(mode).toString(), "TRYB");
    EXPECT_EQ(model.data(model.index(1, 1, settings)).toString(), "11");
    EXPECT_EQ(model.data(model.index(1, 2, settings)).toString(), "$1");
    // The parent of TRYB's first child must come back as TRYB's own index, or the tester and the
    // views would lose the hierarchy.
    EXPECT_EQ(model.parent(model.index(0, 0, mode)), mode);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Rejestr");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Adres");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Wartość");
}

// Only the value column of ADR is editable. W1, the group Nastawy and the option Ciągły are not
// editable in the value column.
TEST_F(RegisterTreeModelTest, OnlyTheValueOfAWritableRegisterIsEditable) {
    struct Case {
        std::u16string name;
        int column;
        bool editable;
    };
    const Case cases[] = {{u"ADR", 2, true}, {u"ADR", 0, false}, {u"ADR", 1, false},
                          {u"W1", 2, false}, {u"Nastawy", 2, false}, {u"Ciągły", 2, false}};
    // The streamed name and column identify which row of the table failed.
    for (const Case& c : cases)
        EXPECT_EQ(bool(model.flags(Index(c.name, c.column)) & Qt::ItemIsEditable), c.editable)
            << QString::fromStdU16String(c.name).toStdString() << " column " << c.column;
    // "rw" in lower case is still writable.
    FindNodeByName(map, u"ADR")->descriptor.Access = u"rw";
    // Editability compares the access text without regard to case.
    EXPECT_TRUE(model.flags(Index(u"ADR", 2)) & Qt::ItemIsEditable);
}

// ADR's address is navy and its other cells black. A WrittenNode mark turns the value red and the
// address back to black. A RecNode mark turns the value green.
TEST_F(RegisterTreeModelTest, ColourRulesApplyInOrder) {
    const QColor navy(0, 0, 128), green(0, 128, 0), red(255, 0, 0), black(Qt::black);
    EXPECT_EQ(Colour(u"ADR", 1).value<QColor>(), navy);
    EXPECT_EQ(Colour(u"ADR", 0).value<QColor>(), black);
    EXPECT_EQ(Colour(u"ADR", 2).value<QColor>(), black);
    EXPECT_FALSE(Colour(u"W1", 1).isValid());  // the tree's normal colour

    // MoveMark both stores the node in the state's mark and repaints it. W1's name cell keeps the
    // default colour, so the mark colours the value column only.
    model.MoveMark(state.RecNode, FindNodeByName(map, u"W1"));
    EXPECT_EQ(Colour(u"W1", 2).value<QColor>(), green);
    EXPECT_FALSE(Colour(u"W1", 0).isValid());

    model.MoveMark(state.WrittenNode, FindNodeByName(map, u"ADR"));
    EXPECT_EQ(Colour(u"ADR", 1).value<QColor>(), black);  // not navy until the highlight ends
    EXPECT_EQ(Colour(u"ADR", 2).value<QColor>(), red);

    // Navy needs "RW" exactly.
    model.MoveMark(state.WrittenNode, nullptr);
    // Unlike editability, the navy address rule compares the access text case-sensitively. With
    // "rw" the address gets no colour at all.
    FindNodeByName(map, u"ADR")->descriptor.Access = u"rw";
    EXPECT_FALSE(Colour(u"ADR", 1).isValid());
}

// Moving a mark from nothing emits one dataChanged, for the reached row. Moving it between rows
// emits two: first the row left, then the row reached.
TEST_F(RegisterTreeModelTest, AMovedMarkRepaintsBothRowsAndAReplacedMapDropsIt) {
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.MoveMark(state.WrittenNode, FindNodeByName(map, u"ADR"));
    ASSERT_EQ(changed.size(), 1);
    // Argument 0 of dataChanged is the top-left index of the repainted range.
    EXPECT_EQ(model.NodeAt(changed[0][0].toModelIndex()), FindNodeByName(map, u"ADR"));

    changed.clear();
    model.MoveMark(state.WrittenNode, FindNodeByName(map, u"W1"));
    ASSERT_EQ(changed.size(), 2) << "the row left and the row reached";
    EXPECT_EQ(model.NodeAt(changed[0][0].toModelIndex()), FindNodeByName(map, u"ADR"));
    EXPECT_EQ(model.NodeAt(changed[1][0].toModelIndex()), FindNodeByName(map, u"W1"));
    EXPECT_EQ(Colour(u"W1", 2).value<QColor>(), QColor(255, 0, 0));

    // The map is cleared and rebuilt between Begin and End, so every node is a new object.
    // EndReplaceMap must clear marks that point into the old nodes.
    model.BeginReplaceMap();
    map.Clear();
    BuildTestMap(map);
    model.EndReplaceMap();
    EXPECT_EQ(MarkedNode(state.WrittenNode), nullptr) << "no mark outlives its map";
    EXPECT_FALSE(Colour(u"W1", 2).isValid());
}

// For a radio option the handler is called once, with the new state, before the node changes.
// Accepting it checks the option and unchecks the sibling that was chosen.
TEST_F(RegisterTreeModelTest, CheckingARadioOptionAsksFirstThenUnchecksItsSiblings) {
    std::vector<std::pair<std::u16string, CheckState>> asked;
    // The handler checks that the node still holds its old state when it is asked.
    model.SetCheckingHandler([&](RegisterNode& node, CheckState s) {
        asked.emplace_back(node.descriptor.Name, s);
        EXPECT_EQ(node.checkState, csUncheckedNormal) << "asked before the mark changes";
        return true;
    });
    // Ciągły is chosen beforehand so that unchecking the sibling can be seen.
    FindNodeByName(map, u"Ciągły")->checkState = csCheckedNormal;

    const QModelIndex pulse = Index(u"Impulsowy");
    EXPECT_EQ(model.data(pulse, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(model.data(pulse, RegisterTreeModel::RadioRole).toBool());
    ASSERT_TRUE(model.setData(pulse, Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, csCheckedNormal);
    EXPECT_EQ(model.data(pulse, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(Index(u"Ciągły"), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // A chosen radio button stays chosen when clicked again; nothing is asked.
    EXPECT_FALSE(model.setData(pulse, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(model.data(pulse, Qt::CheckStateRole).toInt(), Qt::Checked);
}

// L5 is turned into a check box here. Unchecking it calls the handler with csUncheckedNormal,
// stores that state, and RadioRole becomes false.
TEST_F(RegisterTreeModelTest, ACheckBoxOptionUnchecksAndAsksWithTheNewState) {
    RegisterNode* option = FindNodeByName(map, u"L5");
    option->checkType = kCheckBox;
    option->checkState = csCheckedNormal;
    CheckState seen = csCheckedNormal;
    model.SetCheckingHandler([&](RegisterNode&, CheckState s) {
        seen = s;
        return true;
    });
    ASSERT_TRUE(model.setData(Index(u"L5"), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(seen, csUncheckedNormal);
    EXPECT_EQ(option->checkState, csUncheckedNormal);
    EXPECT_FALSE(model.data(Index(u"L5"), RegisterTreeModel::RadioRole).toBool());
    // Registers carry no check mark.
    EXPECT_FALSE(model.data(Index(u"ADR"), Qt::CheckStateRole).isValid());
}

// A refused change leaves every mark as it was and tells the views nothing changed.
TEST_F(RegisterTreeModelTest, ARefusedCheckLeavesTheMarks) {
    FindNodeByName(map, u"Ciągły")->checkState = csCheckedNormal;
    // This handler refuses every change.
    model.SetCheckingHandler([](RegisterNode&, CheckState) { return false; });
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(model.setData(Index(u"Impulsowy"), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(Index(u"Impulsowy"), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(model.data(Index(u"Ciągły"), Qt::CheckStateRole).toInt(), Qt::Checked);
    // A refused change emits no dataChanged at all.
    EXPECT_EQ(changes.count(), 0);
}

// The edited handler gets whether the text differed and the previous text. Writing "5" over "5"
// still succeeds but reports false; writing "17" then reports true with "5".
TEST_F(RegisterTreeModelTest, AnEditReportsWhetherTheTextChanged) {
    std::vector<std::pair<bool, std::u16string>> reports;
    model.SetEditedHandler(
        [&](RegisterNode&, bool changed, const std::u16string& previous) { reports.emplace_back(changed, previous); });
    ASSERT_TRUE(model.setData(Index(u"ADR", 2), QStringLiteral("5")));
    ASSERT_TRUE(model.setData(Index(u"ADR", 2), QStringLiteral("17")));
    EXPECT_EQ(reports, (std::vector<std::pair<bool, std::u16string>>{{false, u"5"}, {true, u"5"}}));
    EXPECT_EQ(FindNodeByName(map, u"ADR")->descriptor.Value, u"17");
    // W1's value cell is not editable, so setData fails and 42 stays.
    EXPECT_FALSE(model.setData(Index(u"W1", 2), QStringLiteral("1")));
    EXPECT_EQ(FindNodeByName(map, u"W1")->descriptor.Value, u"42");
}

// An empty map gives zero rows and a rebuilt one gives three again. ChildrenChanged with a node
// and with nullptr must not break any contract the Fatal tester checks.
TEST_F(RegisterTreeModelTest, ReplacingTheMapResetsTheModel) {
    model.BeginReplaceMap();
    map.Clear();
    model.EndReplaceMap();
    EXPECT_EQ(model.rowCount(), 0);
    model.BeginReplaceMap();
    BuildTestMap(map);
    model.EndReplaceMap();
    EXPECT_EQ(model.rowCount(), 3);
    model.ChildrenChanged(FindNodeByName(map, u"TRYB"));
    model.ChildrenChanged(nullptr);
}

}  // namespace
}  // namespace kvb::test
