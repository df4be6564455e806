#pragma once

#include "shell/controls/ControlsExport.h"

#include <QMargins>
#include <QRect>

class QWidget;

namespace tellora {

// Where a window goes so that all of it can be reached: its frame (the title bar with the close
// box and the borders the window manager puts around the client area) inside the work area, the
// part of the monitor that panels and docks leave free.

// The client area for a window that wants the client area wanted, with frame around it, so that
// the frame lies inside workArea: moved in where it sticks out, and cut to the work area where it
// is wider or taller (its left and top edges then stand at the work area's). A window already
// inside stays as it is.
TELLORA_CONTROLS_EXPORT QRect frameInside(const QRect& wanted, const QMargins& frame, const QRect& workArea);

// The frame the window manager puts (or will put) around window: the window's own once it has
// been framed; before, that of another framed top-level window of the program; none where no
// window has a frame (frameless windows, no window manager).
TELLORA_CONTROLS_EXPORT QMargins expectedFrame(const QWidget* window);

// Keeps the frame of the top-level window inside the work area of its monitor each time it is
// shown: at the show by the frame expected, and again once the window manager has framed it when
// its frame came out otherwise. A window the program did not place (the window manager places
// it) only gets a size that fits. In between, the user may move it where they like. Call once,
// for instance in the constructor; what it sets up goes with the window.
TELLORA_CONTROLS_EXPORT void keepFrameInWorkArea(QWidget* window);

// Fits window (shown or not) at once, by the frame expected: see frameInside.
TELLORA_CONTROLS_EXPORT void fitFrameInWorkArea(QWidget* window);

} // namespace tellora
