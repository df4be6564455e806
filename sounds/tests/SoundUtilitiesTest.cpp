#include <gtest/gtest.h>

#include "platform/media/pulse/CaptureDeviceList.h"
#include "sounds/MicrophoneFinder.h"
#include "sounds/SoundDuration.h"
#include "sounds/TVLDSCapDeviceList.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace tellora;

TEST(SoundDuration, FormatsRoundedSecondsAsMinutesOrHours)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        { 0.0, "00:00" },
        { 0.5, "00:00" },
        { 0.501, "00:01" },
        { 61.0, "01:01" },
        { 59.6, "01:00" }, // rounded before the split: never 00:60
        { 3599.7, "01:00:00" },
        { 3600.0, "01:00:00" },
        { 3725.2, "01:02:05" },
        { -1.0, "00:00" },
        { std::numeric_limits<double>::quiet_NaN(), "00:00" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDuration(c.seconds), c.text) << c.seconds;
}

TEST(SoundDuration, ConvertsBetweenSecondsAndTheComponentsUnits)
{
    EXPECT_EQ(secondsToHundredNs(1.23456789), 12345678);
    EXPECT_EQ(secondsToHundredNs(-0.00000019), -1);
    EXPECT_DOUBLE_EQ(hundredNsToSeconds(15'000'000), 1.5);
}

TEST(CaptureDevices, NamesAreTrimmedBlanksSkippedAndDuplicatesNumbered)
{
    TVLDSCapDeviceList list;
    list.addDevices({ { "USB Microphone", "usb.1" }, { "  USB Microphone ", "usb.2" }, { "   ", "blank" },
        { "Line In", "line" }, { "USB Microphone", "usb.3" } });
    ASSERT_EQ(list.Count(), 4);
    const char* shown[] = { "USB Microphone", "USB Microphone (2)", "Line In", "USB Microphone (3)" };
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Items(i).DeviceNameInList, shown[i]);
    EXPECT_EQ(list.Items(1).DisplayName, "  USB Microphone ");
    EXPECT_EQ(list.Items(1).DeviceStdNameInList, "USB Microphone");
    EXPECT_EQ(list.Items(1).DeviceName, "usb.2");
    EXPECT_EQ(list.FindDeviceNum("USB Microphone"), 4);
    EXPECT_EQ(list.FindDeviceNum("usb microphone"), 1);
}

TEST(CaptureDevices, FindingANameFallsBackToDefaultThenNone)
{
    const QStringList list { "DEFAULT", "Mic", "NONE" };
    EXPECT_EQ(findCaptureDevice(list, "Mic"), 1);
    EXPECT_EQ(findCaptureDevice(list, "mic"), 0);
    EXPECT_EQ(findCaptureDevice({ "none", "Mic" }, "Speaker"), 0);
    EXPECT_EQ(findCaptureDevice({ "Mic" }, "Speaker"), -1);
    EXPECT_EQ(findCaptureDevice({ "Default", "NONE", "default" }, "x"), 2);
}

// The option pages show what the recorder component will find: the one device list.
TEST(CaptureDevices, ListsTheDevicesOfTheMachinesList)
{
    const auto wav = testing_support::TestEnvironment::makeScratchDir("mic") / "voice.wav";
    testing_support::writePcmWav(wav, 22050, 1, testing_support::sineSamples(440.0, 22050, 0.1));
    ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", wav.c_str(), 1), 0);
    QStringList lines { "DEFAULT" };
    listCaptureDevices(lines);
    EXPECT_EQ(lines, (QStringList { "DEFAULT", "Test File Device (voice.wav)" }));
}
