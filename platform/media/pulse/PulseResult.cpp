/*
 * Maps PulseAudio error numbers to the media layer's results, folding the various ways of failing
 * to reach or enter a server into one answer.
 */
#include "platform/media/pulse/PulseResult.h"

#include <pulse/def.h>

namespace media {

HRESULT resultFromPulseError(int error)
{
    switch (error) {
    case PA_OK:
        return S_OK;
    case PA_ERR_NOENTITY:
        return PULSE_E_DEVICE_NOT_FOUND;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
    case PA_ERR_VERSION:
        return VFW_E_NO_AUDIO_HARDWARE;
    case PA_ERR_TIMEOUT:
        return VFW_E_TIMEOUT;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_INVALID:
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Errors without a closer match still come back as a failure.
    default:
        return E_FAIL;
    }
}

} // namespace media
