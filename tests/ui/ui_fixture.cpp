/*
 * Implements the WindowTest fixture: the real main window over a temporary directory, its message
 * boxes routed to a recorder, and helpers that drive it only through synthetic mouse and keyboard
 * events. Each action helper ends with Settle, which waits until no top-level TForm1 is Busy, so a
 * test sees the window after the line worker has answered. OpenWindow must run before any helper
 * that uses form. The model tester is made after the window and reset before it, as it watches the
 * window's tree model. BuildTestMap fills a map in code, which SaveTestMap writes, by default as
 * test.dat.
 */
#include "tests/ui/ui_fixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStyleOptionComboBox>
#include <QTest>
#include <fstream>

#include "regmap/map_file.h"

namespace kvb::test {

void BuildTestMap(RegisterMap& map) {
    RegisterNode& reads = AddGroup(map, u"Odczyty");
    Add(map, &reads, {u"W1", u"0", u"WORD", u"1", u"RO", u"42"});
    Add(map, &reads, {u"I1", u"1", u"INT", u"1", u"RO", u"-2"});
    Add(map, &reads, {u"R1", u"2", u"REAL", u"2", u"RO", u"1,5"});
    Add(map, &reads, {u"P1", u"4", u"PREC", u"2", u"RO", u"1,5"});
    Add(map, &reads, {u"T1", u"6", u"TEXT", u"2", u"RO", u"AB"});
    Add(map, &reads, {u"H1", u"8", u"HEX", u"1", u"RO", u"$2A"});

    RegisterNode& settings = AddGroup(map, u"Nastawy");
    Add(map, &settings, {u"ADR", u"10", u"WORD", u"1", u"RW", u"5"});
    RegisterNode& mode = Add(map, &settings, {u"TRYB", u"11", u"HEX", u"1", u"RW", u"$1"});
    AddOption(map, mode, {u"Wyłączony", u"0", u"BIT"});
    AddOption(map, mode, {u"Ciągły", u"1", u"BIT"});
    AddOption(map, mode, {u"Impulsowy", u"2", u"BIT"});
    RegisterNode& config = Add(map, &settings, {u"CFG", u"12", u"WORD", u"1", u"RW", u"$1234"});
    RegisterNode& lowByte = AddGroup(map, u"Bajt niski", &config);
    AddOption(map, lowByte, {u"L5", u"5"});
    AddOption(map, lowByte, {u"L7", u"7"});
    Add(map, &settings, {u"RO1", u"13", u"WORD", u"1", u"RO", u"7"});

    // Added at top level with no parent group, then its visible state bit cleared, so it is in the
    // map but hidden.
    RegisterNode& hidden = Add(map, nullptr, {u"UKRYTY", u"14", u"WORD", u"1", u"RO", u"1"});
    hidden.states &= ~kStateVisible;
}

WindowTest::WindowTest() { EnsurePrivateRuntimeDir(); }

WindowTest::~WindowTest() {
    // The tester goes first, before the window that owns the model it watches.
    modelTester.reset();
    form.reset();
}

ProgramFiles WindowTest::Files() const {
    // Every path points into the temporary directory: the INI and log files and the directories.
    return {{dir.Path()}, dir / "kvb10cfg.INI", dir / "kvb10cfg.log", dir.Path()};
}

TForm1& WindowTest::OpenWindow() {
    form = std::make_unique<TForm1>(Files());
    // The recorder is attached right after construction, before the window is shown.
    form->SetMessagePresenter(&presenter);
    // Fatal mode stops the test at the first breach of the model's contract.
    modelTester = std::make_unique<QAbstractItemModelTester>(form->TreeModel(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
    form->show();
    // Lets the events of showing run before the test goes on.
    QApplication::processEvents();
    return *form;
}

void WindowTest::CloseWindow() {
    // The tester is dropped before close() runs the window's close handler and the window is
    // destroyed.
    modelTester.reset();
    form->close();
    form.reset();
}

void WindowTest::SaveMap(const std::string& fileName, RegisterMap& map) const {
    std::ofstream out(dir / fileName, std::ios::binary);
    SaveRegisterMap(out, map);
    // The stream state is checked after SaveRegisterMap, so a failed write fails the test.
    ASSERT_TRUE(out.good());
}

void WindowTest::SaveTestMap(const std::string& fileName) const {
    RegisterMap map;
    BuildTestMap(map);
    SaveMap(fileName, map);
}

std::unique_ptr<SimProcess> WindowTest::StartSimulator(const std::string& fileName,
                                                       std::vector<std::string> options) const {
    // The simulator serves a map file from the temporary directory, with the given options.
    return std::make_unique<SimProcess>(dir / fileName, std::move(options));
}

void WindowTest::Settle() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<TForm1*>(window);
        // Only main windows that are busy are waited on, each for up to 30 s; a timeout is a test
        // failure but the wait goes on to the next window.
        if (form == nullptr || !form->Busy()) continue;
        EXPECT_TRUE(QTest::qWaitFor([form] { return !form->Busy(); }, 30000)) << "the line worker ends its work";
    }
}

void WindowTest::Tick() {
    // One recording tick driven directly, not by a timer, then the read it started is answered.
    form->Recording().RecordingTick();
    Settle();
}

void WindowTest::PickWithMouse(QComboBox* list, const QString& entry) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    // The arrow's rectangle comes from the style, with the editable flag set, so the click lands
    // on the drop-down button in either kind of list.
    const QRect arrow = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, list);
    QTest::mouseClick(list, Qt::LeftButton, {}, arrow.center());
    QAbstractItemView* popup = list->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup->window())) << "the pop-up opens";
    // The entries as the pop-up shows them, after any rebuild its opening caused.
    const int row = list->findText(entry);
    ASSERT_GE(row, 0) << entry.toStdString() << " is listed";
    // The entry's index in the pop-up's own model, in the list's model column under the pop-up's
    // root.
    const QModelIndex item = popup->model()->index(row, list->modelColumn(), popup->rootIndex());
    popup->scrollTo(item);
    // The hand moves onto the entry; the list takes no release that comes within a double-click
    // interval of the press that opened it.
    // On a starved machine the click may still fall within that interval; the hand clicks again.
    const QPoint at = popup->visualRect(item).center();
    QTest::mouseMove(popup->viewport(), at);
    // At most three clicks, each after waiting the double-click interval plus 50 ms; the loop
    // stops once the pop-up has closed.
    for (int attempt = 0; attempt < 3 && popup->window()->isVisible(); ++attempt) {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    EXPECT_FALSE(popup->window()->isVisible()) << "the pick closes the pop-up";
    Settle();
}

