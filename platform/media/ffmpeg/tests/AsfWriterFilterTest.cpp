#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "platform/media/FilterGraph.h"
#include "platform/media/ffmpeg/AsfWriterFilter.h"
#include "platform/media/ffmpeg/tests/FileFixtures.h"
#include "platform/media/testing/BufferSource.h"
#include "platform/media/testing/FilterHarness.h"
#include "platform/wmf/PcmReader.h"
#include "testing/Ffprobe.h"
#include "testing/FileSizeLimit.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;
using file_fixtures::waitForEvent;
namespace fs = std::filesystem;

namespace {

const platform::wmf::WmProfile kVoice { "voice", 22050, 1, 32000, "" };

// Tenths of a second of a tone, as the capture graph hands them over.
std::vector<std::vector<std::uint8_t>> toneBuffers(std::uint32_t rate, std::uint16_t channels, double seconds)
{
    const auto bytes
        = testing_support::pcmBytes(testing_support::sineSamples(440, rate, seconds, 8000, channels));
    const std::size_t step = std::size_t(rate / 10) * 2 * channels;
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t at = 0; at < bytes.size(); at += step)
        out.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + step)));
    return out;
}

std::shared_ptr<AsfWriterFilter> makeWriter(const fs::path& file)
{
    auto writer = std::make_shared<AsfWriterFilter>();
    EXPECT_EQ(writer->configureFilterUsingProfile(kVoice), S_OK);
    EXPECT_EQ(writer->setFileName(file), S_OK);
    return writer;
}

double probedSeconds(const fs::path& file)
{
    const auto probe = testing_support::ffprobe(file);
    if (!probe || probe->exitCode != 0)
        return -1;
    const auto* audio = probe->stream("audio");
    if (!audio || audio->at("codec_name") != "wmav2")
        return -1;
    return std::stod(probe->formatValue("duration"));
}

std::vector<fs::path> folderContents(const fs::path& dir)
{
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir))
        out.push_back(entry.path().filename());
    return out;
}

} // namespace

// A source -> writer graph ends with a WMA file that FFmpeg's own prober reads with the
// length that was sent, whether the stream ends or the graph is stopped (a live recording),
// from mono and stereo input alike.
TEST(AsfWriterFilter, WritesAWmaOfTheLengthSent)
{
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::uint16_t channels;
        bool endOfStream;
    };
    const Case cases[] = {
        { "mono, to the end of the stream", 22050, 1, true },
        { "stereo 44100, resampled to the profile", 44100, 2, true },
        { "mono, stopped while running", 22050, 1, false },
    };
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("asf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir / "take.wma";
        fs::remove(target);
        if (c.endOfStream) {
            FilterGraph graph;
            ASSERT_EQ(graph.setClock(nullptr), S_OK);
            auto source = std::make_shared<BufferSource>(
                MediaType::pcm(c.rate, c.channels, 16), toneBuffers(c.rate, c.channels, 3.0));
            auto writer = makeWriter(target);
            ASSERT_EQ(graph.addFilter(source, "Source"), S_OK);
            ASSERT_EQ(graph.addFilter(writer, "ASF Writer"), S_OK);
            ASSERT_EQ(graph.connectChain({ source.get(), writer.get() }), S_OK);
            ASSERT_EQ(graph.run(), S_OK);
            ASSERT_EQ(waitForEvent(graph, { EC_COMPLETE, EC_ERRORABORT }, 20s).code, EC_COMPLETE);
            EXPECT_TRUE(fs::exists(target)) << "finished at the end of the stream, before any stop";
            ASSERT_EQ(graph.stop(), S_OK);
        } else {
            // A live source never ends: the test pushes what it captured, then stops.
            FilterHarness harness;
            auto writer = makeWriter(target);
            ASSERT_EQ(harness.attach(writer, MediaType::pcm(c.rate, c.channels, 16)), S_OK);
            ASSERT_EQ(harness.run(), S_OK);
            EXPECT_FALSE(fs::exists(target)) << "the target appears only when complete";
            for (const auto& buffer : toneBuffers(c.rate, c.channels, 3.0))
                ASSERT_EQ(harness.push(buffer), S_OK);
            ASSERT_EQ(harness.stop(), S_OK);
        }
        EXPECT_NEAR(probedSeconds(target), 3.0, 0.05);
        platform::wmf::PcmReader reader(target);
        ASSERT_TRUE(reader.declaredLength());
        EXPECT_NEAR(static_cast<double>(*reader.declaredLength()), 3.0 * 22050, 2.0);
        EXPECT_EQ(folderContents(dir), std::vector<fs::path> { "take.wma" }) << "a temporary file was left";
    }
}

