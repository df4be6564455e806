#pragma once

#include "platform/wmf/FfmpegHolders.h"
#include "platform/wmf/WmfError.h"

#include <string>

namespace platform::wmf {

// Throws the failure of an FFmpeg call that returned the error code `code`: what was being done,
// FFmpeg's text for the code, and the errno behind it (AVERROR(e) is -e), so that a full disk is
// told from a damaged file.
[[noreturn]] inline void throwFfmpegError(WmfError::Kind kind, const std::string& what, int code)
{
    throw WmfError(kind, what + ": " + ff::errorText(code), code < 0 && code > -4096 ? -code : 0);
}

} // namespace platform::wmf
