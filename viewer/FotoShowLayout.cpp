#include "viewer/FotoShowLayout.h"

namespace tellora {

BottomBarLayout bottomBarLayoutFor(int clientWidth, int buttonPanelWidth)
{
    BottomBarLayout l;
    l.helpLeft = (clientWidth + 424) / 2 - 20;
    l.ledLeft = clientWidth / 2 - 50;
    l.recStateLeft = l.ledLeft + 50;
    l.stripLeft = 200;
    const int spare = clientWidth - 630 - buttonPanelWidth;
    if (spare < 20) {
        l.stripWidth = 330;
        l.buttonsLeft = l.stripLeft + l.stripWidth;
    } else if (spare < 200) {
        l.stripWidth = spare + 310;
        l.buttonsLeft = l.stripLeft + l.stripWidth + 20;
    } else {
        l.stripWidth = 550;
        l.buttonsLeft = (clientWidth - 850 - buttonPanelWidth) / 3 + l.stripLeft + l.stripWidth;
    }
    return l;
}

bool isInCloseCorner(const QRect& lastImageRect, const QPoint& point)
{
    const int right = lastImageRect.x() + lastImageRect.width();
    const int top = lastImageRect.y();
    return point.x() > right - 50 && point.x() <= right && point.y() > top && point.y() <= top + 50;
}

} // namespace tellora
