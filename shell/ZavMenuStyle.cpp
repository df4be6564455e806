/*
 * Paints and measures popup menu items in the two colours of one ZavPopupMenu. sizeFromContents
 * and pixelMetric fix the geometry that drawControl relies on, above all the margin for icon and
 * tick; drawPrimitive supplies the background and frame. Colours and icon masks are read from the
 * menu at each paint, so changes show at the next repaint. Once the menu is gone, painting falls
 * back to the base style.
 */
#include "shell/ZavMenuStyle.h"

#include "shell/ZavMenuItem.h"
#include "shell/ZavPopupMenu.h"
#include "shell/controls/OzColorizeImageList.h"

#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionMenuItem>

namespace tellora {

namespace {

// The two strokes of the tick, each from the left arm over the bottom to the long arm.
void drawTick(QPainter& painter, const QRect& rect, const QColor& color)
{
    // For an item at the top left origin, 21 high, mid is 10: the first stroke goes from (10, 9)
    // over (13, 13) to (18, 5). The second shares the bottom point and starts and ends one pixel
    // further out, which thickens the arms.
    const int mid = rect.top() + rect.height() / 2;
    const int left = rect.left();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(color, 2));
    painter.drawPolyline(
        QPolygon({ QPoint(left + 10, mid - 1), QPoint(left + 13, mid + 3), QPoint(left + 18, mid - 5) }));
    painter.drawPolyline(
        QPolygon({ QPoint(left + 9, mid - 1), QPoint(left + 13, mid + 3), QPoint(left + 19, mid - 5) }));
    painter.restore();
}

// The small arrow of a submenu head, at the item's right end.
void drawSubmenuArrow(QPainter& painter, const QRect& rect, const QColor& color, bool rightToLeft)
{
    const int mid = rect.top() + rect.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (rightToLeft) {
        const int x = rect.left() + 8;
        painter.drawPolygon(QPolygon({ QPoint(x + 4, mid - 4), QPoint(x, mid), QPoint(x + 4, mid + 4) }));
    } else {
        const int x = rect.right() - 10;
        painter.drawPolygon(QPolygon({ QPoint(x, mid - 4), QPoint(x + 4, mid), QPoint(x, mid + 4) }));
    }
    painter.restore();
}

} // namespace

ZavMenuStyle::ZavMenuStyle(ZavPopupMenu* menu)
    : fMenu(menu)
{
}

void ZavMenuStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !item || !fMenu) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QColor foreground = fMenu->foregroundColor();
    const QColor background = fMenu->backgroundColor();
    const QRect rect = item->rect;
    const bool selected = item->state & State_Selected;
    // Selection swaps the two colours, so whatever is drawn on top in the foreground colour must
    // change to the background colour as well.
    painter->fillRect(rect, selected ? foreground : background);

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        // Row 4 is the middle of the 9 pixel separator. The return keeps separators from getting
        // text, icon or tick.
        painter->save();
        painter->setPen(QPen(foreground, 1));
        painter->drawLine(rect.left(), rect.top() + 4, rect.right(), rect.top() + 4);
        painter->restore();
        return;
    }

    const auto* menu = qobject_cast<const QMenu*>(widget);
    // The style option does not carry the action, so it is found by position in the widget being
    // painted, which may be a submenu. An action of another class gives null and simply has no
    // icon.
    const auto* action = menu ? qobject_cast<const ZavMenuItem*>(menu->actionAt(rect.center())) : nullptr;
    const bool enabled = item->state & State_Enabled;
    const OzColorizeImageList* masks = fMenu->colorizeImageList();
    if (action && action->ImageIndex() >= 0 && masks) {
        // Centres the mask in the 28 pixel margin: a 16 x 16 mask in a 21 pixel item gets x = 6
        // and y = 2. A mask larger than the space starts at the edge instead of outside the item.
        const int x = std::max(0, (kTextIndent - masks->width()) / 2);
        const int y = std::max(0, (rect.height() - masks->height()) / 2);
        // Disabled wins over selected, as it does for the text colour below.
        const TSelectionState state = !enabled ? ssDisabled : selected ? ssSelected : ssNormal;
        masks->draw(*painter, rect.left() + x, rect.top() + y, action->ImageIndex(), state);
    }
    // Drawn after the mask, so on a checked item with an icon the tick lies on top.
    if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked)
        drawTick(*painter, rect, selected ? background : foreground);

    const QColor textColor = !enabled ? fMenu->disabledColor() : selected ? background : foreground;
    const bool rightToLeft = item->direction == Qt::RightToLeft;
    int flags = Qt::TextSingleLine | Qt::TextExpandTabs | Qt::TextShowMnemonic | Qt::AlignTop;
    flags |= rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const QRect textRect = rightToLeft
        ? QRect(QPoint(rect.left(), rect.top() + 3), QPoint(rect.right() - kTextIndent, rect.bottom()))
        : QRect(QPoint(rect.left() + kTextIndent, rect.top() + 3), rect.bottomRight());
    painter->save();
    QFont font = item->font;
    if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setBold(true);
    painter->setFont(font);
    painter->setPen(textColor);
    // The shortcut text, when there is one, follows a tab and goes to the right end.
    const qsizetype tab = item->text.indexOf(QLatin1Char('\t'));
    // Without a tab, indexOf gives -1 and the whole text is the caption. For "Open\tCtrl+O" the
    // tab is at 4: "Open" is drawn here and "Ctrl+O" below.
    painter->drawText(textRect, flags, tab < 0 ? item->text : item->text.left(tab));
    if (tab >= 0)
        painter->drawText(textRect.adjusted(0, 0, -kTextIndent / 2, 0),
            (flags & ~Qt::AlignLeft) | Qt::AlignRight, item->text.mid(tab + 1));
    painter->restore();
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
        drawSubmenuArrow(*painter, rect, textColor, rightToLeft);
}

void ZavMenuStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // PE_PanelMenu fills the area and PE_FrameMenu only draws the outline, without a brush, so
    // that it does not paint over the items.
    if ((element == PE_PanelMenu || element == PE_FrameMenu) && fMenu) {
        if (element == PE_PanelMenu) {
            painter->fillRect(option->rect, fMenu->backgroundColor());
            return;
        }
        painter->save();
        painter->setPen(fMenu->disabledColor());
        painter->setBrush(Qt::NoBrush);
        // A one pixel pen draws the right and bottom edges just beyond the rectangle's size;
        // shrinking it by one keeps them inside the widget.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize ZavMenuStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    // The base style measures the text, and only its width is kept for menu items: 100 x 18
    // becomes 128 x 21, or 128 x 9 for a separator. The height is fixed, so a larger font does not
    // make items taller.
    const QSize measured = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !item)
        return measured;
    const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
    return QSize(measured.width() + kExtraWidth, separator ? kSeparatorHeight : kItemHeight);
}

int ZavMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // The panel width of 1 leaves room for the one pixel frame that drawPrimitive paints.
    switch (metric) {
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
        return 1;
    case PM_MenuVMargin:
        return 2;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

} // namespace tellora
