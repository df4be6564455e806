/*
 * Encodes generated sweeps to WMA files and checks what comes back: sample count, position in
 * time, header fields, and a packet-level copy. Each test takes the same path: sweep() makes
 * interleaved 16-bit samples, writeWma() feeds them to a WmaWriter and finishes the file, and only
 * then does a PcmReader, readAsfHeaderInfo() or WmaPacketCopier open it. The last test runs that
 * path on four threads at once, each with its own writer, reader and file.
 */
#include "platform/wmf/AsfHeaderInfo.h"
#include "platform/wmf/PcmReader.h"
#include "platform/wmf/WmaPacketCopier.h"
#include "platform/wmf/WmaWriter.h"
#include "platform/wmf/WmfError.h"

#include "platform/wmf/tests/PcmReading.h"
#include "platform/wmf/tests/SignalCheck.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

using namespace platform::wmf;
namespace fs = std::filesystem;

namespace {

// Read in chunks that are not a multiple of any frame size.
constexpr std::size_t kOddChunk = 1000;

// Expects interleaved samples and a non-zero channel count. The division turns values into whole
// frames, so a trailing partial frame would be left out.
void writeWma(
    const fs::path& file, const WmProfile& profile, PcmFormat input, const std::vector<std::int16_t>& pcm)
{
    WmaWriter writer(file, profile, input);
    // Uneven portions, as a capture graph hands them over.
    std::size_t frames = pcm.size() / input.channels, at = 0, portion = 777;
    // Both at and n count frames, hence the factor input.channels on the pointer. The portions run
    // 777, 2332, 1997, 992 and so on; the modulo and the + 1 keep them within 1 to 5000, so the
    // loop always advances, and min() trims the last one.
    while (at < frames) {
        const std::size_t n = std::min(portion, frames - at);
        writer.write(pcm.data() + at * input.channels, n);
        at += n;
        portion = portion * 3 % 5000 + 1;
    }
    // Must come before a caller opens the file, since the tests read its header and length as soon
    // as this returns.
    writer.finish();
}

} // namespace

// Our own files come back with exactly the written number of samples, in place, at every
// format the profiles use, whether or not the writer resampled.
TEST(WmaRoundTrip, GivesBackExactlyTheSamplesWritten)
{
    struct Case {
        const char* name;
        WmProfile profile;
        PcmFormat input;
    };
    const Case cases[] = {
        { "voice 22050 mono", { "", 22050, 1, 24000, "" }, { 22050, 1 } },
        { "music 44100 stereo", { "", 44100, 2, 48000, "" }, { 44100, 2 } },
        { "8 kHz mono below the lowest bitrate", { "", 8000, 1, 16000, "" }, { 8000, 1 } },
        { "stereo 44100 input into the voice profile", { "", 22050, 1, 24000, "" }, { 44100, 2 } },
        { "mono input into a stereo 48 kHz profile", { "", 48000, 2, 64000, "" }, { 22050, 1 } },
    };
    const auto dir = testing_support::TestEnvironment::makeScratchDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse one name in turn; the reader of a case is destroyed at the end of its
        // pass, before the next case writes.
        const fs::path file = dir / "roundtrip.wma";
        const auto pcm = signal_check::sweep(c.input.sampleRate, 3.0, c.input.channels);
        writeWma(file, c.profile, c.input, pcm);

        PcmReader reader(file);
        // Expectations come from encodable() rather than the listed profile, so a profile it
        // adjusts is judged by the adjusted rate and channels.
        const WmProfile settings = c.profile.encodable();
        const PcmFormat encoded { settings.sampleRate, settings.channels };
        ASSERT_EQ(reader.container(), "asf");
        ASSERT_EQ(reader.format(), encoded);
        const auto decoded = pcm_reading::readAll(reader, kOddChunk);
        // Counted at the encoded rate, not the input rate: 3 s of 44100 Hz input into the 22050 Hz
        // profile should give 66150 frames.
        const std::int64_t expectedFrames = std::llround(3.0 * encoded.sampleRate);
        ASSERT_TRUE(reader.declaredLength());
        EXPECT_NEAR(static_cast<double>(*reader.declaredLength()), static_cast<double>(expectedFrames), 2.0);
        // The declared length is in frames while decoded holds one value per channel, so 132300
        // stereo frames mean 264600 values.
        EXPECT_EQ(static_cast<std::int64_t>(decoded.size()), *reader.declaredLength() * encoded.channels);

        // Sample-by-sample comparison only makes sense when rate and channels are unchanged; after
        // resampling, equal indexes no longer mean equal times.
        if (c.input == encoded) {
            const auto a = signal_check::channel0(pcm, c.input.channels);
            const auto b = signal_check::channel0(decoded, encoded.channels);
            EXPECT_EQ(signal_check::bestLag(a, b, 3000), 0) << "the sound moved in time";
            EXPECT_LT(signal_check::rmsDifference(a, b, 2048), 1500.0); // the sweep's RMS is about 7000
        }
    }
}

