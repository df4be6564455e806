/*
 * Runs the file-backed capture device against real WAV files written to scratch directories and
 * compares what a collecting renderer receives with the file's bytes. Most tests build a graph of
 * device and collector, connect the two and run it. Without a clock the device delivers at once;
 * with a manual clock the test decides when each buffer is due. Other tests cover refused formats,
 * damaged files, the environment variable and a device destroyed while it streams.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/media/FilterGraph.h"
#include "platform/media/ManualClock.h"
#include "platform/media/filedevice/FileCaptureDevice.h"
#include "platform/media/filedevice/FileDeviceResult.h"
#include "platform/media/filedevice/WavFileData.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "testing/MalformedWavFiles.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;
namespace ts = testing_support;

namespace {

// A capture device feeding a collector, in a graph with the chosen clock.
struct CaptureGraph {
    FilterGraph graph;
    std::shared_ptr<FileCaptureDevice> device;
    std::shared_ptr<CollectingRenderer> collector = std::make_shared<CollectingRenderer>();

    // The device loads its file as it is constructed, so loadResult is settled before anything is
    // connected. A null clock makes delivery unpaced.
    CaptureGraph(const std::filesystem::path& file, std::shared_ptr<ReferenceClock> clock)
        : device(std::make_shared<FileCaptureDevice>(file))
    {
        graph.setClock(std::move(clock));
        graph.addFilter(device, "Audio Capture");
        graph.addFilter(collector, "Collector");
    }

    HRESULT connect(const MediaType* proposed = nullptr)
    {
        return graph.connect(device->output(), collector->input(), proposed);
    }
};

std::filesystem::path writeWav(const std::string& name, const ts::Bytes& bytes)
{
    const auto file = ts::TestEnvironment::makeScratchDir() / name;
    ts::writeFileBytes(file, bytes);
    return file;
}

// 8-bit PCM samples are unsigned: a ramp that never hits the silence value 0x80 by chance.
ts::Bytes eightBitRamp(std::size_t count)
{
    ts::Bytes out(count);
    // The values run from 0 to 99 and so stay below 0x80, which is 128.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(i % 100);
    return out;
}

// Waits until the collector holds at least `count` bytes.
bool waitForBytes(const CollectingRenderer& collector, std::size_t count)
{
    // The size of a sample is not known here, so each pass waits for one more sample and then
    // counts the bytes. The ten seconds apply to each sample, not to the whole wait.
    for (std::size_t n = 1;; ++n) {
        if (!collector.waitForSamples(n, 10s))
            return false;
        if (collector.allBytes().size() >= count)
            return true;
    }
}

} // namespace

// The silence field is the byte expected after the file's end: 0x80 for unsigned 8-bit samples, 0
// for 16-bit ones.
struct FormatCase {
    std::uint32_t rate;
    std::uint16_t channels;
    std::uint16_t bits;
    std::uint8_t silence;
};

class FileDeviceFormats : public ::testing::TestWithParam<FormatCase> { };

TEST_P(FileDeviceFormats, DeliversTheFileThenSilenceWithContiguousTimes)
{
    const FormatCase c = GetParam();
    const std::size_t frames = c.rate / 4; // a quarter of a second, not a whole buffer count
    ts::Bytes payload;
    if (c.bits == 8)
        payload = eightBitRamp(frames * c.channels);
    else
        payload = ts::pcmBytes(ts::sineSamples(440, c.rate, 0.25, 10000.0, c.channels));
    ts::RiffBuilder riff;
    // The extra chunk has an odd length, and RIFF pads such chunks to an even size, so the reader
    // must step over both the chunk and its padding to find the data.
    riff.chunk("fmt ", ts::pcmFormat(c.channels, c.rate, c.bits)).chunk("LIST", ts::Bytes(5, 'x'));
    riff.chunk("data", payload);
    CaptureGraph g(writeWav("in.wav", riff.bytes()), nullptr);

    const MediaType wanted = MediaType::pcm(c.rate, c.channels, c.bits);
    ASSERT_EQ(g.connect(&wanted), S_OK);
    ASSERT_EQ(g.graph.run(), S_OK);
    const std::size_t frameBytes = c.channels * c.bits / 8;
    // Twice the payload, so that at least as many bytes of silence as of file data are checked.
    const std::size_t want = payload.size() * 2;
    ASSERT_TRUE(waitForBytes(*g.collector, want));
    // Stopping first ends the delivery, so the bytes and the samples read below belong to the same
    // finished recording.
    ASSERT_EQ(g.graph.stop(), S_OK);

    const auto bytes = g.collector->allBytes();
    ASSERT_GE(bytes.size(), want);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), bytes.begin())) << "the file's samples come first";
    EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(payload.size()), bytes.end(),
        [&](std::uint8_t b) { return b == c.silence; }))
        << "then silence";

    const auto samples = g.collector->samples();
    REFERENCE_TIME expected = 0;
    std::uint64_t frameCount = 0;
    // Each sample must start where the one before stopped. The stop time is worked out from all
    // frames so far: 2205 frames at 22050 Hz end at 2205 * 10000000 / 22050 = 1000000 units, a
    // tenth of a second.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_TRUE(samples[i].hasTime);
        EXPECT_EQ(samples[i].start, expected) << "sample " << i;
        EXPECT_EQ(samples[i].discontinuity, i == 0);
        frameCount += samples[i].bytes.size() / frameBytes;
        // Times come from the frame count, so they never drift by rounding.
        EXPECT_EQ(samples[i].stop, static_cast<REFERENCE_TIME>(frameCount * UNITS / c.rate));
        expected = samples[i].stop;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FileDeviceFormats,
    ::testing::Values(FormatCase { 22050, 1, 16, 0x00 }, FormatCase { 44100, 2, 16, 0x00 },
        FormatCase { 8000, 1, 8, 0x80 }),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        // Gives names such as 22050Hz_1ch_16bit, because GoogleTest accepts only letters, digits
        // and underscores here and needs each name to be unique.
        const FormatCase& c = info.param;
        return std::to_string(c.rate) + "Hz_" + std::to_string(c.channels) + "ch_" + std::to_string(c.bits)
            + "bit";
    });

// Steps a manual clock through the buffer ends at 100, 200, 300 and 400 ms of stream time. Before
// each check that nothing more has arrived, the test waits until the streaming thread is waiting
// on the clock; otherwise a count could pass merely because the thread had not got that far.
TEST(FileDevice, ManualClockPacesDeliveryAndPauseHoldsIt)
{
    const auto file = writeWav("tone.wav", ts::pcmWav(22050, 1, ts::sineSamples(440, 22050, 1.0)));
    auto clock = std::make_shared<ManualClock>();
    CaptureGraph g(file, clock);
    ASSERT_EQ(g.connect(), S_OK);
    ASSERT_EQ(g.graph.run(), S_OK);

    // One buffer is a tenth of a second; it is there only once the clock has passed its end.
    ASSERT_TRUE(clock->waitForWaiters(1, 5s));
    EXPECT_EQ(g.collector->sampleCount(), 0u);
    clock->advance(99 * MILLISECONDS);
    ASSERT_TRUE(clock->waitForWaiters(1, 5s));
    EXPECT_EQ(g.collector->sampleCount(), 0u);
    // The clock now stands at 100 ms, exactly the end of the first buffer, which is enough to
    // release it.
    clock->advance(1 * MILLISECONDS);
    ASSERT_TRUE(g.collector->waitForSamples(1, 5s));
    // This brings the stream to 350 ms: the buffers ending at 200 and 300 ms are released, and the
    // one ending at 400 ms waits.
    clock->advance(250 * MILLISECONDS);
    ASSERT_TRUE(g.collector->waitForSamples(3, 5s));
    ASSERT_TRUE(clock->waitForWaiters(1, 5s));
    EXPECT_EQ(g.collector->sampleCount(), 3u);

    // Time that passes while paused is not captured: after resuming, the next buffer still
    // needs its own tenth of a second.
    ASSERT_EQ(g.graph.pause(), S_OK);
    // One full second passes during the pause. If it counted as stream time, the fourth buffer
    // would be overdue as soon as the graph runs again.
    clock->advance(UNITS);
    ASSERT_EQ(g.graph.run(), S_OK);
    ASSERT_TRUE(clock->waitForWaiters(1, 5s));
    EXPECT_EQ(g.collector->sampleCount(), 3u);
    // Stream time went on from 350 ms, so 49 ms more reach 399 ms, and the last millisecond below
    // completes the buffer.
    clock->advance(49 * MILLISECONDS);
    ASSERT_TRUE(clock->waitForWaiters(1, 5s));
    EXPECT_EQ(g.collector->sampleCount(), 3u);
    clock->advance(1 * MILLISECONDS);
    ASSERT_TRUE(g.collector->waitForSamples(4, 5s));
    EXPECT_EQ(g.collector->samples()[3].start, 3 * UNITS / 10);
    ASSERT_EQ(g.graph.stop(), S_OK);
}

TEST(FileDevice, RefusesAFormatTheFileDoesNotHave)
{
    const auto file = writeWav("tone.wav", ts::pcmWav(22050, 1, ts::sineSamples(440, 22050, 0.1)));
    CaptureGraph g(file, nullptr);
    // Each proposal differs from the file in one property: the rate, the channel count or the
    // sample width.
    for (const MediaType& other :
        { MediaType::pcm(44100, 1, 16), MediaType::pcm(22050, 2, 16), MediaType::pcm(22050, 1, 8) }) {
        EXPECT_EQ(g.connect(&other), VFW_E_TYPE_NOT_ACCEPTED) << other.describe();
        EXPECT_FALSE(g.device->output().isConnected());
    }
    const MediaType same = MediaType::pcm(22050, 1, 16);
    // The refusals must not leave the pins in a state that blocks a matching connection.
    EXPECT_EQ(g.connect(&same), S_OK);
}

struct BadFileCase {
    const char* name;
    ts::Bytes bytes; // empty: no file at all
    HRESULT expected;
};

TEST(FileDevice, UnreadableFilesFailThePauseWithTheirReason)
{
    ts::Bytes adpcmFormat = ts::pcmFormat(1, 22050, 4);
    // The format tag is the first field of the fmt chunk, stored little-endian, so changing its
    // low byte is enough. The chunk is still readable, which is why the answer is an unsupported
    // format and not an invalid file.
    adpcmFormat[0] = 0x02; // WAVE_FORMAT_ADPCM
    const BadFileCase cases[] = {
        { "missing", {}, FILE_DEVICE_E_NOT_FOUND },
        { "not riff", ts::Bytes(64, 'x'), VFW_E_INVALID_FILE_FORMAT },
        { "no data chunk", ts::RiffBuilder().chunk("fmt ", ts::pcmFormat(1, 22050, 16)).bytes(),
            VFW_E_INVALID_FILE_FORMAT },
        { "no fmt chunk", ts::RiffBuilder().chunk("data", ts::Bytes(100)).bytes(),
            VFW_E_INVALID_FILE_FORMAT },
        { "compressed", ts::RiffBuilder().chunk("fmt ", adpcmFormat).chunk("data", ts::Bytes(100)).bytes(),
            VFW_E_UNSUPPORTED_AUDIO },
    };
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = ts::TestEnvironment::makeScratchDir();
        const auto file = dir / "in.wav";
        if (!c.bytes.empty())
            ts::writeFileBytes(file, c.bytes);
        CaptureGraph g(file, nullptr);
        EXPECT_EQ(g.device->loadResult(), c.expected);
        EXPECT_NE(g.connect(), S_OK) << "a device without a format offers none";
        // The device has no connection at this point, yet the pause has to report the reason for
        // the failed load, which onActive passes on.
        EXPECT_EQ(g.graph.pause(), c.expected);
        EXPECT_EQ(g.graph.state(), FilterState::Stopped);
    }
}

// The damaged files every WAV reader of the system answers alike.
TEST(FileDevice, DamagedFilesGetTheAnswerEveryWavReaderGives)
{
    for (const auto& c : ts::malformedWavCases()) {
        SCOPED_TRACE(c.name);
        WavFileData data;
        ASSERT_EQ(data.load(writeWav("case.wav", c.file)), c.accepted ? S_OK : VFW_E_INVALID_FILE_FORMAT);
        // The size is checked for refused files too, since a failed load leaves the samples empty.
        EXPECT_EQ(data.samples().size(), c.dataBytes);
    }
}

TEST(FileDevice, TruncatedDataChunkIsTakenInWholeFrames)
{
    // The data chunk claims 1000 bytes of stereo 16-bit audio; the file ends after 1003.
    ts::Bytes bytes = ts::RiffBuilder().chunk("fmt ", ts::pcmFormat(2, 22050, 16)).bytes();
    bytes.insert(bytes.end(), { 'd', 'a', 't', 'a' });
    // The chunk states 4000 bytes and only 1003 follow. A stereo 16-bit frame has 4 bytes, so 1000
    // bytes, or 250 frames, are kept.
    ts::putU32(bytes, 4000);
    // The values run from 1 to 251 and are never 0, so a leftover byte played after the last whole
    // frame could not pass for silence.
    for (int i = 0; i < 1003; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i % 251 + 1));
    const auto file = writeWav("cut.wav", bytes);

    CaptureGraph g(file, nullptr);
    ASSERT_EQ(g.device->loadResult(), S_OK);
    ASSERT_EQ(g.connect(), S_OK);
    ASSERT_EQ(g.graph.run(), S_OK);
    ASSERT_TRUE(g.collector->waitForSamples(1, 5s));
    ASSERT_EQ(g.graph.stop(), S_OK);
    const auto got = g.collector->allBytes();
    // One frame more than the 1000 bytes taken from the file, so that the first byte of silence
    // can be checked.
    ASSERT_GE(got.size(), 1004u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 1000, bytes.end() - 1003));
    EXPECT_EQ(got[1000], 0) << "the odd bytes after the last whole frame are not played";
}

TEST(FileDevice, EnvironmentNamesTheDevice)
{
    // Clears a value the test run may have inherited, which would make the first check fail.
    unsetenv(FileCaptureDevice::kEnvironmentVariable);
    EXPECT_FALSE(FileCaptureDevice::configuredFile());
    setenv(FileCaptureDevice::kEnvironmentVariable, "", 1);
    EXPECT_FALSE(FileCaptureDevice::configuredFile()) << "an empty value means no file";
    setenv(FileCaptureDevice::kEnvironmentVariable, "/some/where/voice.wav", 1);
    ASSERT_TRUE(FileCaptureDevice::configuredFile());
    EXPECT_EQ(*FileCaptureDevice::configuredFile(), "/some/where/voice.wav");
    EXPECT_EQ(FileCaptureDevice::friendlyNameFor("/some/where/voice.wav"), "Test File Device (voice.wav)");
}

TEST(FileDevice, DroppedWhileCapturingEndsItsThreadFirst)
{
    // Outside a graph nothing stops the device before it goes: its own destructor must end the
    // streaming thread, which is busy reading the file's samples, before they are freed (the
    // address-sanitizer build shows a thread that outlives them).
    const auto file = writeWav("tone.wav", ts::pcmWav(22050, 1, ts::sineSamples(440, 22050, 0.1)));
    auto device = std::make_shared<FileCaptureDevice>(file);
    auto collector = std::make_shared<CollectingRenderer>();
    ASSERT_EQ(device->output().connect(collector->input()), S_OK);
    // The collector runs before the device, so it is ready when the first buffer arrives.
    ASSERT_EQ(collector->run(0), S_OK);
    ASSERT_EQ(device->run(0), S_OK);
    // Without a clock the device delivers as fast as the collector takes it.
    ASSERT_TRUE(collector->waitForSamples(3, 5s));
    // Drops the test's only reference while the streaming thread is still delivering, so the
    // destructor has to stop that thread. The collector must come out of it disconnected and still
    // able to stop.
    device.reset();
    EXPECT_FALSE(collector->input().isConnected());
    EXPECT_EQ(collector->stop(), S_OK);
}
