/*
 * Replaces the check indicator of any view item whose index gives a true RadioRole with the base
 * style's radio-button indicator; every other primitive goes to the base style unchanged.
 */
#include "ui/radio_check_style.h"

#include <QStyleOptionViewItem>

#include "ui/register_tree_model.h"

namespace kvb {

void RadioCheckStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
    if (element == PE_IndicatorItemViewItemCheck && item != nullptr &&
        item->index.data(RegisterTreeModel::RadioRole).toBool()) {
        QStyleOptionButton radio;
        // Only the QStyleOption part is copied, carrying over the state flags and rectangle the
        // item's check was given.
        radio.QStyleOption::operator=(*option);
        QProxyStyle::drawPrimitive(PE_IndicatorRadioButton, &radio, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

}  // namespace kvb
