#pragma once

#include "sounds/SoundsExport.h"

#include <QString>

namespace tellora {

// Writes the sound of a WMA take its writer never finished (killed, or stopped by a full disk:
// its header holds no sizes and it ends at its last whole packet) into a finished WMA file that
// every player reads, at the recording profile's quality. Also takes a finished WMA, MP3 or WAV
// file. The target is written under a working name beside it and renamed into place only whole;
// a file that was there is replaced only with replace (and then only when the new one is
// complete). False with the reason when the source holds no sound or the target cannot be
// written.
TELLORA_SOUNDS_EXPORT bool mendWmaTake(
    const QString& source, const QString& target, bool replace, QString* error);

} // namespace tellora
