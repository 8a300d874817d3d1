#pragma once
// The help window: a fixed user guide in Polish, created hidden; F1 on the main window shows it.
#include <QPlainTextEdit>
#include <QWidget>

namespace kvb {

// The guide, one line per entry of the list, "\n" between lines.
QString HelpText();

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // Shows the window, its frame included, wholly inside `available`, and brings it to the front.
    void ShowWithin(const QRect& available);

    QPlainTextEdit* Memo2 = nullptr;
};

}  // namespace kvb
