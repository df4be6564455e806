#pragma once

#include "viewer/ViewerExport.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

namespace tellora {

// Where the bottom bar's parts and the recording display stand for a client width.
struct TELLORA_VIEWER_EXPORT BottomBarLayout {
    int helpLeft = 0; // lblHelp
    int ledLeft = 0; // both recording lamps
    int recStateLeft = 0; // lblRecState and the level meter
    int stripLeft = 0; // the sound strip
    int stripWidth = 0;
    int buttonsLeft = 0; // panButtons
    int stateLeft = 0; // lblState above lblImageCount, 92 wide, left of the Next and Last buttons
};

// The help text centred a little right of the middle, the lamps 50 px left of the middle and
// the state text right of them. The sound strip starts at 200 and grows with the width the bar
// has to spare (330 to 550 px); the button panel follows it, further right on wide windows.
// The panel's buttons that show (shownButtonsWidth from its left) never reach the state text
// and photo count at the right: where the bar is too narrow for that, the strip gives way.
TELLORA_VIEWER_EXPORT BottomBarLayout bottomBarLayoutFor(
    int clientWidth, int buttonPanelWidth, int shownButtonsWidth);

// Where the teaser's help text stands in a photo view of that size: 100 below the view's top,
// from helpLeft (bottomBarLayoutFor), 365 wide where the view has that room; else as wide as the
// room right of helpLeft, 8 pixels inside the view's right edge. Where its lines at that width
// would run past the view's bottom, it reaches further left, as far as its full width, until they
// fit. Its height is what its lines need at its width (heightForWidth), at least 217. It never
// covers keepClearOf (the teaser's speaker; empty: nothing): where it would meet it from helpLeft,
// it starts 8 pixels right of it, and it reaches left only as far as it stays clear of it.
TELLORA_VIEWER_EXPORT QRect helpTextRect(const QSize& view, int helpLeft, const QRect& keepClearOf,
    const std::function<int(int width)>& heightForWidth);

// Where the teaser picture's speaker lies when the picture is drawn at drawn; empty for an empty
// drawn.
TELLORA_VIEWER_EXPORT QRect teaserSpeakerRect(const QRect& drawn);

// The close mark's square at the top-right corner of the drawn photo: x above right - 50 up to
// right, y above top up to top + 50, where right is left + width (the first column outside).
TELLORA_VIEWER_EXPORT bool isInCloseCorner(const QRect& lastImageRect, const QPoint& point);

} // namespace tellora
