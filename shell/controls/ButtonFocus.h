#pragma once

#include "shell/controls/ControlsExport.h"

#include <QRect>

class QKeyEvent;
class QPainter;

namespace tellora {

// The keyboard's share of the picture buttons that Tab reaches (focus policy Qt::TabFocus).

// Whether a key pressed on a focused button presses it: Space, Return or Enter, without modifiers.
TELLORA_CONTROLS_EXPORT bool pressesButton(const QKeyEvent& key);
// The dotted ring that shows which button has the keyboard focus, just inside place.
TELLORA_CONTROLS_EXPORT void paintFocusRing(QPainter& painter, const QRect& place);

} // namespace tellora
