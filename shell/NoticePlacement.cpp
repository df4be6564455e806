/*
 * Finds a notice's place by trying twelve fixed positions in order of preference. Each is first
 * pushed onto the screen, then discarded if it touches a rectangle to keep clear, and the rest
 * compete on how little of the window they cover.
 */
#include "shell/NoticePlacement.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tellora {

namespace {

// The box at top left, moved back onto the screen along the axis it was lined up on.
QRect onScreen(const QRect& screen, QPoint topLeft, const QSize& box)
{
    // The inner max keeps the clamp's range valid when the box is wider than the screen; the box
    // then starts at the left edge.
    topLeft.setX(
        std::clamp(topLeft.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - box.width())));
    topLeft.setY(
        std::clamp(topLeft.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - box.height())));
    return QRect(topLeft, box);
}

} // namespace

QRect noticePlacement(
    const QRect& screen, const QRect& window, const QSize& box, const QList<QRect>& keepClear)
{
    // QRect's right is the last pixel inside, hence the + 1: a screen 1920 wide from 0 and a box
    // of 300 give 1620.
    const int right = screen.right() + 1 - box.width();
    const int bottom = screen.bottom() + 1 - box.height();
    const int middleX = screen.left() + (screen.width() - box.width()) / 2;
    const int middleY = screen.top() + (screen.height() - box.height()) / 2;
    const std::array<QPoint, 12> candidates {
        // Beside the window,
        QPoint(window.right() + 1, window.top()),
        QPoint(window.left() - box.width(), window.top()),
        QPoint(window.left(), window.bottom() + 1),
        QPoint(window.left(), window.top() - box.height()),
        // else in a corner of the screen or the middle of one of its edges.
        QPoint(right, bottom),
        QPoint(right, screen.top()),
        QPoint(screen.left(), bottom),
        QPoint(screen.left(), screen.top()),
        QPoint(middleX, bottom),
        QPoint(middleX, screen.top()),
        QPoint(right, middleY),
        QPoint(screen.left(), middleY),
    };
    const auto overlap = [](const QRect& a, const QRect& b) {
        const QRect both = a.intersected(b);
        return both.isEmpty() ? 0LL : static_cast<long long>(both.width()) * both.height();
    };
    std::optional<QRect> best;
    for (const QPoint& at : candidates) {
        // Tested after the shift, because a place beside the window may be pushed back over it and
        // its buttons.
        const QRect placed = onScreen(screen, at, box);
        if (std::any_of(keepClear.begin(), keepClear.end(),
                [&](const QRect& button) { return button.intersects(placed); }))
            continue;
        // Strictly less, so that the earlier candidate wins a tie.
        if (!best || overlap(placed, window) < overlap(*best, window))
            best = placed;
    }
    return best ? *best : onScreen(screen, QPoint(right, bottom), box);
}

} // namespace tellora
