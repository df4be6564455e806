#pragma once

#include <filesystem>

namespace bench {

// Writes a 22050 Hz mono 16-bit WAV of that length that sounds close enough to speech for an
// encoder's or an editor's timing: voiced "syllables" (a gliding pitch with harmonics under a
// slow envelope) and short pauses. The samples are written as they are made, so an hour takes
// no more memory than a second.
void writeSpeechLikeWav(double seconds, const std::filesystem::path& file);

} // namespace bench
