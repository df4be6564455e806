#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/media/MediaResult.h"
#include "platform/media/WaveFormat.h"

namespace media {

// The format and sample bytes of a PCM WAV file, read whole. Only what a capture device needs:
// the "fmt " and "data" chunks as platform/riff/WavChunks finds them; other chunks are skipped.
class WavFileData {
public:
    // S_OK; FILE_DEVICE_E_NOT_FOUND for a missing file and the system's code
    // (platform::com::resultFromErrno) for one that cannot be read; VFW_E_INVALID_FILE_FORMAT
    // when it is not RIFF/WAVE or lacks its fmt or data chunk; VFW_E_UNSUPPORTED_AUDIO for
    // anything but consistent integer PCM. A data chunk cut short by the end of the file is
    // taken as far as it goes, in whole frames.
    HRESULT load(const std::filesystem::path& file);

    const WaveFormat& format() const { return fFormat; }
    const std::vector<std::uint8_t>& samples() const { return fSamples; }
    std::uint64_t frameCount() const { return fFormat.blockAlign ? fSamples.size() / fFormat.blockAlign : 0; }

private:
    WaveFormat fFormat;
    std::vector<std::uint8_t> fSamples;
};

} // namespace media
