/*
 * Checks the capture device list against a running test server: the default source comes first,
 * and sources that merely echo a sink are left out.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/media/pulse/CaptureDeviceList.h"
#include "platform/media/pulse/tests/PulseTestSupport.h"

using namespace media;

TEST(PulseDevices, ListShowsTheMicrophoneByDescriptionAndNoMonitors)
{
    SKIP_WITHOUT_PULSE_SERVER();
    // With this variable set, the list would show the file device instead of the server's sources.
    unsetenv("TELLORA_CAPTURE_FILE");
    std::vector<CaptureDeviceInfo> devices;
    ASSERT_EQ(CaptureDeviceList::enumerate(devices), S_OK);
    ASSERT_FALSE(devices.empty());
    // "mic" is the private server's default source, so it leads the list.
    EXPECT_EQ(devices.front(), (CaptureDeviceInfo { "Test_Microphone", "mic" }));
    for (const CaptureDeviceInfo& d : devices) {
        // PulseAudio gives a sink a monitor source named after it.
        EXPECT_NE(d.deviceId, "spk.monitor");
        EXPECT_EQ(d.friendlyName.find("Monitor of"), std::string::npos) << d.friendlyName;
    }
    CaptureDeviceInfo fallback;
    ASSERT_EQ(CaptureDeviceList::defaultDevice(fallback), S_OK);
    EXPECT_EQ(fallback, devices.front());
}
