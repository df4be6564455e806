#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// The companion file that keeps the unprocessed copy of a WAV recording: rec.wav (extension in
// any case) gives rec.trans.wav in the same folder. Null for any other file and for null.
TELLORA_SOUNDS_EXPORT IFileInfoPtr getTranscriptionWavFile(const IFileInfoPtr& soundFile);

} // namespace tellora
