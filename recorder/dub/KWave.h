#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/media/WaveFormat.h"

namespace zavrec {

// Sample-and-hold conversion of integer PCM between rates, between mono and stereo and between
// 8-bit and 16-bit samples, one buffer at a time. No filtering: a dub track only has to sound
// like itself under a voice, and the conversion must cost next to nothing per frame.
//
// The fractional position carries from one buffer to the next, so a stream cut into buffers
// converts the same as in one piece. It belongs to this converter alone and goes back to 0 with
// reset(), which its owner calls when a new stream begins.
class KWave {
public:
    KWave() = default;

    KWave(const KWave&) = delete;
    KWave& operator=(const KWave&) = delete;

    // 1 or 2 channels, 8 or 16 bits, a rate above 0, and block alignment and byte rate that
    // agree with them. The format tag is not looked at: decoders label plain PCM variously.
    static bool isSupportedPcm(const media::WaveFormat& format);

    // Keeps the format and a view of the caller's bytes until the next call; false and no
    // change for a format that is not supported.
    bool setInput(const media::WaveFormat& format, std::span<const std::uint8_t> data);

    // Converts the input held into `output`'s format. The bytes stay valid until the next
    // call: the input itself when both formats are the same, else this converter's buffer.
    // False, with an empty result, for an unsupported output format or when no input is held.
    bool convertTo(const media::WaveFormat& output, std::span<const std::uint8_t>& result);

    // Forgets the input held, so no later conversion reads it.
    void clearInput()
    {
        fInput = {};
        fHasInput = false;
    }

    // The position of a new stream.
    void reset() { fPosition = 0.0; }

private:
    media::WaveFormat fInputFormat;
    std::span<const std::uint8_t> fInput;
    bool fHasInput = false;
    std::vector<std::uint8_t> fOutput;
    double fPosition = 0.0;
};

} // namespace zavrec
