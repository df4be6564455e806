#pragma once

#include "platform/media/MediaResult.h"

namespace media {

// What the PulseAudio filters and the device list answer when the sound system fails them,
// with the numbers Windows gives the same situations, so a caller can tell a missing sound
// server from a missing device.
// No sound server answered (none running, or its socket refused us): VFW_E_NO_AUDIO_HARDWARE.
// The server runs but has no device of the name asked for (ERROR_DEVICE_NOT_CONNECTED).
inline constexpr HRESULT PULSE_E_DEVICE_NOT_FOUND = HRESULT_FROM_WIN32(1167);
// The server did not answer in time: VFW_E_TIMEOUT.

// The result for a PulseAudio error number (PA_ERR_…).
HRESULT resultFromPulseError(int error);

} // namespace media
