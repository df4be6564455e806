#include "component/CaptureDeviceListSource.h"

#include "platform/media/pulse/CaptureDeviceList.h"

namespace zavrec {

std::vector<CaptureDevice> CaptureDeviceListSource::captureDevices()
{
    std::vector<CaptureDevice> devices;
    // Without a sound server the list is empty and a recording fails with "no capture device".
    for (media::CaptureDeviceInfo& device : media::CaptureDeviceList::enumerate())
        devices.push_back({ std::move(device.friendlyName), std::move(device.deviceId) });
    return devices;
}

} // namespace zavrec
