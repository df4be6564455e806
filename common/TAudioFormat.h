#pragma once

#include <cstdint>

namespace tellora {

// The formats a sound is stored in. The numbers are stored in the settings (PreferredEncoding)
// and must not change.
enum TAudioFormat : std::uint8_t {
    tafWma = 0,
    tafMp3 = 1,
    tafWav = 2, // PCM WAV
    tafAdpcm = 3, // a .wav file holding MS ADPCM
};

} // namespace tellora
