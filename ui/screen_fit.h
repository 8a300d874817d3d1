#pragma once
// Placing a window on the screen: whole, frame included, inside the screen's available area.
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace kvb {

// `wanted` moved, and shrunk where it is larger, so that it lies wholly inside `available`.
QRect ClampedInto(const QRect& wanted, const QRect& available);

// A rectangle of `size` (shrunk to fit) centred in `available`.
QRect CentredIn(const QSize& size, const QRect& available);

// The frame the window manager puts around the window: known once the window has been shown;
// before that a title bar and thin borders are allowed for.
QMargins FrameMargins(const QWidget& window);

}  // namespace kvb
