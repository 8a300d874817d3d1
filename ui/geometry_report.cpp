/*
 * Writes a snapshot of what the windows show: a repeating timer calls WriteReport, which saves the
 * JSON from Report. Report walks every visible top-level window and its visible descendants. It
 * collects named widgets with their texts and rectangles, the rows of tree views, the entries of
 * open combo-box pop-ups, and the actions of shown menus. Every rectangle is mapped to global
 * screen coordinates, so it can be matched against the screen's available area that is reported
 * with it.
 */
#include "ui/geometry_report.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QTreeView>

namespace kvb {

namespace {

// Milliseconds between reports; each tick writes the whole report again.
constexpr int kReportPeriodMs = 100;

// The JSON form of a rectangle is [x, y, width, height].
QJsonArray RectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QJsonArray GlobalRect(const QWidget* widget, const QRect& local) {
    // Only the top-left corner is mapped, so the size is unchanged.
    return RectOf(QRect(widget->mapToGlobal(local.topLeft()), local.size()));
}

// The part of a widget its ancestors leave on view (a control scrolled or cut off shows less or none).
QRect ShownRect(const QWidget* widget) {
    // Each ancestor up to and including the window clips the rectangle. A child at global (100,
    // 100), 50 by 20, inside a parent at (0, 0), 120 by 110, gives (100, 100), 20 by 10. A widget
    // that is itself a window is not clipped.
    QRect shown(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    for (const QWidget* outer = widget->parentWidget(); outer != nullptr && !widget->isWindow();
         outer = outer->isWindow() ? nullptr : outer->parentWidget())
        shown &= QRect(outer->mapToGlobal(QPoint(0, 0)), outer->size());
    return shown;
}

// The button that opens the list's pop-up, as the style draws it.
QRect ArrowRect(const QComboBox* list) {
    QStyleOptionComboBox option;
    // The option must carry the list's own state and editability, because the style places the
    // arrow differently for editable lists.
    option.initFrom(list);
    option.editable = list->isEditable();
    option.subControls = QStyle::SC_All;
    // The rectangle is in the list's own coordinates, so the caller maps it with GlobalRect.
    return list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, list);
}

// What a person reads in or on a control.
QJsonObject WidgetEntry(const QWidget* widget) {
    QJsonObject entry{{"name", widget->objectName()},
                      {"rect", RectOf(ShownRect(widget))},
                      // All of it, cut off or not: a control that reaches past its window shows.
                      {"whole", GlobalRect(widget, widget->rect())},
                      {"enabled", widget->isEnabled()},
                      {"focus", widget->hasFocus()}};
    // Only top-level windows get the outer frame, the title and the active state.
    if (widget->isWindow()) {
        entry["frame"] = RectOf(widget->frameGeometry());
        entry["title"] = widget->windowTitle();
        entry["active"] = widget->isActiveWindow();
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) entry["text"] = line->text();
    if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
        entry["text"] = list->currentText();
        entry["arrow"] = GlobalRect(list, ArrowRect(list));
    }
    if (const auto* pane = qobject_cast<const QPlainTextEdit*>(widget)) entry["text"] = pane->toPlainText();
    if (const auto* bar = qobject_cast<const QStatusBar*>(widget)) entry["text"] = bar->currentMessage();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) entry["text"] = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        entry["text"] = button->text();
        entry["checked"] = button->isChecked();
    }
    return entry;
}

QString NamePath(QModelIndex index) {
    QStringList names;
    // The name of each level is in column 0. Climbing the parents and prepending each name turns a
    // row B under a top-level row A into "A/B".
    for (index = index.siblingAtColumn(0); index.isValid(); index = index.parent())
        names.prepend(index.data().toString());
    return names.join(u'/');
}

// Every row a person can see now, each of its cells with its text; "whole" when no part of the
// row's height is scrolled off.
void AddTreeRows(const QTreeView* view, QJsonArray& rows) {
    const QAbstractItemModel* model = view->model();
    if (model == nullptr) return;
    const QRect shown = view->viewport()->rect();
    // indexBelow walks the rows in display order and skips the children of collapsed rows. It
    // returns an invalid index after the last row, which ends the loop.
    for (QModelIndex row = model->index(0, 0); row.isValid(); row = view->indexBelow(row)) {
        // The number of columns is taken from each row's parent, so rows at different levels may
        // have different column counts.
        for (int column = 0; column < model->columnCount(row.parent()); ++column) {
            const QModelIndex cell = row.siblingAtColumn(column);
            const QRect whole = view->visualRect(cell);
            const QRect rect = whole.intersected(shown);
            // Cells scrolled fully outside the viewport are left out.
            if (rect.isEmpty()) continue;
            // "whole" checks only the top and bottom of the cell, so a cell cut off at the side
            // still counts as whole.
            QJsonObject entry{{"view", view->objectName()},
                              {"path", NamePath(row)},
                              {"column", column},
                              {"text", cell.data().toString()},
                              {"current", view->currentIndex().siblingAtColumn(0) == row},
                              {"whole", whole.top() >= shown.top() && whole.bottom() <= shown.bottom()},
                              {"rect", GlobalRect(view->viewport(), rect)}};
            // The expand mark sits in the indentation left of the name.
            if (column == 0 && model->hasChildren(row)) {
                // The mark's area is one indentation wide and lies just left of the name cell's
                // rectangle.
                entry["branch"] = GlobalRect(view->viewport(), QRect(whole.left() - view->indentation(), whole.top(),
                                                                     view->indentation(), whole.height()));
            }
            rows.append(entry);
        }
    }
}

