/*
 * Supplies the filter and the byte patterns that the media tests share, so that a test can tell
 * buffers apart and make a transform fail at a chosen sample.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/media/TransInPlaceFilter.h"

namespace media_test {

using namespace media;

// Takes PCM only and inverts every byte it is given; fails with `failWith` from the sample
// numbered `failAt` on.
class InvertFilter : public TransInPlaceFilter {
public:
    // Atomic because a test may set or read these while another thread is streaming.
    std::atomic<std::size_t> failAt { SIZE_MAX };
    std::atomic<HRESULT> failWith { E_FAIL };
    std::atomic<std::size_t> seen { 0 };

protected:
    HRESULT checkInputType(const MediaType& type) override
    {
        return type.isPcm() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT transform(MediaSample& sample) override
    {
        // The count before the increment is compared, so `failAt` 2 lets samples 0 and 1 through.
        if (seen++ >= failAt)
            return failWith.load();
        for (std::uint8_t& b : sample.data())
            b = static_cast<std::uint8_t>(~b);
        return S_OK;
    }
};

// Buffer i holds `size` bytes of value i + 1; the cast wraps, so the values repeat after 256
// buffers.
inline std::vector<std::vector<std::uint8_t>> numberedBuffers(std::size_t count, std::size_t size)
{
    std::vector<std::vector<std::uint8_t>> buffers;
    for (std::size_t i = 0; i < count; ++i)
        buffers.emplace_back(size, static_cast<std::uint8_t>(i + 1));
    return buffers;
}

inline std::vector<std::uint8_t> concat(const std::vector<std::vector<std::uint8_t>>& buffers)
{
    std::vector<std::uint8_t> all;
    for (const auto& b : buffers)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

} // namespace media_test
