#pragma once

#include <memory>

#include "platform/media/acm/AcmStream.h"
#include "platform/wmf/FfmpegHolders.h"

namespace media::acm {

// Microsoft ADPCM (format tag 2) to 16-bit PCM of the same rate and channels, over FFmpeg's
// adpcm_ms decoder, one block of the format's size at a time.
class AdpcmBlockDecoder : public AcmStream {
public:
    ~AdpcmBlockDecoder() override;

    // Whether the format is ADPCM this decoder takes (1 or 2 channels, a block with room for
    // its header), without opening anything.
    static bool accepts(const WaveFormat& adpcm);
    // A decoder for that format; none when it is not one or FFmpeg refuses it.
    static std::unique_ptr<AdpcmBlockDecoder> open(const WaveFormat& adpcm);

    // A block the codec cannot decode fails the conversion (VFW_E_INVALID_FILE_FORMAT's code).
    HRESULT convert(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) override;
    // A last block cut short (a truncated file) gives what its samples hold.
    HRESULT finish(std::vector<std::uint8_t>& out) override;
    void reset() override { fPending.clear(); }

private:
    AdpcmBlockDecoder() = default;
    HRESULT decodeBlock(const std::uint8_t* block, std::size_t size, std::vector<std::uint8_t>& out);

    platform::wmf::ff::Codec fContext;
    platform::wmf::ff::Frame fFrame;
    platform::wmf::ff::Packet fPacket;
    std::size_t fBlock = 0;
    std::vector<std::uint8_t> fPending;
};

} // namespace media::acm
