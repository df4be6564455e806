/*
 * Checks AudioFileSource from opening a file to the last sample it delivers, on files the tests
 * write into scratch folders. The graph tests load a file, connect the source to a collecting
 * sink, run without a clock and wait for the event that ends the stream; the others call load()
 * alone and judge its result. Loading has to come before connecting, because the source offers no
 * type until then and refuses load() once its output is connected. The ffmpeg program is needed
 * for the MP3 file and for the WMA files that our own writer does not make.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/media/FilterGraph.h"
#include "platform/media/ffmpeg/AudioFileSource.h"
#include "platform/media/ffmpeg/FfmpegFilterResult.h"
#include "platform/media/ffmpeg/tests/FileFixtures.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "platform/wmf/PcmReader.h"
#include "testing/ExternalProgram.h"
#include "testing/MalformedWavFiles.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;
using file_fixtures::asSamples;
using file_fixtures::ramp;
using file_fixtures::slice;
using file_fixtures::waitForEvent;
namespace fs = std::filesystem;

namespace {

// One source and one sink per test, left unconnected until build(), so that a test can write its
// file first.
struct SourceGraph : ::testing::Test {
    fs::path dir = testing_support::TestEnvironment::makeScratchDir("source");
    FilterGraph graph;
    std::shared_ptr<AudioFileSource> source = std::make_shared<AudioFileSource>();
    std::shared_ptr<CollectingRenderer> sink = std::make_shared<CollectingRenderer>();

    void build(const fs::path& file)
    {
        ASSERT_EQ(source->load(file), S_OK);
        // Without a clock no sample has to wait for its presentation time, so seconds of sound
        // need not take seconds to test.
        ASSERT_EQ(graph.setClock(nullptr), S_OK);
        ASSERT_EQ(graph.addFilter(source, "Source"), S_OK);
        ASSERT_EQ(graph.addFilter(sink, "Sink"), S_OK);
        ASSERT_EQ(graph.connectChain({ source.get(), sink.get() }), S_OK);
    }

    // A null `stop` is passed on with AM_SEEKING_NoPositioning, which leaves the stop position as
    // it was.
    HRESULT seek(REFERENCE_TIME start, REFERENCE_TIME* stop)
    {
        return graph.setPositions(&start, AM_SEEKING_AbsolutePositioning, stop,
            stop ? AM_SEEKING_AbsolutePositioning : AM_SEEKING_NoPositioning);
    }

    // Runs the graph from its current start position to the end of the stream and returns only the
    // samples that arrived during this run.
    std::vector<std::int16_t> playToEnd()
    {
        // The sink keeps the bytes of earlier runs, so the count before the run marks where the
        // new ones begin.
        const std::size_t before = sink->allBytes().size();
        EXPECT_EQ(graph.run(), S_OK);
        // Waiting for the abort as well lets a broken stream fail at once instead of after the 10
        // seconds.
        EXPECT_EQ(waitForEvent(graph, { EC_COMPLETE, EC_ERRORABORT }, 10s).code, EC_COMPLETE);
        EXPECT_EQ(graph.stop(), S_OK);
        const auto bytes = sink->allBytes();
        return asSamples({ bytes.begin() + static_cast<std::ptrdiff_t>(before), bytes.end() });
    }
};

} // namespace

// Every container we open plays to its end with its own format and length; WAV and our own
// WMA files give their length exactly.
TEST_F(SourceGraph, PlaysEachContainerWhole)
{
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::uint16_t channels;
        const char* ext;
    };
    const Case cases[] = {
        { "wav mono 22050", 22050, 1, "wav" },
        { "wav stereo 44100", 44100, 2, "wav" },
        { "wma mono 22050", 22050, 1, "wma" },
        { "mp3 mono 22050", 22050, 1, "mp3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two seconds of sound in each case, which is where the expected duration of 2 * UNITS
        // comes from.
        const auto pcm = ramp(c.rate * 2, c.channels);
        const fs::path wav = dir / "in.wav";
        testing_support::writePcmWav(wav, c.rate, c.channels, pcm);
        fs::path file = wav;
        if (std::string(c.ext) == "wma") {
            file = dir / "in.wma";
            file_fixtures::writeWma(file, c.rate, c.channels, pcm);
        } else if (std::string(c.ext) == "mp3") {
            file = dir / "in.mp3";
            const auto made = testing_support::runProgram(
                { "ffmpeg", "-v", "error", "-y", "-i", wav.string(), "-b:a", "32k", file.string() });
            ASSERT_EQ(made.exitCode, 0) << made.err;
        }

        // Each case gets a graph and source of its own, since a source that is still connected
        // answers load() with VFW_E_WRONG_STATE.
        FilterGraph g;
        auto src = std::make_shared<AudioFileSource>();
        auto out = std::make_shared<CollectingRenderer>();
        ASSERT_EQ(src->load(file), S_OK);
        ASSERT_EQ(g.setClock(nullptr), S_OK);
        ASSERT_EQ(g.addFilter(src, "Source"), S_OK);
        ASSERT_EQ(g.addFilter(out, "Sink"), S_OK);
        ASSERT_EQ(g.connectChain({ src.get(), out.get() }), S_OK);
        // The connection must carry the file's own rate and channel count: the source does not
        // resample.
        EXPECT_EQ(src->output().connectionMediaType(), MediaType::pcm(c.rate, c.channels, 16));

        REFERENCE_TIME duration = 0;
        ASSERT_EQ(g.getDuration(duration), S_OK);
        // An MP3's container length counts the encoder's padding frames.
        EXPECT_NEAR(static_cast<double>(duration), 2.0 * UNITS, 0.1 * UNITS);
        ASSERT_EQ(g.run(), S_OK);
        ASSERT_EQ(waitForEvent(g, { EC_COMPLETE, EC_ERRORABORT }, 10s).code, EC_COMPLETE);
        const auto got = asSamples(out->allBytes());
        if (std::string(c.ext) == "mp3") {
            // The encoder pads the sound, so the count may be off by 0.06 s, which is 1323 samples
            // at 22050 Hz.
            EXPECT_NEAR(static_cast<double>(got.size()), static_cast<double>(pcm.size()), 0.06 * c.rate);
        } else {
            // 44100 frames at 22050 Hz convert to exactly 2 * UNITS, so no tolerance is needed.
            EXPECT_EQ(duration, 2 * UNITS);
            ASSERT_EQ(got.size(), pcm.size());
            if (std::string(c.ext) == "wav") {
                // Only WAV is compared sample by sample; WMA is lossy and keeps just the count.
                EXPECT_EQ(got, pcm);
            }
        }
        EXPECT_EQ(g.stop(), S_OK);
    }
}

// Start and stop positions cut the stream at exactly the sample they name, forwards and
// backwards, with times that count from the new start.
TEST_F(SourceGraph, PositionsCutAtTheExactSample)
{
    const auto pcm = ramp(22050 * 4);
    const fs::path file = dir / "ramp.wav";
    testing_support::writePcmWav(file, 22050, 1, pcm);
    build(file);

    REFERENCE_TIME stop = 2 * UNITS;
    ASSERT_EQ(seek(UNITS, &stop), S_OK);
    // At 22050 Hz, second 1 is frame 22050 and second 2 is frame 44100; the stop frame itself is
    // not delivered.
    EXPECT_EQ(playToEnd(), slice(pcm, 22050, 44100));
    const auto first = sink->samples().front();
    // Sample times have the segment start taken off: frame 22050 lies at 1 * UNITS, less a start
    // of 1 * UNITS, gives 0.
    EXPECT_EQ(first.start, 0);
    EXPECT_TRUE(first.discontinuity);

    // Behind where the reader stands: the file is read anew.
    stop = UNITS * 3 / 4;
    ASSERT_EQ(seek(UNITS / 4, &stop), S_OK);
    // Both ends fall between frames and are rounded down: 0.25 s is 5512.5, so frame 5512, and
    // 0.75 s is 16537.5, so frame 16537.
    EXPECT_EQ(playToEnd(), slice(pcm, 5512, 16537));

    // Ahead of it, to the end of the file; a range that ends before it starts is refused.
    stop = 2 * UNITS;
    EXPECT_EQ(seek(3 * UNITS, &stop), E_INVALIDARG);
    stop = 4 * UNITS;
    // This stop equals the duration, which fillBuffer takes as no stop at all: the stream ends
    // when the decoder has nothing left.
    ASSERT_EQ(seek(3 * UNITS, &stop), S_OK);
    // 3 s is frame 66150, and the ramp's 4 s end at frame 88200.
    EXPECT_EQ(playToEnd(), slice(pcm, 66150, 88200));
}

TEST(AudioFileSource, RefusesWhatItCannotOpen)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("bad");
    // Plain text that points to a stream: the content must decide, not the extension.
    std::ofstream(dir / "playlist.wma") << "[Reference]\nRef1=http://example.com/stream\n";
    testing_support::Bytes png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    // The zeros after the PNG signature make the file long enough that its size alone is no reason
    // to refuse it.
    png.resize(512, 0);
    testing_support::writeFileBytes(dir / "picture.wav", png);
    const fs::path wma = dir / "cut.wma";
    file_fixtures::writeWma(wma, 22050, 1, ramp(22050 * 2));
    // Half the file keeps the header at its start but loses the later packets.
    fs::resize_file(wma, fs::file_size(wma) / 2);
    fs::create_directory(dir / "folder.wav");

    struct Case {
        const char* name;
        fs::path file;
        HRESULT expected;
    };
    const Case cases[] = {
        { "missing", dir / "missing.wav", HRESULT_FROM_WIN32(2) },
        { "a playlist named .wma", dir / "playlist.wma", VFW_E_UNKNOWN_FILE_TYPE },
        { "a picture named .wav", dir / "picture.wav", VFW_E_UNKNOWN_FILE_TYPE },
        { "a cut-off WMA", wma, VFW_E_INVALID_FILE_FORMAT },
        // As every reader of the system answers for a folder.
        { "a folder", dir / "folder.wav", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFileSource source;
        const HRESULT hr = source.load(c.file);
        EXPECT_EQ(hr, c.expected);
        // load() sets the type only after the file has opened and passed its probe, so a refused
        // file leaves none behind.
        EXPECT_FALSE(source.outputType());
    }
}

// WMA files whose packets are noise, made by our own writer and by ffmpeg, are refused when
// they are opened (so initPlayback and clipInitPlayback answer at once), as a packet size of 0
// is, also when the header states no length to miss; an empty WAV still opens, with nothing to
// play.
TEST(AudioFileSource, RefusesWmaFilesWhosePacketsAreNoise)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("noise");
    const auto pcm = ramp(22050 * 2);
    const fs::path wav = dir / "in.wav";
    testing_support::writePcmWav(wav, 22050, 1, pcm);
    const fs::path ours = dir / "ours.wma";
    file_fixtures::writeWma(ours, 22050, 1, pcm);
    const fs::path ffmpegs = dir / "ffmpeg.wma";
    const auto made = testing_support::runProgram({ "ffmpeg", "-v", "error", "-y", "-i", wav.string(), "-c:a",
        "wmav2", "-b:a", "32k", ffmpegs.string() });
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const fs::path empty = dir / "empty.wav";
    testing_support::writePcmWav(empty, 22050, 1, {});

    struct Case {
        const char* name;
        fs::path file;
        HRESULT expected;
    };
    const Case cases[] = {
        { "our own, whole", ours, S_OK },
        { "ffmpeg's, whole", ffmpegs, S_OK },
        { "an empty WAV", empty, S_OK },
        { "our own, packet size 0", ours, VFW_E_UNKNOWN_FILE_TYPE },
        { "our own, packets of noise", ours, VFW_E_INVALID_FILE_FORMAT },
        { "ffmpeg's, packets of noise", ffmpegs, VFW_E_INVALID_FILE_FORMAT },
        { "ffmpeg's, packets of noise, no length", ffmpegs, VFW_E_INVALID_FILE_FORMAT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = c.file;
        const std::string name = c.name;
        // The case names choose the damage: "packet" asks for a damaged copy, "noise" picks noise
        // over a packet size of 0, and "no length" also drops the duration. Renaming a case can
        // therefore change what it tests.
        if (name.find("packet") != std::string::npos) {
            const auto whole = testing_support::readFileBytes(c.file);
            // The damage goes into a separate file, because later cases read the whole one again.
            file = dir / "bad.wma";
            testing_support::Bytes bad = name.find("noise") != std::string::npos
                ? file_fixtures::withNoisePackets(whole)
                : file_fixtures::withAsfPacketSize(whole, 0);
            if (name.find("no length") != std::string::npos)
                bad = file_fixtures::withoutAsfDuration(std::move(bad));
            testing_support::writeFileBytes(file, bad);
        }
        AudioFileSource source;
        EXPECT_EQ(source.load(file), c.expected);
        EXPECT_EQ(source.outputType().has_value(), c.expected == S_OK);
    }
}

// A file that breaks while it plays (here: cut off under the open reader) aborts the stream
// with an error notice instead of a normal end.
TEST_F(SourceGraph, DamageFoundWhilePlayingAbortsTheStream)
{
    const fs::path file = dir / "long.wma";
    file_fixtures::writeWma(file, 22050, 1, ramp(22050 * 3));
    build(file);
    // load() has already decoded the first block and opened a fresh reader, so the cut can only
    // show up during playback. Cutting before build() would test the refusal by load() instead.
    fs::resize_file(file, fs::file_size(file) * 2 / 3);

    ASSERT_EQ(graph.run(), S_OK);
    const MediaEvent e = waitForEvent(graph, { EC_COMPLETE, EC_ERRORABORT }, 10s);
    EXPECT_EQ(e.code, EC_ERRORABORT);
    // The event carries the result fillBuffer made of the reader's exception; Truncated and
    // DecodeFailed both map to this code.
    EXPECT_EQ(static_cast<HRESULT>(e.param1), VFW_E_INVALID_FILE_FORMAT);
    // The sink must not see an end of stream, or it would take the shortened sound for the whole
    // file.
    EXPECT_EQ(sink->endOfStreamCount(), 0);
}

// What playback opens (initPlayback, clipInitPlayback): damaged WAV files get the answer every
// WAV reader of the system gives, and so do headers FFmpeg alone would play wrongly.
TEST(AudioFileSource, DamagedWavFilesGetTheAnswerEveryWavReaderGives)
{
    using testing_support::Bytes;
    auto cases = testing_support::malformedWavCases();
    const Bytes tone = testing_support::pcmBytes(testing_support::sineSamples(440, 8000, 0.01));
    // The data chunk holds an ordinary tone, which leaves the rate of 1 Hz as the reason to refuse
    // the file.
    cases.push_back({ "1 Hz",
        testing_support::RiffBuilder()
            .chunk("fmt ", testing_support::pcmFormat(1, 1, 16))
            .chunk("data", tone)
            .bytes(),
        false, 0 });
    const fs::path file = testing_support::TestEnvironment::makeScratchDir("damaged") / "case.wav";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::writeFileBytes(file, c.file);
        AudioFileSource source;
        const HRESULT hr = source.load(file);
        // An ASSERT, because the reader below would throw on a file that was wrongly expected to
        // open.
        ASSERT_EQ(succeeded(hr), c.accepted) << std::hex << hr;
        if (!c.accepted)
            continue;
        platform::wmf::PcmReader reader(file);
        std::vector<std::int16_t> buffer(4096);
        std::size_t samples = 0;
        while (const std::size_t n = reader.readSamples(buffer.data(), buffer.size()))
            samples += n;
        // Each decoded sample takes two bytes, so 80 samples, for example, stand for 160 bytes of
        // data.
        EXPECT_EQ(samples * 2, c.dataBytes);
    }
}