void AddPopupEntries(const QComboBox* list, QJsonArray& entries) {
    const QAbstractItemView* view = list->view();
    // A closed pop-up adds nothing, even though the list has entries.
    if (view == nullptr || !view->isVisible()) return;
    const QRect shown = view->viewport()->rect();
    for (int i = 0; i < list->count(); ++i) {
        // The pop-up shows the model column that the list displays, so that column's cell gives
        // each entry's rectangle.
        const QRect rect = view->visualRect(view->model()->index(i, list->modelColumn())).intersected(shown);
        if (rect.isEmpty()) continue;
        entries.append(QJsonObject{{"list", list->objectName()},
                                   {"index", i},
                                   {"text", list->itemText(i)},
                                   {"current", view->currentIndex().row() == i},
                                   {"rect", GlobalRect(view->viewport(), rect)}});
    }
}

void AddMenuActions(const QMenu* menu, QJsonArray& actions) {
    for (QAction* action : menu->actions()) {
        const QRect rect = menu->actionGeometry(action);
        // Hidden actions, separators and actions without any area are skipped.
        if (!action->isVisible() || action->isSeparator() || rect.isEmpty()) continue;
        actions.append(QJsonObject{{"menu", menu->objectName()},
                                   {"text", action->text()},
                                   {"enabled", action->isEnabled()},
                                   {"rect", GlobalRect(menu, rect)}});
    }
}

QJsonObject Report() {
    QJsonArray widgets, rows, entries, actions;
    // Open menus and list pop-ups are top-level windows as well, so this loop reaches them.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        // findChildren searches recursively, and the window itself is added at the front so it is
        // reported too.
        QList<QWidget*> all = window->findChildren<QWidget*>();
        all.prepend(window);
        for (const QWidget* widget : all) {
            // isVisible is false when any ancestor is hidden, so a hidden panel's contents are
            // skipped.
            if (!widget->isVisible()) continue;
            if (const auto* menu = qobject_cast<const QMenu*>(widget)) AddMenuActions(menu, actions);
            if (const auto* tree = qobject_cast<const QTreeView*>(widget)) AddTreeRows(tree, rows);
            if (const auto* list = qobject_cast<const QComboBox*>(widget)) AddPopupEntries(list, entries);
            const QString name = widget->objectName();
            // Unnamed widgets and the toolkit's own internal widgets, whose names start with
            // "qt_", are left out of "widgets". They still add their rows, entries and actions
            // above.
            if (!name.isEmpty() && !name.startsWith(QStringLiteral("qt_"))) widgets.append(WidgetEntry(widget));
        }
    }
    // With no screen, an empty rectangle is reported instead.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QWidget* focus = QApplication::focusWidget();
    return {{"screen", RectOf(screen != nullptr ? screen->availableGeometry() : QRect())},
            {"focus", focus != nullptr ? QJsonObject{{"class", focus->metaObject()->className()},
                                                     {"name", focus->objectName()},
                                                     {"rect", GlobalRect(focus, focus->rect())}}
                                       : QJsonObject{}},
            {"widgets", widgets},
            {"rows", rows},
            {"entries", entries},
            {"actions", actions}};
}

void WriteReport(const QString& path) {
    QSaveFile file(path);
    // If the file cannot be opened, this tick writes nothing, and the next tick tries again.
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(Report()).toJson(QJsonDocument::Compact));
    // commit replaces the target file in one step, so a reader never sees half a report.
    file.commit();
}

}  // namespace

void StartGeometryReportIfAsked(QCoreApplication* application) {
    // An empty or unset variable leaves the program without a timer.
    const QString path = qEnvironmentVariable("KVB10CFG_GEOMETRY_REPORT");
    if (path.isEmpty()) return;
    // The application is the timer's parent and owns it, so the timer runs for the program's whole
    // life.
    auto* timer = new QTimer(application);
    // The path is captured by value, so each tick writes to the same file.
    QObject::connect(timer, &QTimer::timeout, application, [path] { WriteReport(path); });
    timer->start(kReportPeriodMs);
}

}  // namespace kvb