void WindowTest::PickWithKeyboard(QComboBox* list, const QString& entry) {
    list->window()->activateWindow();
    // Tab from the field before it, as the keyboard brings the focus there.
    QWidget* before = list->previousInFocusChain();
    // Walks back through the focus chain to the nearest visible, enabled widget that Tab can
    // reach, ending at the list itself if there is none.
    while (before != list && !(before->isVisible() && before->isEnabled() && (before->focusPolicy() & Qt::TabFocus)))
        before = before->previousInFocusChain();
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    // An editable list's focus sits on its child line edit, so an ancestor of the focused widget
    // is accepted too.
    ASSERT_TRUE(list->hasFocus() || list->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QAbstractItemView* popup = list->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup->window()));
    const int target = list->findText(entry);
    ASSERT_GE(target, 0) << entry.toStdString() << " is listed";
    // The pop-up opens on the entry shown, if any; the arrows go from there.
    int at = popup->currentIndex().isValid() ? popup->currentIndex().row() : -1;
    for (; at < target; ++at) QTest::keyClick(popup, Qt::Key_Down);
    for (; at > target; --at) QTest::keyClick(popup, Qt::Key_Up);
    QTest::keyClick(popup, Qt::Key_Return);
    QApplication::processEvents();
    Settle();
}

