#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/media/MediaResult.h"
#include "platform/media/WaveFormat.h"

namespace media::acm {

// One open conversion between two audio formats, fed with bytes of the input format in pieces
// of any size. Whatever does not yet make a whole unit of the codec waits for the next call.
class AcmStream {
public:
    virtual ~AcmStream() = default;

    const WaveFormat& outputFormat() const { return fOutput; }

    // Appends what the input converts to so far to `out`.
    virtual HRESULT convert(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) = 0;
    // The end of the input: appends what the waiting rest converts to.
    virtual HRESULT finish(std::vector<std::uint8_t>& out) = 0;
    // Drops what waits, for a new start of the stream (after a seek).
    virtual void reset() = 0;

protected:
    WaveFormat fOutput;
};

} // namespace media::acm
