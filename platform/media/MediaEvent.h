#pragma once

#include <cstdint>

namespace media {

// Event codes a graph reports, with the numbers applications of the graph know them by.
inline constexpr long EC_COMPLETE = 0x01; // param1: result; every renderer ended
inline constexpr long EC_USERABORT = 0x02;
inline constexpr long EC_ERRORABORT = 0x03; // param1: the failure; streaming stopped
inline constexpr long EC_STREAM_ERROR_STOPPED = 0x06; // param1: the failure
inline constexpr long EC_STREAM_ERROR_STILLPLAYING = 0x07; // param1: the failure
inline constexpr long EC_ERROR_STILLPLAYING = 0x08; // param1: the failure
inline constexpr long EC_PREPROCESS_COMPLETE = 0x56;
// A Windows Media writer's notice. param1: the writer event; param2: its status (0 = fine).
inline constexpr long EC_WMT_EVENT = 0x252;

struct MediaEvent {
    long code = 0;
    std::int64_t param1 = 0;
    std::int64_t param2 = 0;
};

} // namespace media
