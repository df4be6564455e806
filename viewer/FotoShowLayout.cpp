#include "viewer/FotoShowLayout.h"

#include <algorithm>

namespace tellora {

BottomBarLayout bottomBarLayoutFor(int clientWidth, int buttonPanelWidth, int shownButtonsWidth)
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
    // Next and Last take the last 86 pixels; the state text stands 96 pixels left of them.
    l.stateLeft = clientWidth - 86 - 96;
    constexpr int kGap = 4;
    const int lastButtonsLeft = l.stateLeft - kGap - shownButtonsWidth;
    if (l.buttonsLeft > lastButtonsLeft) {
        l.stripWidth = std::max(0, l.stripWidth - (l.buttonsLeft - lastButtonsLeft));
        l.buttonsLeft = lastButtonsLeft;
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
