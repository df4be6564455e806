#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "component/CaptureDeviceListSource.h"
#include "component/KVoiceRecorder.h"
#include "platform/com/Com.h"
#include "platform/media/pulse/tests/PulseTestSupport.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

// A WAV recording from the private sound server's microphone, the pipe source that the test
// feeds through $PULSE_TEST_MIC_FIFO (22050 Hz mono, 16-bit).

using namespace zavrec;
using namespace std::chrono_literals;
using platform::com::ComBstr;
using platform::com::ComPtr;
namespace fs = std::filesystem;

namespace {

constexpr double kToneHz = 1000.0;
constexpr std::uint32_t kRate = 22050;

// Writes the samples into the pipe source without blocking on a full pipe forever.
bool feed(const std::vector<std::int16_t>& samples)
{
    const char* fifo = std::getenv("PULSE_TEST_MIC_FIFO");
    if (!fifo)
        return false;
    const int fd = ::open(fifo, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    std::size_t left = samples.size() * 2;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (left > 0 && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::write(fd, bytes, left);
        if (n > 0) {
            bytes += n;
            left -= static_cast<std::size_t>(n);
        } else {
            std::this_thread::sleep_for(5ms); // the server has not read the pipe yet
        }
    }
    ::close(fd);
    return left == 0;
}

TEST(RecordingPulse, RecordsTheTestMicrophoneIntoAWav)
{
    SKIP_WITHOUT_PULSE_SERVER();
    bool listed = false;
    for (const CaptureDevice& d : CaptureDeviceListSource().captureDevices())
        listed = listed || d.friendlyName == "Test_Microphone";
    EXPECT_TRUE(listed) << "the device list does not show the test microphone";

    ComPtr<IVoiceRecorder> recorder;
    ASSERT_EQ(platform::com::createInstance<KVoiceRecorder>(IID_IVoiceRecorder, recorder.putVoid()), S_OK);
    ASSERT_EQ(recorder->put_CaptureDevice(ComBstr("Test_Microphone").get()), S_OK);
    const fs::path target = testing_support::TestEnvironment::makeScratchDir("pulse") / "message.wav";
    ASSERT_EQ(recorder->prepareToRecord(ComBstr(target.string()).get(), rmWav), S_OK);
    ASSERT_EQ(recorder->resume(), S_OK);

    const auto tone = pulse_test::fadedTone(kToneHz, kRate, 1.5, 8000.0);
    ASSERT_TRUE(feed(tone));
    // The writer counts in steps of half a second.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    double position = 0.0;
    while (position < 1000.0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        recorder->getPosition(&position);
    }
    ASSERT_GE(position, 1000.0);
    ASSERT_EQ(recorder->stop(), S_OK);

    const auto bytes = testing_support::readFileBytes(target);
    ASSERT_GT(bytes.size(), 44100u);
    // The samples follow the header; measuring over all of it finds the tone wherever it lies.
    const auto samples = pulse_test::toSamples(std::vector<std::uint8_t>(bytes.begin() + 900, bytes.end()));
    EXPECT_GT(pulse_test::toneAmplitude(samples, kToneHz, kRate), 2000.0);
}

} // namespace
