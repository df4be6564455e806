#pragma once

#include "component/CaptureDeviceSource.h"

namespace zavrec {

// The recorder's devices from the machine's capture-device list, the same list the programs'
// sound layer shows, so a name chosen there is found here. The device id is the moniker the
// recording graph opens the device with.
class CaptureDeviceListSource final : public ICaptureDeviceSource {
public:
    std::vector<CaptureDevice> captureDevices() override;
};

} // namespace zavrec
