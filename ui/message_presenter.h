#pragma once
// The two kinds of modal boxes the window shows, behind one seam so tests can record them.
#include <QMessageBox>
#include <QString>
#include <memory>

class QWidget;

namespace kvb {

// The standard error box's text: a period is appended when the last character sorts above ".".
QString ErrorBoxText(const QString& message);

// A box titled with the application title, wide enough for the window manager to show that title
// whole beside its frame buttons.
std::unique_ptr<QMessageBox> ApplicationBox(QMessageBox::Icon icon, const QString& text, QWidget* parent);

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // Modal, error icon, titled with the application title.
    virtual void ShowError(QWidget* parent, const QString& message);
    // A plain modal message ("brak połączenia !").
    virtual void ShowMessage(QWidget* parent, const QString& text);
};

}  // namespace kvb
