#pragma once

#include <cstdint>

namespace media {

// Media time in 100-nanosecond units, as every timestamp, position and duration of the graph.
using REFERENCE_TIME = std::int64_t;

inline constexpr REFERENCE_TIME UNITS = 10'000'000; // one second
inline constexpr REFERENCE_TIME MILLISECONDS = 10'000; // one millisecond

// The duration of `bytes` of a stream that carries `avgBytesPerSec`, rounded down;
// 0 when the rate is unknown.
constexpr REFERENCE_TIME bytesToTime(std::int64_t bytes, std::uint32_t avgBytesPerSec)
{
    return avgBytesPerSec == 0 ? 0 : bytes * UNITS / avgBytesPerSec;
}

} // namespace media
