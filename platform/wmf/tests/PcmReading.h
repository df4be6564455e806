#pragma once

#include "platform/wmf/PcmReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pcm_reading {

// Every sample the reader gives, asked for chunk samples at a time.
inline std::vector<std::int16_t> readAll(platform::wmf::PcmReader& reader, std::size_t chunk = 4096)
{
    std::vector<std::int16_t> out;
    std::vector<std::int16_t> buffer(chunk);
    while (std::size_t n = reader.readSamples(buffer.data(), chunk))
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

} // namespace pcm_reading
