#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "platform/files/InProgressFile.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/ffmpeg/AsfWriterFilter.h"
#include "platform/media/ffmpeg/tests/FileFixtures.h"
#include "platform/media/testing/BufferSource.h"
#include "platform/media/testing/FilterHarness.h"
#include "platform/wmf/AsfHeaderInfo.h"
#include "platform/wmf/PcmReader.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/FileSizeLimit.h"
#include "testing/KilledChild.h"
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

// Seconds of audio PcmReader decodes from a file; -1 when it refuses the file.
double decodedSeconds(const fs::path& file, std::string* failure = nullptr)
{
    try {
        platform::wmf::PcmReader reader(file);
        std::vector<std::int16_t> buffer(8192);
        std::size_t samples = 0;
        while (const std::size_t n = reader.readSamples(buffer.data(), buffer.size()))
            samples += n;
        return static_cast<double>(samples) / reader.format().channels / reader.format().sampleRate;
    } catch (const std::exception& e) {
        if (failure)
            *failure = e.what();
        return -1;
    }
}

// Seconds of audio FFmpeg's own decoder makes of a file, at 22050 Hz mono; -1 when it fails.
double ffmpegDecodedSeconds(const fs::path& file)
{
    const fs::path wav = file.parent_path() / "decoded-by-ffmpeg.wav";
    const auto out = testing_support::runProgram(
        { "ffmpeg", "-v", "error", "-y", "-i", file.string(), "-ar", "22050", "-ac", "1", wav.string() });
    if (out.exitCode != 0)
        return -1;
    const double seconds = static_cast<double>(fs::file_size(wav) - 44) / (22050 * 2);
    fs::remove(wav);
    return seconds;
}

// The take's only working file beside the target, abandoned; empty (and a failure) otherwise.
fs::path abandonedTake(const fs::path& target)
{
    const auto found = platform::files::abandonedBeside(target);
    EXPECT_EQ(found.size(), 1u) << "abandoned working files beside " << target;
    return found.size() == 1 ? found.front() : fs::path();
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

// A take cut off by a kill keeps what was said up to the kill: its working file, flushed packet by
// packet, is left beside the target, abandoned (its lock died with the program), and decodes
// (by our reader and by FFmpeg's own) to all but the last packet, although its header never got
// its sizes. Until the kill the file is in progress, never taken for abandoned.
TEST(AsfWriterFilter, AKilledTakeDecodesNearlyToTheKill)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("killed");
    const fs::path target = dir / "take.wma";
    constexpr double kSeconds = 10.0;
    testing_support::KilledChild recorder([&](testing_support::KilledChild& child) {
        FilterHarness harness;
        auto writer = makeWriter(target);
        if (harness.attach(writer, MediaType::pcm(22050, 1, 16)) != S_OK || harness.run() != S_OK)
            return;
        for (const auto& buffer : toneBuffers(22050, 1, kSeconds))
            if (harness.push(buffer) != S_OK)
                return;
        child.tell("written");
        child.waitForKill();
    });
    ASSERT_EQ(recorder.nextLine(), "written");
    EXPECT_TRUE(platform::files::abandonedBeside(target).empty()) << "a take being written is not abandoned";
    ASSERT_TRUE(recorder.kill());

    EXPECT_FALSE(fs::exists(target));
    const fs::path kept = abandonedTake(target);
    ASSERT_FALSE(kept.empty());
    std::string failure;
    const double ours = decodedSeconds(kept, &failure);
    EXPECT_GT(ours, kSeconds - 1.0) << failure;
    EXPECT_LE(ours, kSeconds);
    EXPECT_NEAR(ffmpegDecodedSeconds(kept), ours, 0.2);
}

// Writing that fails half-way (here: the file size limit, as a full disk) posts the disk-full code
// instead of a completion and leaves the file that was there before untouched. The take so far is
// kept: its working file stays beside the target, cut to its whole packets and let go of
// (abandoned), and decodes to the audio written before the limit.
TEST(AsfWriterFilter, AFullDiskKeepsTheTakeSoFarBesideTheTarget)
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

    constexpr std::uintmax_t kLimit = 64 * 1024;
    MediaEvent e;
    {
        testing_support::FileSizeLimit limit(kLimit);
        ASSERT_EQ(graph.run(), S_OK);
        e = waitForEvent(graph, { EC_COMPLETE, EC_ERRORABORT }, 20s);
        graph.stop();
    }

    EXPECT_EQ(e.code, EC_ERRORABORT);
    EXPECT_EQ(static_cast<HRESULT>(e.param1), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    EXPECT_EQ(testing_support::readFileBytes(target), (testing_support::Bytes { 'o', 'l', 'd' }));
    const fs::path kept = abandonedTake(target);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(folderContents(dir).size(), 2u) << "the target and the take, nothing else";
    const auto header = platform::wmf::readAsfHeaderInfo(kept);
    ASSERT_TRUE(header);
    EXPECT_LE(fs::file_size(kept), kLimit);
    // Whole packets only: what a write cut short left of the last one is cut off. The packets
    // follow the header object (its size at byte 16) and the data object's 50-byte head.
    const testing_support::Bytes bytes = testing_support::readFileBytes(kept);
    ASSERT_GT(bytes.size(), 24u);
    std::uint64_t headerSize = 0;
    for (int i = 7; i >= 0; --i)
        headerSize = headerSize << 8 | bytes[16 + i];
    ASSERT_GT(header->minPacketSize, 0u);
    EXPECT_EQ((bytes.size() - headerSize - 50) % header->minPacketSize, 0u);
    // At 32 kbit/s (4.7 KB a second with the packets' padding) the limit holds about 14 s.
    std::string failure;
    const double ours = decodedSeconds(kept, &failure);
    EXPECT_GT(ours, 13.0) << failure;
    EXPECT_LT(ours, 14.5);
    EXPECT_NEAR(ffmpegDecodedSeconds(kept), ours, 0.2);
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
