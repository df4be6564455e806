#pragma once

#include "zavrec/ZavRecErrors.h"

#include <string>

namespace platform::wmf {
class WmfError;
}

// The results the WMA conversions answer besides the component's own 0xE7FB0xxx codes: the
// system codes a Windows caller would have seen from the same failures.
namespace zavrec::wma {

inline constexpr ResultCode kOk = 0;
inline constexpr ResultCode kInvalidArg = static_cast<ResultCode>(0x80070057u); // E_INVALIDARG
inline constexpr ResultCode kFail = static_cast<ResultCode>(0x80004005u); // E_FAIL
inline constexpr ResultCode kUnexpected = static_cast<ResultCode>(0x8000FFFFu); // E_UNEXPECTED
// VFW_E_WRONG_STATE: a conversion is already running on this converter.
inline constexpr ResultCode kWrongState = static_cast<ResultCode>(0x80040227u);
// VFW_E_UNSUPPORTED_STREAM: the source is not audio we can decode.
inline constexpr ResultCode kUnsupportedStream = static_cast<ResultCode>(0x80040265u);
// NS_E_NO_MORE_SAMPLES: the reader is at the end of its last file.
inline constexpr ResultCode kNoMoreSamples = static_cast<ResultCode>(0xC00D0BCFu);

// A failure of the Windows Media stand-in as a system code: file errors by their errno
// (platform::com::resultFromErrno), unsupported input as an unsupported stream, FFmpeg that cannot
// be loaded as the component's own ZAVREC_E_FFMPEG_LOAD, anything else as E_FAIL.
ResultCode resultFromWmfError(const platform::wmf::WmfError& error);

// One line of the component's trace (platform::com::trace: off unless switched on).
void trace(const std::string& line);

} // namespace zavrec::wma
