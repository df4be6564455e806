#pragma once

#include <memory>
#include <optional>

#include "platform/media/acm/AcmStream.h"
#include "platform/wmf/FfmpegHolders.h"

namespace media::acm {

// 16-bit PCM to Microsoft ADPCM (format tag 2) over FFmpeg's adpcm_ms encoder, in the block
// sizes the Windows codec uses: 256 bytes a channel up to 11025 Hz, 512 up to 22050 Hz, 1024
// above (512 bytes hold 1012 samples of mono). Every block is whole: the last one is filled
// up with silence, as the file format has no shorter block.
class AdpcmBlockEncoder : public AcmStream {
public:
    ~AdpcmBlockEncoder() override;

    // The ADPCM format that PCM of this rate and channel count becomes: the block size above,
    // the samples a block and the coefficient table in the extra bytes, and the byte rate the
    // blocks really take. nullopt when the codec does not take that input.
    static std::optional<WaveFormat> formatFor(std::uint32_t samplesPerSec, std::uint16_t channels);
    static std::uint16_t blockAlignFor(std::uint32_t samplesPerSec, std::uint16_t channels);

    // An encoder for that PCM (16-bit, 1 or 2 channels); none when the codec refuses it.
    static std::unique_ptr<AdpcmBlockEncoder> open(const WaveFormat& pcm);

    HRESULT convert(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) override;
    HRESULT finish(std::vector<std::uint8_t>& out) override;
    void reset() override { fPending.clear(); }

private:
    AdpcmBlockEncoder() = default;
    HRESULT encodeBlock(const std::uint8_t* samples, std::vector<std::uint8_t>& out);

    platform::wmf::ff::Codec fContext;
    platform::wmf::ff::Frame fFrame;
    platform::wmf::ff::Packet fPacket;
    std::size_t fFrameBytes = 0; // the PCM bytes of one block
    std::vector<std::uint8_t> fPending;
};

} // namespace media::acm
