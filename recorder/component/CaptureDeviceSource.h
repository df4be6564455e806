#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zavrec {

// One microphone as the recorder offers it: the name the user sees and the handle that opens
// it. Names are kept as the sound system reports them (untrimmed, duplicates not numbered);
// CaptureDevice (put) matches them exactly.
struct CaptureDevice {
    std::string friendlyName; // UTF-8
    std::string moniker; // what the capture filter opens; empty when the device cannot be opened
};

// Where the recorder learns the capture devices when it is created. Answers the devices in the
// sound system's order; the first one is the default device.
class ICaptureDeviceSource {
public:
    virtual ~ICaptureDeviceSource() = default;
    virtual std::vector<CaptureDevice> captureDevices() = 0;
};

// No sound system attached: no devices, so CaptureDevice still reads "DEFAULT" and a recording
// fails with "no capture device".
class EmptyCaptureDeviceSource final : public ICaptureDeviceSource {
public:
    std::vector<CaptureDevice> captureDevices() override { return {}; }
};

} // namespace zavrec
