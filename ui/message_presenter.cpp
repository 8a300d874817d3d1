#include "ui/message_presenter.h"

#include <QApplication>
#include <QGridLayout>
#include <QSpacerItem>

namespace kvb {

namespace {

// Room beside the title for the frame's icon and its three buttons.
constexpr int kFrameButtonsWidth = 160;

}  // namespace

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.') return message + u'.';
    return message;
}

std::unique_ptr<QMessageBox> ApplicationBox(QMessageBox::Icon icon, const QString& text, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    // A short text makes a narrow box, whose title the window manager would cut short.
    const int titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle()) + kFrameButtonsWidth;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    return box;
}

void MessagePresenter::ShowError(QWidget* parent, const QString& message) {
    ApplicationBox(QMessageBox::Critical, ErrorBoxText(message), parent)->exec();
}

void MessagePresenter::ShowMessage(QWidget* parent, const QString& text) {
    ApplicationBox(QMessageBox::NoIcon, text, parent)->exec();
}

}  // namespace kvb
