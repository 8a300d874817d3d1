#pragma once
// A small filled square whose colour tells the state of something (the connection indicator).
#include <QColor>
#include <QWidget>

namespace kvb {

class ShapeIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ShapeIndicator(QWidget* parent = nullptr);

    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_{160, 160, 164};
};

}  // namespace kvb
