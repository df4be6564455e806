#pragma once

#include "sounds/SoundsExport.h"

#include <QString>

namespace tellora {

// Whether two sound files (WAV, WMA or MP3) hold the same sound: their decoders give the same
// samples, in the same format, from the first to the last. Files that differ only in their tags (a
// take whose title was written into it once it had its name) hold the same sound; a take cut
// short, another take, or a file that cannot be decoded do not. Reads both files whole.
TELLORA_SOUNDS_EXPORT bool holdTheSameSound(const QString& first, const QString& second);

} // namespace tellora
