#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A recording of spoken phrases for speech-to-text tests, and where each phrase lies in it.
struct SpokenRecording {
    struct Phrase {
        std::string text;
        double start = 0; // seconds
        double end = 0;
    };
    std::filesystem::path file;
    std::vector<Phrase> phrases;
    double duration = 0; // seconds
};

// Speaks each phrase with espeak-ng, trims the voice's own silence before and after it with
// sox, follows it with silenceSeconds of silence and joins the phrases into one 16-bit mono
// WAV at sampleRate (22050 Hz is what the recorder writes). Throws std::runtime_error with the
// tool's complaint when one fails.
SpokenRecording makeSpokenRecording(const std::filesystem::path& file,
    const std::vector<std::string>& phrases, double silenceSeconds = 1.5, unsigned sampleRate = 22050);

// A JSGF grammar of spoken commands that espeak-ng's voice is heard well through:
// (go | turn | stop) [forward | back | left | right] [one | two | three] [meters | seconds].
extern const char* const kCommandGrammar;
// Writes a grammar file (the command grammar unless told) and answers its path.
std::filesystem::path writeGrammar(
    const std::filesystem::path& file, const std::string& text = kCommandGrammar);

// Re-encodes a WAV as MS ADPCM (512-byte blocks, as the program stores .wav sounds) with ffmpeg.
void convertToAdpcmWav(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace testing_support
