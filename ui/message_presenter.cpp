#include "ui/message_presenter.h"

#include <QApplication>
#include <QMessageBox>

namespace kvb {

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.') return message + u'.';
    return message;
}

void MessagePresenter::ShowError(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), ErrorBoxText(message), QMessageBox::Ok,
                    parent);
    box.exec();
}

void MessagePresenter::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace kvb
