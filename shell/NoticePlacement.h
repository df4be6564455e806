#pragma once

#include "shell/ShellExport.h"

#include <QList>
#include <QRect>
#include <QSize>

namespace tellora {

// Where a notice goes: a box that tells the user something while they go on working in the window
// (a take that runs unprotected), so it must leave the window's buttons free; the user's next click
// (Stop) must land on the window, not on the box. Pure arithmetic over screen rectangles.
//
// screen: the work area of the window's screen; window: the window's frame; box: the box's frame
// size; keepClear: the window's buttons, in screen coordinates. The box is kept on the screen and
// covers none of keepClear; of the places it may go (beside the window: to its right, its left,
// below it, above it, lined up with its top or left edge; else a corner of the screen or the
// middle of one of its edges) it takes the one that covers least of the window, the first of them
// where several cover as little. Where every place covers a button, the screen's bottom right
// corner.
TELLORA_SHELL_EXPORT QRect noticePlacement(
    const QRect& screen, const QRect& window, const QSize& box, const QList<QRect>& keepClear);

} // namespace tellora
