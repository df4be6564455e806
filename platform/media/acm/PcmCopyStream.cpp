/*
 * Passes PCM on in whole sample frames, holding back the bytes of a split frame until the next
 * call completes it.
 */
#include "platform/media/acm/PcmCopyStream.h"

namespace media::acm {

PcmCopyStream::PcmCopyStream(const WaveFormat& pcm)
{
    fOutput = pcm;
}

HRESULT PcmCopyStream::convert(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out)
{
    fPending.insert(fPending.end(), in.begin(), in.end());
    // With a blockAlign of 4, 10 waiting bytes give 8 now and keep 2.
    const std::size_t whole = fPending.size() - fPending.size() % fOutput.blockAlign;
    out.insert(out.end(), fPending.begin(), fPending.begin() + static_cast<std::ptrdiff_t>(whole));
    fPending.erase(fPending.begin(), fPending.begin() + static_cast<std::ptrdiff_t>(whole));
    return S_OK;
}

HRESULT PcmCopyStream::finish(std::vector<std::uint8_t>&)
{
    // A broken last frame is no sample.
    fPending.clear();
    return S_OK;
}

} // namespace media::acm