TEST(WmaRoundTrip, HeaderDeclaresTheCompleteFile)
{
    const auto dir = testing_support::TestEnvironment::makeScratchDir();
    const fs::path file = dir / "h.wma";
    writeWma(file, { "", 22050, 1, 24000, "" }, { 22050, 1 }, signal_check::sweep(22050, 2.0));
    const auto info = readAsfHeaderInfo(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fileSize, fs::file_size(file));
    EXPECT_FALSE(info->truncated(fs::file_size(file)));
    // One byte short of the declared size must already count as truncated.
    EXPECT_TRUE(info->truncated(fs::file_size(file) - 1));
    // The sound's own length: the lead-in lies before 0, the padding of the last frame after the end.
    EXPECT_NEAR(static_cast<double>(info->duration()) / 1e7, 2.0, 0.002);
}

TEST(WmaRoundTrip, PacketCopyKeepsSamplesAndAttributes)
{
    const auto dir = testing_support::TestEnvironment::makeScratchDir();
    const fs::path source = dir / "src.wma", target = dir / "copy.wma";
    const auto pcm = signal_check::sweep(22050, 3.0);
    writeWma(source, { "", 22050, 1, 24000, "" }, { 22050, 1 }, pcm);
    std::vector<std::string> trace;
    const auto result
        = WmaPacketCopier::copy(source, target, [&](const std::string& s) { trace.push_back(s); });
    EXPECT_EQ(result.streams, 1);
    EXPECT_FALSE(trace.empty());
    // Durations are in 100 ns units, so the tolerance of 20000 is 2 ms.
    EXPECT_NEAR(static_cast<double>(result.duration),
        static_cast<double>(WmaPacketCopier::declaredDuration(source)),
        10000.0 * 2); // ASF keeps times in milliseconds

    PcmReader original(source), copy(target);
    EXPECT_EQ(copy.declaredLength(), original.declaredLength());
    EXPECT_EQ(pcm_reading::readAll(copy, kOddChunk),
        pcm_reading::readAll(original, kOddChunk)); // the same packets decode to the same samples
}

TEST(WmaRoundTrip, ConversionsRunOnSeveralThreadsAtOnce)
{
    const auto dir = testing_support::TestEnvironment::makeScratchDir();
    const auto pcm = signal_check::sweep(22050, 2.0);
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<std::size_t> lengths(4);
    {
        // The closing brace of this block joins the jthreads, so all lengths are written before
        // they are compared below.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < lengths.size(); ++i)
            threads.emplace_back([&, i] {
                const fs::path file = dir / ("t" + std::to_string(i) + ".wma");
                writeWma(file, { "", 22050, 1, 24000, "" }, { 22050, 1 }, pcm);
                PcmReader reader(file);
                lengths[i] = pcm_reading::readAll(reader, kOddChunk).size();
            });
    }
    for (std::size_t n : lengths)
        EXPECT_EQ(n, pcm.size());
}
