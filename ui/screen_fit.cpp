/*
 * Keeps a window's rectangle inside a screen's available area: CentredIn centres it and then
 * clamps it with ClampedInto, and FrameMargins measures the window manager's frame.
 */
#include "ui/screen_fit.h"

#include <QWidget>
#include <algorithm>

namespace kvb {

QRect ClampedInto(const QRect& wanted, const QRect& available) {
    const QSize size = wanted.size().boundedTo(available.size());
    // right() is inclusive, hence the +1: with available 0..1919 and width 800, left is at most
    // 1120, so the rectangle ends at 1919.
    const int left = std::clamp(wanted.left(), available.left(), available.right() + 1 - size.width());
    const int top = std::clamp(wanted.top(), available.top(), available.bottom() + 1 - size.height());
    return {QPoint(left, top), size};
}

QRect CentredIn(const QSize& size, const QRect& available) {
    QRect result(QPoint(0, 0), size.boundedTo(available.size()));
    result.moveCenter(available.center());
    return ClampedInto(result, available);
}

QMargins FrameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    // While hidden, or with no frame reported, fixed allowances are returned.
    if (!window.isVisible() || frame == inner) return {8, 32, 8, 8};
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

}  // namespace kvb
