#pragma once

#include <cstdint>
#include <string>

// Result codes of the media graph: the COM results of the whole system (HRESULT, S_OK, E_FAIL
// and the rest, taken into this namespace) and the graph's own VFW_ family, with the numbers
// DirectShow gives them so a result passes unchanged through the component's interfaces.
#include "platform/com/HResult.h"

namespace media {

using ::E_ABORT;
using ::E_FAIL;
using ::E_INVALIDARG;
using ::E_NOINTERFACE;
using ::E_NOTIMPL;
using ::E_OUTOFMEMORY;
using ::E_POINTER;
using ::E_UNEXPECTED;
using ::HRESULT;
using ::S_FALSE;
using ::S_OK;

constexpr HRESULT makeResult(std::uint32_t bits)
{
    return static_cast<HRESULT>(bits);
}

// The DirectShow family (facility ITF, 0x0200 and up).
inline constexpr HRESULT VFW_E_INVALIDMEDIATYPE = makeResult(0x80040200u);
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = makeResult(0x80040204u);
inline constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = makeResult(0x80040207u);
inline constexpr HRESULT VFW_E_INVALID_DIRECTION = makeResult(0x80040208u);
inline constexpr HRESULT VFW_E_NOT_CONNECTED = makeResult(0x80040209u);
inline constexpr HRESULT VFW_E_NO_ALLOCATOR = makeResult(0x8004020Au);
inline constexpr HRESULT VFW_E_BUFFER_OVERFLOW = makeResult(0x8004020Du);
inline constexpr HRESULT VFW_E_NOT_COMMITTED = makeResult(0x80040211u);
inline constexpr HRESULT VFW_E_SIZENOTSET = makeResult(0x80040212u);
inline constexpr HRESULT VFW_E_NOT_FOUND = makeResult(0x80040216u);
inline constexpr HRESULT VFW_E_NOT_STOPPED = makeResult(0x80040224u);
inline constexpr HRESULT VFW_E_WRONG_STATE = makeResult(0x80040227u);
inline constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = makeResult(0x8004022Au);
inline constexpr HRESULT VFW_E_SAMPLE_REJECTED = makeResult(0x8004022Bu);
inline constexpr HRESULT VFW_E_SAMPLE_REJECTED_EOS = makeResult(0x8004022Cu);
inline constexpr HRESULT VFW_E_DUPLICATE_NAME = makeResult(0x8004022Du);
inline constexpr HRESULT VFW_E_TIMEOUT = makeResult(0x8004022Eu);
inline constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = makeResult(0x80040249u);
inline constexpr HRESULT VFW_E_NOT_IN_GRAPH = makeResult(0x8004025Fu);
inline constexpr HRESULT VFW_S_STATE_INTERMEDIATE = makeResult(0x00040237u);
// The file and device results, one definition each for every filter that answers them.
inline constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = makeResult(0x8004022Fu);
inline constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = makeResult(0x80040240u);
inline constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = makeResult(0x80040256u);
inline constexpr HRESULT VFW_E_UNSUPPORTED_AUDIO = makeResult(0x8004025Cu);
inline constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = makeResult(0x80040265u);

constexpr bool succeeded(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool failed(HRESULT hr)
{
    return hr < 0;
}

// A one-line English description of a result, for error notices and traces.
std::string describeResult(HRESULT hr);

} // namespace media
