/*
 * A fixed 10×10 square outlined in black; SetColor changes its fill and repaints it.
 */
#include "ui/shape_indicator.h"

#include <QPainter>

namespace kvb {

ShapeIndicator::ShapeIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(10, 10); }

void ShapeIndicator::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void ShapeIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(color_);
    // The rectangle is one pixel short so the outline stays inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace kvb
