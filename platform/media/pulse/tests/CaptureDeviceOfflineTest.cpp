/*
 * Exercises device listing, capture and rendering with libpulse pointed at a dead socket. A file
 * device named by an environment variable must work without a server, while the server-backed
 * paths must fail with a definite error and leave the graph stopped. Format checks on the renderer
 * need no connection at all. The tests that depend on the environment set or unset the variables
 * first, since those belong to the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/media/FilterCatalog.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/filedevice/FileCaptureDevice.h"
#include "platform/media/pulse/CaptureDeviceList.h"
#include "platform/media/pulse/PulseCaptureFilter.h"
#include "platform/media/pulse/PulseRenderer.h"
#include "platform/media/pulse/PulseResult.h"
#include "platform/media/testing/BufferSource.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

// What the device list and the PulseAudio filters do without a sound server.

using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;
namespace ts = testing_support;

namespace {

// Points libpulse at a socket where no server listens.
void withoutServer()
{
    const auto nowhere = ts::TestEnvironment::makeScratchDir("nopulse") / "native";
    // The last argument overwrites an existing value, so a server configured for the test run is
    // not used by accident.
    setenv("PULSE_SERVER", ("unix:" + nowhere.string()).c_str(), 1);
}

} // namespace

TEST(CaptureDeviceList, FileVariableReplacesTheServerDevices)
{
    withoutServer(); // the list must not even ask
    const auto file = ts::TestEnvironment::makeScratchDir() / "voice.wav";
    const auto tone = ts::sineSamples(440, 22050, 0.3);
    ts::writePcmWav(file, 22050, 1, tone);
    // Set before the first enumerate call, so the list is built from the file.
    setenv(FileCaptureDevice::kEnvironmentVariable, file.c_str(), 1);

    std::vector<CaptureDeviceInfo> devices;
    ASSERT_EQ(CaptureDeviceList::enumerate(devices), S_OK);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].friendlyName, "Test File Device (voice.wav)");
    CaptureDeviceInfo fallback;
    ASSERT_EQ(CaptureDeviceList::defaultDevice(fallback), S_OK);
    EXPECT_EQ(fallback, devices[0]);

    // The catalog offers it by its friendly name, and what it creates records the file.
    ASSERT_EQ(CaptureDeviceList::publishToCatalog(), S_OK);
    const auto entries = FilterCatalog::instance().entries(FilterCategory::AudioInput);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].friendlyName, devices[0].friendlyName);
    auto capture = std::dynamic_pointer_cast<SourceFilter>(entries[0].create());
    ASSERT_TRUE(capture);

    FilterGraph graph;
    // Without a clock there is no reference time to pace the samples against.
    graph.setClock(nullptr);
    auto collector = std::make_shared<CollectingRenderer>();
    graph.addFilter(capture, "Audio Capture");
    graph.addFilter(collector, "Collector");
    const MediaType mode0 = MediaType::pcm(22050, 1, 16);
    ASSERT_EQ(graph.connect(*capture->outputPin(), collector->input(), &mode0), S_OK);
    ASSERT_EQ(graph.run(), S_OK);
    ASSERT_TRUE(collector->waitForSamples(4, 5s));
    ASSERT_EQ(graph.stop(), S_OK);
    // The tone is 0.3 s at 22050 Hz, about 6615 frames or 13230 bytes. Capture may deliver more
    // than that before the graph stops, so the recording has to begin with the tone rather than
    // equal it.
    const auto expected = ts::pcmBytes(tone);
    const auto got = collector->allBytes();
    ASSERT_GE(got.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
}

TEST(CaptureDeviceList, NoServerGivesAClearErrorRatherThanAHang)
{
    withoutServer();
    unsetenv(FileCaptureDevice::kEnvironmentVariable);
    // The stale entry shows that a failed enumeration empties the caller's list instead of leaving
    // old devices in it. The default device below is checked the same way.
    std::vector<CaptureDeviceInfo> devices { { "stale", "stale" } };
    EXPECT_EQ(CaptureDeviceList::enumerate(devices), VFW_E_NO_AUDIO_HARDWARE);
    EXPECT_TRUE(devices.empty());
    EXPECT_TRUE(CaptureDeviceList::enumerate().empty());
    CaptureDeviceInfo fallback { "stale", "stale" };
    EXPECT_EQ(CaptureDeviceList::defaultDevice(fallback), VFW_E_NO_AUDIO_HARDWARE);
    EXPECT_EQ(fallback, CaptureDeviceInfo {});

    const MediaType type = MediaType::pcm(22050, 1, 16);
    {
        FilterGraph graph;
        auto capture = CaptureDeviceList::createFilter("");
        auto collector = std::make_shared<CollectingRenderer>();
        graph.addFilter(capture, "Audio Capture");
        graph.addFilter(collector, "Collector");
        // Connecting settles the format without needing the server, so the missing server first
        // shows when the graph runs.
        ASSERT_EQ(graph.connect(capture->output(), collector->input(), &type), S_OK);
        EXPECT_EQ(graph.run(), VFW_E_NO_AUDIO_HARDWARE);
        EXPECT_EQ(graph.state(), FilterState::Stopped);
    }
    {
        FilterGraph graph;
        auto source
            = std::make_shared<BufferSource>(type, std::vector<std::vector<std::uint8_t>> { { 0, 0 } });
        auto renderer = std::make_shared<PulseRenderer>();
        graph.addFilter(source, "Source");
        graph.addFilter(renderer, "Renderer");
        ASSERT_EQ(graph.connect(source->output(), renderer->input()), S_OK);
        // Pausing makes the renderer open its stream in onActive; the failed connection comes back
        // as the graph's result, and the graph falls back to Stopped.
        EXPECT_EQ(graph.pause(), VFW_E_NO_AUDIO_HARDWARE);
        EXPECT_EQ(graph.state(), FilterState::Stopped);
    }
    {
        // Filters left unconnected in a graph never ask for the server, so the graph runs.
        FilterGraph graph;
        graph.addFilter(std::make_shared<PulseRenderer>(), "Renderer");
        graph.addFilter(std::make_shared<PulseCaptureFilter>(), "Audio Capture");
        EXPECT_EQ(graph.run(), S_OK);
        EXPECT_EQ(graph.stop(), S_OK);
    }
}

TEST(PulseRenderer, AcceptsTheFormatsTheServerPlays)
{
    // Changing just the tag is enough, because 32-bit PCM and 32-bit float share their layout: 2
    // channels of 4 bytes give a block of 8 and 352800 bytes per second, which is what
    // pulseSampleSpec demands.
    WaveFormat floatFormat = WaveFormat::pcm(44100, 2, 32);
    floatFormat.formatTag = WAVE_FORMAT_IEEE_FLOAT;
    // Two channels of 16 bits need 4 bytes a frame, so a block of 2 contradicts the other fields.
    WaveFormat badAlign = WaveFormat::pcm(22050, 2, 16);
    badAlign.blockAlign = 2;
    // Its numbers are those of valid PCM, so the refusal rests on the format tag.
    WaveFormat adpcm = WaveFormat::pcm(22050, 1, 16);
    adpcm.formatTag = WAVE_FORMAT_ADPCM;
    const struct {
        MediaType type;
        bool accepted;
    } cases[] = {
        { MediaType::pcm(22050, 1, 16), true },
        { MediaType::pcm(44100, 2, 16), true },
        { MediaType::pcm(8000, 1, 8), true },
        { MediaType::pcm(48000, 2, 24), true },
        { MediaType::audio(floatFormat), true },
        { MediaType::audio(badAlign), false },
        { MediaType::audio(adpcm), false },
        { MediaType::pcm(22050, 0, 16), false },
        { MediaType::stream(STREAM_SUBTYPE_WAVE), false },
    };
    PulseRenderer renderer;
    // Goes through the input pin, the way a connecting graph would ask. The description in the
    // message tells which case failed, since the loop continues after a mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(renderer.input().checkMediaType(c.type) == S_OK, c.accepted) << c.type.describe();
}
