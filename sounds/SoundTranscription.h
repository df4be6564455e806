#pragma once

#include "common/TranscriptionProgressEvent.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"

#include <QString>

namespace tellora {

// Speech-to-text of a sound, what a playlist runs for its transcribe action: chooses the file to
// hear (the unprocessed ".trans.wav" companion of the sound's working WAV copy, else that copy,
// else the stored file; WMA and MP3 converted to a temporary WAV first) and hands it with the
// listener to the speech-to-text manager, whose listener calls follow on the main thread.
// Refusals (no model, no sound or file, a format it cannot hear) are reported through
// ErrorHandler before the listener is called, and nothing more happens.
TELLORA_SOUNDS_EXPORT void transcribe(const ISoundTrackPtr& sound, TranscriptionProgressEvent listener);

} // namespace tellora
