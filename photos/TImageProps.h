#pragma once

#include "photos/PhotosExport.h"

namespace tellora {

// How the photos that a wizard sends or uploads are prepared: shrunk into width x height with
// JPEG quality when resize, with thumbnails of thumbwidth x thumbheight. Copied by value.
struct TELLORA_PHOTOS_EXPORT TImageProps {
    bool resize = true;
    bool original = true;
    bool thumb = true;
    int width = 800;
    int height = 800;
    int quality = 85;
    int thumbwidth = 160;
    int thumbheight = 160;
};

} // namespace tellora
