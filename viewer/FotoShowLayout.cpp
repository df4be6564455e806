/*
 * Pure geometry for the bottom bar and the teaser, with no widget touched. The helpLeft of
 * bottomBarLayoutFor is the start that helpTextRect takes.
 */
#include "viewer/FotoShowLayout.h"

#include "viewer/TeaserPicture.h"

#include <algorithm>

namespace tellora {

BottomBarLayout bottomBarLayoutFor(int clientWidth, int buttonPanelWidth, int shownButtonsWidth)
{
    BottomBarLayout l;
    l.helpLeft = (clientWidth + 424) / 2 - 20;
    l.ledLeft = clientWidth / 2 - 50;
    l.recStateLeft = l.ledLeft + 50;
    l.stripLeft = 200;
    // A client width of 1000 and a panel of 250 leave 120: the strip is 430 wide and the buttons
    // start at 650.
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
    // The strip loses what the buttons move left. At width 800 with panel and shown buttons of
    // 250, they go from 530 to 364 and the strip shrinks from 330 to 164.
    if (l.buttonsLeft > lastButtonsLeft) {
        l.stripWidth = std::max(0, l.stripWidth - (l.buttonsLeft - lastButtonsLeft));
        l.buttonsLeft = lastButtonsLeft;
    }
    return l;
}

QRect helpTextRect(const QSize& view, int helpLeft, const QRect& keepClearOf,
    const std::function<int(int width)>& heightForWidth)
{
    constexpr int kTop = 100;
    constexpr int kWidth = 365;
    constexpr int kHeight = 217;
    constexpr int kMargin = 8;
    const int right = view.width() - kMargin;
    const int widest = std::max(0, std::min(kWidth, right - kMargin));
    // The text of a width, standing against the right edge or at left when there is room.
    const auto placed = [&](int left, int width) {
        // A width too large for the room right of left pulls the rectangle leftwards, its right
        // edge staying put.
        return QRect(std::min(left, right - width), kTop, width, std::max(kHeight, heightForWidth(width)));
    };
    const auto clear = [&](const QRect& r) { return keepClearOf.isEmpty() || !r.intersects(keepClearOf); };
    int left = helpLeft;
    if (!clear(placed(left, std::clamp(right - left, 0, widest))))
        left = std::max(left, keepClearOf.x() + keepClearOf.width() + kMargin);
    int width = std::clamp(right - left, 0, widest);
    const int room = view.height() - kMargin - kTop;
    // Widens by 10 pixels at a time and stops before the step that would touch keepClearOf, even
    // if the text is still too tall.
    while (width < widest && heightForWidth(width) > room) {
        const int wider = std::min(widest, width + 10);
        if (!clear(placed(left, wider)))
            break;
        width = wider;
    }
    return placed(left, width);
}

QRect teaserSpeakerRect(const QRect& drawn)
{
    if (drawn.isEmpty())
        return {};
    const QRectF speaker = teaser::speakerInPicture();
    // Each axis has its own scale, and toAlignedRect rounds outwards, so the speaker is wholly
    // covered.
    const qreal sx = qreal(drawn.width()) / teaser::kSide;
    const qreal sy = qreal(drawn.height()) / teaser::kSide;
    return QRectF(drawn.x() + speaker.x() * sx, drawn.y() + speaker.y() * sy, speaker.width() * sx,
        speaker.height() * sy)
        .toAlignedRect();
}

bool isInCloseCorner(const QRect& lastImageRect, const QPoint& point)
{
    // QRect::right() would be one less than this sum.
    const int right = lastImageRect.x() + lastImageRect.width();
    const int top = lastImageRect.y();
    return point.x() > right - 50 && point.x() <= right && point.y() > top && point.y() <= top + 50;
}

} // namespace tellora
