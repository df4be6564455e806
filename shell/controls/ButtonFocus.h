#pragma once

#include "shell/controls/ControlsExport.h"

#include <QRect>
#include <initializer_list>
#include <utility>

class QKeyEvent;
class QPainter;
class QWidget;

namespace tellora {

// The keyboard's share of the picture buttons that Tab reaches (focus policy Qt::TabFocus).

// Whether a key pressed on a focused button presses it: Space, Return or Enter, without modifiers.
TELLORA_CONTROLS_EXPORT bool pressesButton(const QKeyEvent& key);
// The dotted ring that shows which button has the keyboard focus, just inside place.
TELLORA_CONTROLS_EXPORT void paintFocusRing(QPainter& painter, const QRect& place);

// Where the keyboard goes back to on a transport whose buttons change with the state (Record and
// its Pause, Play and its Pause stand in one place), once `lost`, the transport button that had
// it, may be hidden or disabled: the twin that took its place, `lost` itself, or the first of
// `order` a user can press (shown and enabled); null when none can.
TELLORA_CONTROLS_EXPORT QWidget* transportFocusAfter(QWidget* lost,
    std::initializer_list<std::pair<QWidget*, QWidget*>> twins, std::initializer_list<QWidget*> order);

} // namespace tellora
