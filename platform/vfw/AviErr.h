#pragma once

#include <cstdint>

namespace platform::vfw {

// Results of the AVI writer, laid out as COM results (a negative value is a failure) so that the
// recorder component can hand them to its clients unchanged. The numbers are the ones the
// AVIFile interface has always used (facility ITF, 0x4000 + the error number).
inline constexpr std::int32_t AVI_OK = 0;

namespace detail {
constexpr std::int32_t makeAviErr(std::uint32_t error)
{
    return static_cast<std::int32_t>(0x80040000u | (0x4000u + error));
}
} // namespace detail

inline constexpr std::int32_t AVIERR_UNSUPPORTED = detail::makeAviErr(101); // 0x80044065
inline constexpr std::int32_t AVIERR_BADFORMAT = detail::makeAviErr(102); // 0x80044066
inline constexpr std::int32_t AVIERR_MEMORY = detail::makeAviErr(103); // 0x80044067
inline constexpr std::int32_t AVIERR_INTERNAL = detail::makeAviErr(104); // 0x80044068
inline constexpr std::int32_t AVIERR_BADFLAGS = detail::makeAviErr(105); // 0x80044069
inline constexpr std::int32_t AVIERR_BADPARAM = detail::makeAviErr(106); // 0x8004406A
// Also the answer when a write would carry the file past the AVI 1.0 size limit.
inline constexpr std::int32_t AVIERR_BADSIZE = detail::makeAviErr(107); // 0x8004406B
inline constexpr std::int32_t AVIERR_BADHANDLE = detail::makeAviErr(108); // 0x8004406C
inline constexpr std::int32_t AVIERR_FILEREAD = detail::makeAviErr(109); // 0x8004406D
inline constexpr std::int32_t AVIERR_FILEWRITE = detail::makeAviErr(110); // 0x8004406E
inline constexpr std::int32_t AVIERR_FILEOPEN = detail::makeAviErr(111); // 0x8004406F
inline constexpr std::int32_t AVIERR_BUFFERTOOSMALL = detail::makeAviErr(116); // 0x80044074
inline constexpr std::int32_t AVIERR_ERROR = detail::makeAviErr(199); // 0x800440C7

static_assert(AVIERR_BADFORMAT == static_cast<std::int32_t>(0x80044066u));
static_assert(AVIERR_ERROR == static_cast<std::int32_t>(0x800440C7u));

constexpr bool aviFailed(std::int32_t result)
{
    return result < 0;
}

} // namespace platform::vfw
