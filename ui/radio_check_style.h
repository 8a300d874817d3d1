#pragma once
// Draws the check mark of an option shown as a radio button (RegisterTreeModel::RadioRole) as a
// radio button; everything else as the base style draws it.
#include <QProxyStyle>

namespace kvb {

class RadioCheckStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace kvb
