#pragma once

#include "platform/media/acm/AcmStream.h"

namespace media::acm {

// PCM that is already in the wanted format goes through unchanged, in whole sample frames.
class PcmCopyStream : public AcmStream {
public:
    explicit PcmCopyStream(const WaveFormat& pcm);

    HRESULT convert(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) override;
    HRESULT finish(std::vector<std::uint8_t>& out) override;
    void reset() override { fPending.clear(); }

private:
    std::vector<std::uint8_t> fPending;
};

} // namespace media::acm
