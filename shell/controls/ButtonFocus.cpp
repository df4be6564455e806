/*
 * Gives picture buttons their keyboard behaviour: which keys press them, how focus is drawn, and
 * which control takes the focus when a transport changes state.
 */
#include "shell/controls/ButtonFocus.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace tellora {

bool pressesButton(const QKeyEvent& key)
{
    const int code = key.key();
    // The Enter key of the number pad carries KeypadModifier, so that one modifier is masked out
    // before the test.
    return (code == Qt::Key_Space || code == Qt::Key_Return || code == Qt::Key_Enter)
        && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void paintFocusRing(QPainter& painter, const QRect& place)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // Black dots over white ones: seen on a light face and on a dark one.
    painter.setPen(QPen(Qt::white, 1));
    // A one-pixel outline covers one pixel more than the rectangle's width and height: 20 x 10
    // becomes 19 x 9 and paints exactly 20 x 10.
    painter.drawRect(place.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(place.adjusted(0, 0, -1, -1));
    painter.restore();
}

QWidget* transportFocusAfter(QWidget* lost, std::initializer_list<std::pair<QWidget*, QWidget*>> twins,
    std::initializer_list<QWidget*> order)
{
    const auto usable
        = [](const QWidget* control) { return control && control->isVisible() && control->isEnabled(); };
    for (const auto& [one, other] : twins) {
        // Pairs work in both directions, and a usable twin wins even while lost could still take
        // the focus.
        QWidget* const twin = lost == one ? other : lost == other ? one : nullptr;
        if (usable(twin))
            return twin;
    }
    if (usable(lost))
        return lost;
    for (QWidget* candidate : order)
        if (usable(candidate))
            return candidate;
    return nullptr;
}

} // namespace tellora
