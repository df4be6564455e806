#pragma once

#include "shell/ShellExport.h"

#include <QIcon>
#include <QImage>

namespace tellora {

// The top menu's pictures, drawn by the program: 64 x 32 each, the normal 32 x 32 glyph on the
// left and the disabled one on the right, on a transparent ground so that the tile's blue shows
// through. Indices: 0 photos, 1 greeting card, 2 screenshot, 3 delete page, 4 delete sound,
// 5 remove image, 6 rotate left, 7 rotate right, 8 to e-book, 9 options, 10 e-mail, 11 cloud,
// 13 previous, 14 next, 15 photo viewer, 16 diary, 17 first, 18 last, 19 edit, 20 save, 21 new,
// 22 hide, 23 remove image (photo show), 24 play all, 25 save as; 12 stays empty.
TELLORA_SHELL_EXPORT QImage topMenuPicture(int index);

// An icon whose normal and disabled modes are the two halves of a 64 x 32 picture.
TELLORA_SHELL_EXPORT QIcon twoGlyphIcon(const QImage& picture);

} // namespace tellora