void WindowTest::TypeInto(QWidget* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 2, field->height() / 2));
    // Ctrl+A selects the whole text so that typing replaces it; an empty text clears the selection
    // with Delete.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Delete);
    for (const QChar c : text) {
        // Letters beyond ASCII come as the text of a key the test cannot name.
        if (c.unicode() < 128)
            QTest::keyClick(field, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QApplication::processEvents();
    Settle();
}

void WindowTest::LeaveField(QWidget* field) {
    // Tab moves the focus away, which ends the edit.
    QTest::keyClick(field, Qt::Key_Tab);
    QApplication::processEvents();
    Settle();
}

void WindowTest::ClickButton(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    Settle();
}

void WindowTest::ClickMenuItem(QAction* item) {
    // The open pop-up must be a QMenu; the item must be visible and have a valid place in it.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "a menu is open";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QRect at = menu->actionGeometry(item);
    ASSERT_TRUE(at.isValid() && item->isVisible()) << item->text().toStdString() << " is in the menu";
    // The item's action runs within the click; what it leaves for the event loop stays there.
    QTest::mouseClick(menu, Qt::LeftButton, {}, at.center());
    Settle();
}

void WindowTest::LogMenu(const char* item) {
    // The log pane's context menu opens from a right-click in the middle of Memo1's viewport.
    QWidget* pane = Find<QPlainTextEdit>("Memo1").viewport();
    RightClick(pane, QPoint(pane->width() / 2, pane->height() / 2));
    ClickMenuItem(&Find<QAction>(item));
}

void WindowTest::SetLogOption(const char* option, bool on) {
    // Choosing the item flips it, so it is chosen only when its check state differs from the one
    // wanted.
    if (Find<QAction>(option).isChecked() != on) LogMenu(option);
}

void WindowTest::RightClick(QWidget* widget, const QPoint& at) {
    // A right press opens the context menu at once, as on X11; its release goes to the menu.
    QTest::mousePress(widget, Qt::RightButton, {}, at);
    // The menu event carries both the local and the global position of the press.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &menuEvent);
    QApplication::processEvents();
    Settle();
}

void WindowTest::PickPort(const QString& name) {
    auto& ports = Find<QComboBox>("ComCBox");
    // Entering the list rebuilds its entries.
    QTest::mouseClick(ports.lineEdit(), Qt::LeftButton);
    // Once the click has rebuilt the list, a listed name is picked with the mouse; otherwise it is
    // typed and Return pressed.
    if (ports.findText(name) >= 0) {
        PickWithMouse(&ports, name);
        return;
    }
    TypeInto(ports.lineEdit(), name);
    QTest::keyClick(ports.lineEdit(), Qt::Key_Return);
    Settle();
}

void WindowTest::ChooseDevice(const QString& name) { PickWithMouse(&Find<QComboBox>("cbxDevice"), name); }

std::unique_ptr<SimProcess> WindowTest::ConnectToSimulator(const std::string& fileName) {
    // The simulator starts before the device is chosen, so its port exists by the time PickPort
    // looks for it.
    auto sim = StartSimulator(fileName);
    ChooseDevice(QString::fromStdString(fileName));
    PickPort(QString::fromStdString(sim->PortName()));
    return sim;
}

RegisterNode* WindowTest::Node(const std::u16string& name) const { return FindNodeByName(form->Map(), name); }

QModelIndex WindowTest::IndexOf(const std::u16string& name, int column) const {
    return form->TreeModel()->IndexOf(Node(name), column);
}

QString WindowTest::Value(const std::u16string& name) const {
    const RegisterNode* node = Node(name);
    return node != nullptr ? QString::fromStdU16String(node->descriptor.Value) : QStringLiteral("<none>");
}

namespace {

QPoint CellCentre(QTreeView& view, const QModelIndex& index) {
    // Every ancestor is expanded so the row has a place on screen; it is scrolled into view and
    // events run so the layout is current before visualRect is read.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) view.expand(up);
    view.scrollTo(index);
    QApplication::processEvents();
    return view.visualRect(index).center();
}

}  // namespace

void WindowTest::Click(const QModelIndex& index) {
    QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, CellCentre(Tree(), index));
    QApplication::processEvents();
    Settle();
}

void WindowTest::DoubleClick(const QModelIndex& index) {
    // Press, release, then the second press as a double click and its release, as a mouse does.
    const QPoint at = CellCentre(Tree(), index);
    QWidget* viewport = Tree().viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    Settle();
}

void WindowTest::ClickCheckMark(const QModelIndex& index) {
    QTreeView& tree = Tree();
    // Called only to expand and scroll to the row; its point is not used.
    CellCentre(tree, index);
    QStyleOptionViewItem option;
    option.initFrom(tree.viewport());
    option.rect = tree.visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.index = index;
    // The style gives the check box's rectangle for a cell option built with a check indicator, so
    // the click lands on the mark and not on the text.
    const QRect check = tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &tree);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, check.center());
    QApplication::processEvents();
    Settle();
}

void WindowTest::RowMenu(const QModelIndex& index, QAction* item) {
    RightClick(Tree().viewport(), CellCentre(Tree(), index));
    ClickMenuItem(item);
}

void WindowTest::TreeKey(Qt::Key key) {
    // The focus is set first so the key reaches the tree.
    Tree().setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&Tree(), key);
    QApplication::processEvents();
    Settle();
}

QStringList WindowTest::LogLines() const {
    // An empty pane gives an empty list, where splitting its empty text would give one empty line.
    if (form->Log().LogPaneEmpty()) return {};
    return Find<QPlainTextEdit>("Memo1").toPlainText().split(u'\n');
}

}  // namespace kvb::test
