#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::swf {

// Plays the movie's sounds over each other: each started sound is a voice that runs through
// its samples (interleaved 16-bit stereo) once; mix adds the voices with saturation. Voices
// are known by a key (the sound's definition), so a sound can be kept from starting twice
// and stopped on its own.
class SwfSoundMixer {
public:
    using Pcm = std::shared_ptr<const std::vector<std::int16_t>>;

    void start(const void* key, Pcm pcm, bool noMultiple = false);
    void stop(const void* key);
    void stopAll();
    bool playing() const { return !fVoices.empty(); }

    // The next `frames` sample frames of all voices together (silence when none plays).
    void mix(std::int16_t* out, std::size_t frames);

private:
    struct Voice {
        const void* key;
        Pcm pcm;
        std::size_t position = 0; // in samples (not frames)
    };
    std::vector<Voice> fVoices;
};

} // namespace platform::swf
