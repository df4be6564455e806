/*
 * Exercises WavEditor's reading of headers, its rewriting of the bext chunk and its text output on
 * files built byte by byte in a scratch directory. A tag test usually writes a file, updates it
 * through one editor and reads it through a second, so that the tags compared come from disk and
 * not from the first editor's memory. Raw bytes are compared as well, to show what an update must
 * leave alone. The remaining tests cover refusals, the table of format conversions and damaged
 * files.
 */
#include <gtest/gtest.h>

#include "common/EInOutError.h"
#include "sounds/EInvalidPointer.h"
#include "sounds/WavEditor.h"
#include "sounds/WavFileStream.h"
#include "sounds/tests/WavFixtures.h"
#include "testing/Ffprobe.h"
#include "testing/FileSizeLimit.h"
#include "testing/MalformedWavFiles.h"

#include <QUuid>

// Reading a WAV file's header, rewriting its bext chunk, and the editor's diagnostics.

using namespace tellora;
using namespace wav_fixtures;
using testing_support::RiffBuilder;

namespace {

// Sets the title alone, leaving the other tags at their defaults, for updates that are expected to
// fail.
HeaderTags titled(const QString& title)
{
    HeaderTags tags;
    tags.Title = title;
    return tags;
}

class WavEditorTest : public ::testing::Test {
protected:
    fs::path dir = testing_support::TestEnvironment::makeScratchDir("wav");
};

// A bext content with title, speaker and the program's line (private, with a skin).
Bytes taggedBext()
{
    // The title starts at 0, the speaker at 256 and the coding history at 602, which leaves 200
    // bytes of history. Bytes not copied over stay 0 and so end the texts.
    Bytes bext(802, 0);
    const std::string title = "Greetings", speaker = "Ada",
                      history
        = "A=PCM,F=22050,W=16,M=mono,T=encoder:Tellora;private;skin:0A1B2C3D4E5F60718293A4B5C6D7E8F9\r\n";
    std::copy(title.begin(), title.end(), bext.begin());
    std::copy(speaker.begin(), speaker.end(), bext.begin() + 256);
    std::copy(history.begin(), history.end(), bext.begin() + 602);
    return bext;
}

TEST_F(WavEditorTest, RecorderFileReadsItsLengthFormatAndTags)
{
    const fs::path file = writeFile(dir, "ten.wav", recorderWav(22050, 1, Bytes(441000, 0), taggedBext()));
    WavEditor editor(fileInfo(file));
    editor.readHeader();
    // 441000 bytes at 22050 * 2 bytes per second are 10 seconds, counted in units of 100 ns.
    EXPECT_EQ(editor.Duration(), 100'000'000);
    EXPECT_EQ(editor.FormatInfo(), (SoundFormatInfo { 1, 1, 22050, 16 }));
    EXPECT_EQ(editor.Tags().Title, "Greetings");
    EXPECT_EQ(editor.Tags().Speaker, "Ada");
    EXPECT_TRUE(editor.Tags().Privat);
    // The history line holds the id as 32 bare hex digits; reading must turn them into the same
    // QUuid as the dashed form.
    EXPECT_EQ(editor.Tags().SkinId, QUuid("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"));
}

TEST_F(WavEditorTest, DurationAddsEveryDataChunkAndStepsOverOddChunks)
{
    // An odd-sized LIST before the format: without stepping over its pad byte every later
    // chunk would be read one byte off.
    const Bytes bytes = RiffBuilder()
                            .list(RiffBuilder("INFO").chunk("INAM", Bytes { 'a', 'b', 'c' }))
                            .chunk("fmt ", testing_support::pcmFormat(2, 44100, 16))
                            .chunk("data", Bytes(44100 * 4, 0))
                            .chunk("JUNK", Bytes(3, 0))
                            .chunk("data", Bytes(44100 * 2, 0))
                            .bytes();
    WavEditor editor(fileInfo(writeFile(dir, "odd.wav", bytes)));
    editor.readHeader();
    // The two data chunks hold 176400 and 88200 bytes. At 44100 * 2 channels * 2 bytes = 176400
    // bytes per second that is 1 + 0.5 seconds; counting only the first would give 10000000.
    EXPECT_EQ(editor.Duration(), 15'000'000);
    EXPECT_EQ(editor.FormatInfo().Channels, 2);
}

TEST_F(WavEditorTest, FilesThatAreNotWaveFilesAreRefused)
{
    const Bytes fmt = testing_support::pcmFormat(1, 22050, 16);
    // Fourteen bytes stop just before the bits-per-sample field, which sits at offset 14.
    Bytes shortFmt(fmt.begin(), fmt.begin() + 14);
    Bytes noChannels = fmt;
    // Clearing the low byte is enough, as the high byte of a channel count of 1 is already 0. The
    // same holds for the 16 bits at offset 14 below.
    noChannels[2] = 0;
    Bytes noRate = fmt;
    std::fill(noRate.begin() + 4, noRate.begin() + 8, 0);
    Bytes noBits = fmt;
    noBits[14] = 0;
    const Bytes data(100, 0);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Each case breaks one thing: too few bytes for a RIFF header, a wrong form type or signature,
    // a format chunk that is absent or cut, or a zero in a field that the length calculation
    // depends on.
    const std::vector<Case> cases = {
        { "empty", {} },
        { "short", { 'R', 'I', 'F', 'F', 4, 0 } },
        { "avi", RiffBuilder("AVI ").chunk("fmt ", fmt).chunk("data", data).bytes() },
        { "no riff",
            [&] {
                auto b = RiffBuilder().chunk("fmt ", fmt).bytes();
                b[0] = 'X';
                return b;
            }() },
        { "no format", RiffBuilder().chunk("data", data).bytes() },
        { "short format", RiffBuilder().chunk("fmt ", shortFmt).chunk("data", data).bytes() },
        { "no channels", RiffBuilder().chunk("fmt ", noChannels).chunk("data", data).bytes() },
        { "no rate", RiffBuilder().chunk("fmt ", noRate).chunk("data", data).bytes() },
        { "no bits", RiffBuilder().chunk("fmt ", noBits).chunk("data", data).bytes() },
    };
    for (const Case& c : cases) {
        WavEditor editor(fileInfo(writeFile(dir, std::string(c.name) + ".wav", c.bytes)));
        try {
            editor.readHeader();
            ADD_FAILURE() << c.name << " was read";
        } catch (const Exception& e) {
            // All these cases share one message, while a file that cannot be opened and a null
            // file pointer have exception types of their own, checked below.
            EXPECT_EQ(e.message(), "Not a valid wave file") << c.name;
        }
    }
    EXPECT_THROW(WavEditor(fileInfo(dir / "missing.wav")).readHeader(), EInOutError);
    try {
        WavEditor(nullptr).readHeader();
        ADD_FAILURE();
    } catch (const EInvalidPointer& e) {
        EXPECT_EQ(e.message(), "No file specified");
    }
}

TEST_F(WavEditorTest, UpdatingTagsChangesOnlyTheBextBytes)
{
    const Bytes before = recorderWav(22050, 1, bytesOf(testing_support::sineSamples(440, 22050, 0.5)));
    const fs::path file = writeFile(dir, "tagged.wav", before);
    const HeaderTags tags = storedTags();
    ASSERT_TRUE(WavEditor(fileInfo(file)).updateBextHeader(tags));

    const Bytes after = testing_support::readFileBytes(file);
    // The bext chunk comes first, so its content begins after the 12-byte RIFF header and its own
    // 8-byte header, at 20, and ends at 822.
    EXPECT_TRUE(sameOutside(before, after, 12 + 8, 12 + 8 + 802));
    // Without this check an update that wrote nothing would pass the comparison above.
    EXPECT_NE(before, after);

    WavEditor reader(fileInfo(file));
    reader.readHeader();
    EXPECT_EQ(reader.Tags(), tags);
    EXPECT_EQ(reader.Duration(), 5'000'000);
}

// A bext content of `size` bytes whose coding history is filled with a foreign tool's lines.
Bytes bextWithFullHistory(std::size_t size)
{
    Bytes bext(size, 0);
    const std::string line = "A=PCM,F=48000,W=24,M=stereo,T=OtherTool\r\n";
    // Only whole lines are copied. A line is 41 bytes, so a chunk of 802 takes four and keeps 36
    // zero bytes, and one of 703 takes two and keeps 19; a line like the one in taggedBext() needs
    // 91.
    for (std::size_t at = 602; at + line.size() <= size; at += line.size())
        std::copy(line.begin(), line.end(), bext.begin() + static_cast<std::ptrdiff_t>(at));
    return bext;
}

TEST_F(WavEditorTest, TagsThatDoNotFitGrowTheBextChunk)
{
    // Privacy and skin ride on the last coding-history line: a chunk without room for it grows,
    // and everything behind it (format, samples, a LIST) follows unchanged.
    const std::vector<std::int16_t> samples = testing_support::sineSamples(440, 22050, 0.2);
    struct Case {
        std::string name;
        Bytes bext;
        bool dataFirst; // the bext chunk is the last chunk
    };
    // The first case has no history at all and the second has some but too little room. The third
    // has an odd size and nothing behind it, so the pad byte and the end of the file are involved
    // when it grows.
    const std::vector<Case> cases = {
        { "plain 602-byte chunk", Bytes(602, 0), false },
        { "history that fills the chunk", bextWithFullHistory(802), false },
        { "odd-sized full chunk at the end", bextWithFullHistory(703), true },
    };
    for (const Case& c : cases) {
        RiffBuilder builder;
        if (c.dataFirst)
            builder.chunk("fmt ", testing_support::pcmFormat(1, 22050, 16)).chunk("data", bytesOf(samples));
        builder.chunk("bext", c.bext);
        if (!c.dataFirst)
            builder.chunk("fmt ", testing_support::pcmFormat(1, 22050, 16))
                .chunk("data", bytesOf(samples))
                .list(RiffBuilder("INFO").chunk("INAM", Bytes { 'L', 'i', 's', 't', 0, 0 }));
        const fs::path file = writeFile(dir, "grow.wav", builder.bytes());
        const HeaderTags tags = storedTags();
        ASSERT_TRUE(WavEditor(fileInfo(file)).updateBextHeader(tags)) << c.name;

        WavEditor reader(fileInfo(file));
        reader.readHeader();
        EXPECT_EQ(reader.Tags(), tags) << c.name;
        // 0.2 seconds are 4410 samples; the length must not change when the data chunk moves.
        EXPECT_EQ(reader.Duration(), 2'000'000) << c.name;
        EXPECT_EQ(samplesOf(file), samples) << c.name;
        const Bytes after = testing_support::readFileBytes(file);
        // The RIFF size counts everything after its own 8-byte header, so it has to grow together
        // with the chunk.
        EXPECT_EQ(u32At(after, 4), after.size() - 8) << c.name;
        for (const auto& chunk : chunksOf(after)) {
            // A chunk size that was not adjusted would make the walk through the file go astray,
            // and a chunk would then seem to run past the end.
            EXPECT_FALSE(chunk.cut()) << c.name;
            if (chunk.is("bext")) {
                // The foreign lines stay, ahead of the program's own.
                const std::string history(after.begin() + static_cast<std::ptrdiff_t>(chunk.dataOffset + 602),
                    after.begin() + static_cast<std::ptrdiff_t>(chunk.dataOffset + chunk.size));
                const auto foreign = history.rfind("OtherTool");
                // The plain chunk of 602 bytes had no history, so a foreign line is expected only
                // in the two larger ones.
                EXPECT_EQ(foreign != std::string::npos, c.bext.size() > 602) << c.name;
                const auto own = history.find("T=encoder:Tellora;private;skin:");
                ASSERT_NE(own, std::string::npos) << c.name;
                if (foreign != std::string::npos) {
                    // The last foreign line is compared with the first one of the program, which
                    // covers all of them: the program's line has to come last to be found again.
                    EXPECT_LT(foreign, own) << c.name;
                }
            }
        }
        // ffprobe reads the grown file independently, so a mistake that the editor makes both in
        // writing and in reading would still show.
        const auto probe = testing_support::ffprobe(file);
        ASSERT_TRUE(probe && probe->stream("audio")) << c.name;
        EXPECT_NEAR(std::stod(probe->stream("audio")->at("duration")), 0.2, 1e-4) << c.name;
        if (!c.dataFirst) {
            // This title comes from the INAM entry behind the samples, which shows that the LIST
            // chunk is still found after the move.
            EXPECT_EQ(probe->formatValue("TAG:title"), "List") << c.name;
        }
    }
}

TEST_F(WavEditorTest, AGrowingBextOnAFullDiskLeavesTheFile)
{
    const Bytes before = RiffBuilder()
                             .chunk("bext", Bytes(602, 0))
                             .chunk("fmt ", testing_support::pcmFormat(1, 22050, 16))
                             .chunk("data", Bytes(40000, 3))
                             .bytes();
    const fs::path file = writeFile(dir, "full.wav", before);
    {
        // Ten spare bytes are fewer than the history line needs, so growing the file must fail.
        // The inner block ends the limit's life before the bytes are compared.
        testing_support::FileSizeLimit limit(before.size() + 10);
        EXPECT_THROW(WavEditor(fileInfo(file)).updateBextHeader(storedTags()), EInOutError);
    }
    // An editor that moved the samples before it had secured the space would leave them shifted or
    // cut here.
    EXPECT_EQ(testing_support::readFileBytes(file), before);
}

TEST_F(WavEditorTest, TheFirstOfTwoBextChunksIsReadAndWritten)
{
    Bytes second = taggedBext();
    // The two chunks differ in the first letter of the title, so the title read tells which one
    // was used.
    second[0] = 'Z'; // "Zreetings"
    const fs::path file = writeFile(dir, "two.wav",
        RiffBuilder()
            .chunk("bext", taggedBext())
            .chunk("fmt ", testing_support::pcmFormat(1, 22050, 16))
            .chunk("data", Bytes(400, 0))
            .chunk("bext", second)
            .bytes());
    WavEditor first(fileInfo(file));
    first.readHeader();
    EXPECT_EQ(first.Tags().Title, "Greetings");

    const HeaderTags tags = storedTags();
    ASSERT_TRUE(WavEditor(fileInfo(file)).updateBextHeader(tags));
    WavEditor reader(fileInfo(file));
    reader.readHeader();
    // Reading takes the first chunk, so the new tags come back only if the update wrote to that
    // one too.
    EXPECT_EQ(reader.Tags(), tags);
}

TEST_F(WavEditorTest, FileWithoutUsableBextIsLeftAlone)
{
    // No bext at all, one below the 602 bytes of fixed fields and one of more than a megabyte
    // (both stepped over as unknown).
    Bytes huge(2 << 20, 'h');
    std::fill(huge.begin(), huge.begin() + 602, 0);
    const std::vector<Bytes> files = {
        testing_support::pcmWav(22050, 1, std::vector<std::int16_t>(100, 7)),
        RiffBuilder()
            .chunk("bext", Bytes(100, 'x'))
            .chunk("fmt ", testing_support::pcmFormat(1, 22050, 16))
            .chunk("data", Bytes(200, 1))
            .bytes(),
        RiffBuilder()
            .chunk("bext", huge)
            .chunk("fmt ", testing_support::pcmFormat(1, 22050, 16))
            .chunk("data", Bytes(200, 1))
            .bytes(),
    };
    for (const Bytes& before : files) {
        const fs::path file = writeFile(dir, "plain.wav", before);
        WavEditor reader(fileInfo(file));
        reader.readHeader();
        // Reading such a file succeeds with default tags; only the attempt to store tags is an
        // error.
        EXPECT_EQ(reader.Tags(), HeaderTags {});
        try {
            // The title alone needs no history line, so the refusal here is about the chunk, not
            // about room for the tags. The editor above is still alive, so the test also relies on
            // readHeader() leaving no hold on the file that blocks an update.
            WavEditor(fileInfo(file)).updateBextHeader(titled("Title"));
            ADD_FAILURE() << "updated";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(),
                "plain.wav cannot carry a title, a speaker or a skin: it is a WAV file without the bext "
                "block in which they are kept.");
        }
        EXPECT_EQ(testing_support::readFileBytes(file), before);
    }
}

