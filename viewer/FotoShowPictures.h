#pragma once

#include "viewer/ViewerExport.h"

#include <QImage>

namespace tellora {

// The photo viewer's own button pictures, drawn by the program. Each holds the normal and the
// disabled glyph side by side (2 x size wide), as the speed buttons take them.
enum class FotoShowGlyph {
    First,
    Previous,
    Next,
    Last,
    ShowMenu,
    RotateLeft,
    RotateRight,
    DeleteImage,
    DeleteSound
};

TELLORA_VIEWER_EXPORT QImage fotoShowPicture(FotoShowGlyph glyph, int size);

// The popup menu's 16 x 16 black-on-white masks, in the order of the mask list: auto-play,
// stop, previous, next, record, play.
enum class FotoShowMask { AutoPlay, Stop, Previous, Next, Record, Play };
TELLORA_VIEWER_EXPORT QImage fotoShowMask(FotoShowMask mask);

} // namespace tellora