// Writing that fails half-way (here: the file size limit, as a full disk) posts an error
// notice instead of a completion, and leaves the file that was there before untouched.
TEST(AsfWriterFilter, FailedWriteIsReportedAndKeepsTheOldFile)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("full");
    const fs::path target = dir / "take.wma";
    testing_support::writeFileBytes(target, { 'o', 'l', 'd' });

    FilterGraph graph;
    ASSERT_EQ(graph.setClock(nullptr), S_OK);
    auto source = std::make_shared<BufferSource>(MediaType::pcm(22050, 1, 16), toneBuffers(22050, 1, 60.0));
    auto writer = makeWriter(target);
    ASSERT_EQ(graph.addFilter(source, "Source"), S_OK);
    ASSERT_EQ(graph.addFilter(writer, "ASF Writer"), S_OK);
    ASSERT_EQ(graph.connectChain({ source.get(), writer.get() }), S_OK);

    MediaEvent e;
    {
        testing_support::FileSizeLimit limit(64 * 1024);
        ASSERT_EQ(graph.run(), S_OK);
        e = waitForEvent(graph, { EC_COMPLETE, EC_ERRORABORT }, 20s);
        graph.stop();
    }

    EXPECT_EQ(e.code, EC_ERRORABORT);
    EXPECT_TRUE(failed(static_cast<HRESULT>(e.param1)));
    EXPECT_EQ(testing_support::readFileBytes(target), (testing_support::Bytes { 'o', 'l', 'd' }));
    EXPECT_EQ(folderContents(dir), std::vector<fs::path> { "take.wma" }) << "a temporary file was left";
}

TEST(AsfWriterFilter, RefusesToRunUnconfiguredOrIntoAMissingFolder)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("setup");
    struct Case {
        const char* name;
        bool profile;
        fs::path file;
    };
    const Case cases[] = {
        { "no profile", false, dir / "a.wma" },
        { "no file name", true, {} },
        { "a folder that does not exist", true, dir / "missing" / "a.wma" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterHarness harness;
        auto writer = std::make_shared<AsfWriterFilter>();
        if (c.profile) {
            ASSERT_EQ(writer->configureFilterUsingProfile(kVoice), S_OK);
        }
        if (!c.file.empty()) {
            ASSERT_EQ(writer->setFileName(c.file), S_OK);
        }
        ASSERT_EQ(harness.attach(writer, MediaType::pcm(22050, 1, 16)), S_OK);
        EXPECT_TRUE(failed(harness.run()));
        EXPECT_TRUE(fs::is_empty(dir));
    }

    // Settings change only while stopped; a profile without a format is refused.
    FilterHarness harness;
    auto writer = makeWriter(dir / "b.wma");
    ASSERT_EQ(harness.attach(writer, MediaType::pcm(22050, 1, 16)), S_OK);
    EXPECT_EQ(writer->configureFilterUsingProfile({ "empty", 0, 0, 0, "" }), E_INVALIDARG);
    ASSERT_EQ(harness.run(), S_OK);
    EXPECT_EQ(writer->setFileName(dir / "c.wma"), VFW_E_NOT_STOPPED);
    EXPECT_EQ(writer->configureFilterUsingProfile(kVoice), VFW_E_NOT_STOPPED);
    EXPECT_EQ(writer->basicAudio(), nullptr);
}