TEST_F(WavEditorTest, AFileBeingEditedIsNotEditedTwice)
{
    const fs::path file = writeFile(dir, "busy.wav", recorderWav(22050, 1, Bytes(200, 0)));
    // This stream stays open until the test ends. While it holds the file for writing, reading the
    // header is refused as well as changing it.
    WavFileStream other(QString::fromStdString(file.string()), WavFileStream::Access::ReadWrite);
    EXPECT_THROW(WavEditor(fileInfo(file)).updateBextHeader(titled("Title")), EInOutError);
    EXPECT_THROW(WavEditor(fileInfo(file)).readHeader(), EInOutError);
}

TEST_F(WavEditorTest, ConversionStepsFollowTheFormats)
{
    using media::WaveFormat;
    struct Case {
        WaveFormat dest;
        WaveFormat src;
        int step;
    };
    // Only the tag differs from plain PCM; rate, channels and bits match, so the tag alone must
    // lead to -1.
    WaveFormat adpcm = WaveFormat::pcm(22050, 1, 16);
    adpcm.formatTag = media::WAVE_FORMAT_ADPCM;
    // Halving the channels or the rate gives 2, and halving both gives 4. The ratio alone does not
    // decide: 22050 Hz into 11025 Hz is a halving too and still gives -1, as does 8-bit sound even
    // between equal formats. The sound is never spread to more channels or a higher rate. Overlay
    // refuses the 11025 Hz pair with an exception.
    const std::vector<Case> cases = {
        { WaveFormat::pcm(22050, 1, 16), WaveFormat::pcm(22050, 1, 16), 1 },
        { WaveFormat::pcm(44100, 2, 16), WaveFormat::pcm(44100, 2, 16), 1 },
        { WaveFormat::pcm(22050, 1, 16), WaveFormat::pcm(22050, 2, 16), 2 },
        { WaveFormat::pcm(22050, 1, 16), WaveFormat::pcm(44100, 1, 16), 2 },
        { WaveFormat::pcm(22050, 2, 16), WaveFormat::pcm(44100, 2, 16), 2 },
        { WaveFormat::pcm(22050, 1, 16), WaveFormat::pcm(44100, 2, 16), 4 },
        { WaveFormat::pcm(22050, 2, 16), WaveFormat::pcm(22050, 1, 16), -1 },
        { WaveFormat::pcm(44100, 1, 16), WaveFormat::pcm(22050, 1, 16), -1 },
        { WaveFormat::pcm(11025, 1, 16), WaveFormat::pcm(22050, 1, 16), -1 },
        { WaveFormat::pcm(22050, 1, 16), WaveFormat::pcm(22050, 1, 8), -1 },
        { WaveFormat::pcm(22050, 1, 8), WaveFormat::pcm(22050, 1, 8), -1 },
        { WaveFormat::pcm(22050, 1, 16), adpcm, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WavEditor::conversionStep(c.dest, c.src), c.step)
            << c.dest.channels << "/" << c.dest.samplesPerSec << " <- " << c.src.channels << "/"
            << c.src.samplesPerSec << " tag " << c.src.formatTag << " bits " << c.src.bitsPerSample;
}

TEST_F(WavEditorTest, DiagnosticsDescribeFormatAndChunks)
{
    struct Case {
        std::uint16_t tag;
        std::uint16_t channels;
        std::uint32_t rate;
        const char* text;
        int bytesPerSecond;
    };
    // The byte rate is rate * channels * 2 for these 16-bit formats, whatever the tag: 8000 * 6 *
    // 2 = 96000. One and two channels are written as words, more as a number.
    const std::vector<Case> cases = {
        { 1, 1, 22050, "22050Hz mono PCM/uncompressed", 44100 },
        { 1, 2, 44100, "44100Hz stereo PCM/uncompressed", 176400 },
        { 2, 6, 8000, "8000Hz 6 channels Microsoft ADPCM", 96000 },
        { 7, 1, 8000, "8000Hz mono ITU G.711 \u00b5-law", 16000 },
        { 85, 1, 22050, "22050Hz mono Unknown", 44100 },
        { 65535, 1, 22050, "22050Hz mono Experimental", 44100 },
    };
    for (const Case& c : cases) {
        Bytes fmt = testing_support::pcmFormat(c.channels, c.rate, 16);
        // The tag is stored low byte first: 85 becomes 0x55, 0x00 and 65535 becomes 0xFF, 0xFF.
        fmt[0] = static_cast<std::uint8_t>(c.tag);
        fmt[1] = static_cast<std::uint8_t>(c.tag >> 8);
        WavEditor editor(
            fileInfo(writeFile(dir, "f.wav", RiffBuilder().chunk("fmt ", fmt).chunk("data", {}).bytes())));
        editor.readHeader();
        EXPECT_EQ(editor.formatToString(), QString::fromUtf8(c.text));
        EXPECT_EQ(editor.getBytesPerSecond(), c.bytesPerSecond);
        EXPECT_EQ(editor.isPcmUncompressed(), c.tag == 1);
    }

    Bytes bext(802, 0);
    bext[0] = 'T';
    bext[256] = 'S';
    const Bytes bytes = RiffBuilder()
                            .chunk("bext", bext)
                            .chunk("fmt ", testing_support::pcmFormat(1, 22050, 16))
                            .chunk("LIST", Bytes(5, 0))
                            .chunk("data", Bytes(40, 0))
                            .bytes();
    WavEditor editor(fileInfo(writeFile(dir, "chunks.wav", bytes)));
    // The numbers in front are the offsets of the chunk contents. After bext, 20 + 802 + 8 = 830;
    // after fmt, 830 + 16 + 8 = 854; after the 5-byte LIST, its pad byte adds one, so 854 + 5 + 1
    // + 8 = 868. LIST is printed as its four id bytes read as a little-endian number.
    const QString expected = QString("8: RIFF (%1)\r\n").arg(bytes.size() - 8)
        + "20: bext (802)\r\n830: fmt (16)\r\n   22050Hz mono PCM/uncompressed\r\n"
          "854: 1414744396 (5)\r\n868: data (40)\r\n"
          "bext (802 bytes):\r\nspeaker=S\r\nTitle=T\r\n";
    // No readHeader() call comes first, so ToString() has to gather the format, chunks and tags
    // itself.
    EXPECT_EQ(editor.ToString().toStdString(), expected.toStdString());
    EXPECT_EQ(editor.listChunks(), "");
}

} // namespace

namespace {

TEST_F(WavEditorTest, DamagedFilesGetTheAnswerEveryWavReaderGives)
{
    for (const auto& c : testing_support::malformedWavCases()) {
        WavEditor editor(fileInfo(writeFile(dir, "damaged.wav", c.file)));
        // Handled before the accepted flag is looked at, because the editor's answer here does not
        // depend on that flag.
        if (c.name == "no data chunk") {
            // A file without samples is a wave file of no length to the editor.
            editor.readHeader();
            EXPECT_EQ(editor.Duration(), 0);
            continue;
        }
        if (!c.accepted) {
            EXPECT_THROW(editor.readHeader(), Exception) << c.name;
            continue;
        }
        ASSERT_NO_THROW(editor.readHeader()) << c.name;
        // The lengths assume 16000 bytes per second and the sample bytes that the case declares:
        // 8000 of them would give 5000000.
        EXPECT_EQ(editor.Duration(), static_cast<std::int64_t>(c.dataBytes * 10'000'000 / 16000)) << c.name;
    }
}

} // namespace
