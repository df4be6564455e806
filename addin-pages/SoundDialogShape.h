#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QRect>
#include <QRegion>
#include <QSize>

namespace tellora {

// The outline of the add-in's recorder window. The head is two overlapping ellipses; the tray
// opens to the right of and below it as a rounded rectangle. Pure functions of sizes and
// rectangles, so that the window and its tests agree on every pixel.
namespace sound_dialog_shape {

// The head alone, and the window's size while the tray is closed.
inline constexpr QSize kHeadSize { 362, 404 };
// The least size the user can drag the window to while the tray is open.
inline constexpr QSize kTrayMinimumSize { 920, 640 };

// The head's two ellipses, whatever the window's size: a window wider than the head with the
// tray closed still shows only the head.
TELLORA_ADDIN_PAGES_EXPORT QRegion closedRegion();
// The head and the tray of a window width x height: the rounded rectangle from 32, 30 to the
// window's size with corners of 120 x 120, less the square 30, 30 - 80, 80 that the head covers.
TELLORA_ADDIN_PAGES_EXPORT QRegion openRegion(int width, int height);
// Where a window of geometry window goes so that it fits workArea: a right edge past the work
// area's moves it left, a bottom edge past it moves it up, but never past the work area's left
// or top edge; a window already inside stays where it is.
TELLORA_ADDIN_PAGES_EXPORT QRect fitToWorkArea(const QRect& window, const QRect& workArea);

} // namespace sound_dialog_shape
} // namespace tellora
