#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QColor>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <vector>

class QPainter;

namespace tellora {

// The outline of the add-in's recorder window. The head is two overlapping ellipses; the tray
// opens to the right of and below it as a rounded rectangle. Pure functions of sizes and
// rectangles, so that the window and its tests agree on every pixel.
namespace sound_dialog_shape {

// The head alone, and the window's size while the tray is closed.
inline constexpr QSize kHeadSize { 362, 404 };
// The least size the user can drag the window to while the tray is open, where the work area has
// room for it.
inline constexpr QSize kTrayMinimumSize { 920, 640 };

// The head's two ellipses, whatever the window's size: a window wider than the head with the
// tray closed still shows only the head.
TELLORA_ADDIN_PAGES_EXPORT QRegion closedRegion();
// The head and the tray of a window width x height: the rounded rectangle from 32, 30 to the
// window's size with corners of 120 x 120, less the square 30, 30 - 80, 80 that the head covers.
TELLORA_ADDIN_PAGES_EXPORT QRegion openRegion(int width, int height);
// Where a window of geometry window goes so that it fits workArea: a window wider or taller than
// the work area is cut to it (a netbook's screen), a right edge past the work area's moves it
// left, a bottom edge past it moves it up, but never past the work area's left or top edge; a
// window already inside stays where it is.
TELLORA_ADDIN_PAGES_EXPORT QRect fitToWorkArea(const QRect& window, const QRect& workArea);

// One picture of the tray's frame and where it stands in a window of a size: the corners keep
// their size and follow their edges, the borders between them stretch.
struct TrayPiece {
    const char* name; // the picture's resource name
    QRect place;
};
// The frame's pieces for a window of size window; for the head's size they tile the frame as it
// was drawn whole.
TELLORA_ADDIN_PAGES_EXPORT std::vector<TrayPiece> trayPieces(QSize window);
// The tray's inside, where its page goes, for a window of size window.
TELLORA_ADDIN_PAGES_EXPORT QRect trayInside(QSize window);
// The tray's title-bar buttons: close and maximise (restore in the maximise button's place).
TELLORA_ADDIN_PAGES_EXPORT QRect trayClosePlace(QSize window);
TELLORA_ADDIN_PAGES_EXPORT QRect trayMaximizePlace(QSize window);
// The head drawn in a face colour: the two shaded ellipses, the display and the volume track.
TELLORA_ADDIN_PAGES_EXPORT void paintHead(QPainter& painter, const QColor& face);
// The tab under the head that opens and closes the tray.
inline constexpr QRect kTrayButtonPlace { 92, 354, 181, 50 };
// The parts of the head a skin carries as pictures of their own: the head above the tab, and the
// upper, middle and lower piece of the long head.
inline constexpr QRect kShortPlace { 0, 0, 362, 354 };
inline constexpr QRect kLongUpperPlace { 0, 166, 362, 190 };
inline constexpr QRect kLongMediumPlace { 0, 356, 362, 1 };
inline constexpr QRect kLongLowerPlace { 0, 174, 362, 230 };

// Where a window that opened at window goes so that it leaves the head (in the same coordinates)
// free: beside it on the right, or else on the left, within workArea; with room on neither side
// it is narrowed to the wider side's room. A window that leaves the head free stays where it is.
TELLORA_ADDIN_PAGES_EXPORT QRect besideHead(const QRect& window, const QRect& head, const QRect& workArea);

} // namespace sound_dialog_shape
} // namespace tellora
