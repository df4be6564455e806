#pragma once

#include "sounds/SoundsExport.h"

#include <QString>

namespace tellora {

// One capture device as the option pages list it.
struct TELLORA_SOUNDS_EXPORT TVLDSCapDeviceInfo {
    QString DeviceName; // the id that opens the device (the sound server's source name)
    QString DisplayName; // the name as the device reports it
    QString DeviceNameInList; // trimmed; the n-th device of one name (n >= 2) gets " (n)"
    QString DeviceStdNameInList; // trimmed, never numbered
};

} // namespace tellora
