/*
 * Tests the two ways from WMA to PCM: wma2wav(), which turns one file into a WAV, and
 * KWmaPcmReader, which reads a playlist as one stream. The inputs are sine tones, so the results
 * can be judged by sample count and measured frequency although WMA is lossy. The WAV header is
 * read byte by byte with the small helpers here, independent of the code that wrote it. The
 * failure tests look at the error code and also at what is left in the folder.
 */
#include "wma/KWmaPcmReader.h"
#include "wma/Wma2Wav.h"
#include "wma/WmaResults.h"

#include "platform/wmf/AsfHeaderInfo.h"
#include "platform/wmf/WmaWriter.h"
#include "platform/wmf/tests/SignalCheck.h"
#include "recorder/wma/tests/WmaTestSupport.h"
#include "segments/KDubPlaylist.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace zavrec;
using namespace wma_test;
using namespace testing_support;

namespace {

// write() is given frames, while pcm holds one value per channel: 3 s of 44100 Hz stereo are
// 264,600 values but 132,300 frames.
void writeWma(
    const fs::path& file, std::uint32_t rate, std::uint16_t channels, double seconds, double tone = 440.0)
{
    platform::wmf::WmaWriter writer(file, { "", rate, channels, 48000, "" }, { rate, channels });
    const auto pcm = sineSamples(tone, rate, seconds, 10000.0, channels);
    writer.write(pcm.data(), pcm.size() / channels);
    writer.finish();
}

// Reads four bytes, lowest first, without a range check; the caller makes sure that at + 3 lies
// inside. The top byte is widened to unsigned before the shift, because a value of 0x80 or more
// shifted by 24 does not fit a signed int.
std::uint32_t le32(const Bytes& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t le16(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Takes everything after a 44-byte header as 16-bit samples. The WAV must have at least 44 bytes,
// since the unsigned subtraction would otherwise wrap to a huge size. An odd last byte is dropped
// by the division.
std::vector<std::int16_t> wavSamples(const Bytes& wav)
{
    std::vector<std::int16_t> out((wav.size() - 44) / 2);
    std::memcpy(out.data(), wav.data() + 44, out.size() * 2);
    return out;
}

} // namespace

TEST(Wma2Wav, WritesAPlainWavWhoseSizesMatchTheFile)
{
    struct Case {
        std::uint32_t rate;
        std::uint16_t channels;
    };
    const auto dir = TestEnvironment::makeScratchDir();
    // Mono and stereo at different rates, so that a swapped or fixed value in one of the header
    // fields cannot pass both rounds.
    for (const Case c : { Case { 22050, 1 }, Case { 44100, 2 } }) {
        SCOPED_TRACE(c.channels);
        writeWma(dir / "in.wma", c.rate, c.channels, 3.0);
        ASSERT_EQ(wma2wav(dir / "in.wma", dir / "out.wav"), wma::kOk);
        const Bytes wav = readFileBytes(dir / "out.wav");
        // Guards the fixed offsets below, which all lie within the first 44 bytes.
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        // The RIFF size leaves out its own 8 bytes of tag and length; the data size further down
        // leaves out the whole 44-byte header.
        EXPECT_EQ(le32(wav, 4), wav.size() - 8);
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(le32(wav, 16), 16u);
        EXPECT_EQ(le16(wav, 20), 1); // PCM
        EXPECT_EQ(le16(wav, 22), c.channels);
        EXPECT_EQ(le32(wav, 24), c.rate);
        // Bytes per second: 22050 * 1 * 2 = 44,100 for the first case and 44100 * 2 * 2 = 176,400
        // for the second.
        EXPECT_EQ(le32(wav, 28), c.rate * c.channels * 2);
        EXPECT_EQ(le16(wav, 32), c.channels * 2);
        EXPECT_EQ(le16(wav, 34), 16);
        EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
        EXPECT_EQ(le32(wav, 40), wav.size() - 44);

        const auto samples = signal_check::channel0(wavSamples(wav), c.channels);
        // Counts one channel. The codec works in blocks, so the length may be off by up to 1024
        // samples, about 46 ms at 22050 Hz and 23 ms at 44100 Hz.
        EXPECT_NEAR(static_cast<double>(samples.size()), 3.0 * c.rate, 1024.0);
        EXPECT_NEAR(signal_check::toneFrequency(samples, c.rate), 440.0, 1.0);
    }
}

// A file that cannot be decoded to its end gives an error, and no WAV that claims success:
// a WAV that was there stays as it was, no new one appears.
TEST(Wma2Wav, BrokenSourceGivesAnErrorAndNoWav)
{
    const auto dir = TestEnvironment::makeScratchDir();
    writeWma(dir / "whole.wma", 22050, 1, 3.0);
    Bytes cut = readFileBytes(dir / "whole.wma");
    cut.resize(cut.size() / 2);
    writeFileBytes(dir / "cut.wma", cut);
    // The same cut with the header's file size mended: the loss shows only in the middle of decoding.
    const Bytes fileProperties { 0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11 };
    // Finds the File Properties object by the first eight bytes of its GUID. The file size stands
    // 40 bytes into it, after the GUID (16), the object size (8) and the file id (16). The header
    // has to lie in the half that was kept.
    const auto at = static_cast<std::size_t>(
        std::search(cut.begin(), cut.end(), fileProperties.begin(), fileProperties.end()) - cut.begin());
    // Stores the new size as eight bytes, lowest first: 5000 is 0x1388 and becomes 88 13 followed
    // by six zeros. The widening to 64 bits keeps shifts of up to 56 defined.
    for (int i = 0; i < 8; ++i)
        cut[at + 40 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(cut.size()) >> (8 * i));
    writeFileBytes(dir / "mended.wma", cut);
    // Makes sure the mending worked. If the header still gave the cut away, mended.wma would only
    // repeat the case of cut.wma.
    ASSERT_FALSE(platform::wmf::readAsfHeaderInfo(dir / "mended.wma")->truncated(cut.size()));
    const std::string text = "<html>not audio</html>";
    writeFileBytes(dir / "page.wma", Bytes(text.begin(), text.end()));

    writeFileBytes(dir / "old.wav", Bytes { 'o', 'l', 'd' });
    // Each source is tried against a target that does not exist and one that does. missing.wma is
    // never created, so it is absent from the final listing too.
    for (const char* source : { "cut.wma", "mended.wma", "page.wma", "missing.wma" }) {
        SCOPED_TRACE(source);
        EXPECT_EQ(wma2wav(dir / source, dir / "new.wav"), ZAVREC_E_WMA_OPEN);
        EXPECT_EQ(wma2wav(dir / source, dir / "old.wav"), ZAVREC_E_WMA_OPEN);
        EXPECT_FALSE(fs::exists(dir / "new.wav"));
        EXPECT_EQ(readFileBytes(dir / "old.wav"), (Bytes { 'o', 'l', 'd' }));
    }
    EXPECT_EQ(folderContents(dir),
        (std::vector<std::string> { "cut.wma", "mended.wma", "old.wav", "page.wma", "whole.wma" }));
}

TEST(Wma2Wav, FailedWriteIsAnErrorAndLeavesNoWav)
{
    const auto dir = TestEnvironment::makeScratchDir();
    // 22050 samples * 2 bytes * 3 s = 132,300 bytes, more than three times the limit of 40,000 set
    // below. The source is finished before the limit begins.
    writeWma(dir / "in.wma", 22050, 1, 3.0); // about 130 kB of PCM
    ResultCode rc = 0;
    {
        FileSizeLimit limit(40000);
        rc = wma2wav(dir / "in.wma", dir / "out.wav");
    }
    EXPECT_EQ(rc, ZAVREC_E_WRITE_SHORT);
    EXPECT_EQ(folderContents(dir), (std::vector<std::string> { "in.wma" }));
}

// The playlist joins its files with real-time pauses; later files come in the first file's format.
TEST(KWmaPcmReader, PlaylistJoinsFilesWithPausesInTheFirstFilesFormat)
{
    const auto dir = TestEnvironment::makeScratchDir();
    writeWma(dir / "first.wma", 22050, 1, 1.0, 440.0);
    writePcmWav(dir / "second.wav", 44100, 2, sineSamples(880.0, 44100, 1.0, 10000.0, 2));
    KDubPlaylist list;
    // The number is the pause after the file in milliseconds; the last file needs none.
    list.add(dir / "first.wma", 500);
    list.add(dir / "second.wav", 0);

    KWmaPcmReader reader;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    ASSERT_TRUE(reader.openWmaPcm(list, rate, channels));
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(channels, 1);
    std::vector<std::int16_t> all;
    std::int16_t buffer[576];
    // A count of 0 ends the loop both at the end of the list and on an error, so lastError() and
    // atEnd() have to be asked afterwards to tell which it was.
    while (std::int32_t n = reader.readWmaPcm(buffer, 576, &list))
        all.insert(all.end(), buffer, buffer + n);
    EXPECT_EQ(reader.lastError(), 0);
    EXPECT_TRUE(reader.atEnd());

    // first file: exactly its 22050 samples, then 500 ms of silence at 22050 Hz, then the second
    ASSERT_GT(all.size(), 22050u + 11025u);
    // 500 ms at 22050 Hz are 11,025 samples, which must start right after sample 22,049. The check
    // that this last sample is not zero shows that the silence does not begin early.
    const std::vector<std::int16_t> pause(all.begin() + 22050, all.begin() + 22050 + 11025);
    EXPECT_TRUE(std::all_of(pause.begin(), pause.end(), [](std::int16_t v) { return v == 0; }));
    EXPECT_NE(all[22049], 0);
    const std::vector<double> second(all.begin() + 22050 + 11025, all.end());
    // One second of 44100 Hz stereo has to arrive as about 22,050 mono samples; converting the
    // rate may shift the count by a sample or two.
    EXPECT_NEAR(static_cast<double>(second.size()), 22050.0, 2.0);
    // The tone proves a real conversion: samples passed on at their old 44100 Hz spacing would
    // measure as 440 Hz here instead of 880.
    EXPECT_NEAR(signal_check::toneFrequency(second, 22050), 880.0, 2.0);
    const std::vector<double> first(all.begin(), all.begin() + 22050);
    EXPECT_NEAR(signal_check::toneFrequency(first, 22050), 440.0, 1.0);
}

TEST(KWmaPcmReader, UnreadableLaterFileEndsTheReadingWithAnError)
{
    const auto dir = TestEnvironment::makeScratchDir();
    writeWma(dir / "first.wma", 22050, 1, 0.5);
    KDubPlaylist list;
    list.add(dir / "first.wma", 100);
    list.add(dir / "missing.wma", 0);
    KWmaPcmReader reader;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    // Opening succeeds although the second file is missing; the error comes up only while reading.
    ASSERT_TRUE(reader.openWmaPcm(list, rate, channels));
    std::int16_t buffer[576];
    std::size_t total = 0;
    while (std::int32_t n = reader.readWmaPcm(buffer, 576, &list))
        total += static_cast<std::size_t>(n);
    EXPECT_EQ(reader.lastError(), ZAVREC_E_WMA_OPEN);
    EXPECT_FALSE(reader.atEnd());
    // At most the first file (0.5 s, 11,025 samples) and its 100 ms pause (2,205 samples). How
    // much of that arrives before the error is left open.
    EXPECT_LE(total, 11025u + 2205u);
    EXPECT_EQ(reader.readWmaPcm(buffer, 576, &list), 0); // and stays stopped
}
