/*
 * Drives the AVI writer through AviWriterSlot as a caller would: create, add pictures and audio,
 * close. Files go into the fixture's scratch folder, and many finished ones are read back with the
 * RIFF reader, ffprobe or FFmpeg. The cases separate two outcomes of a bad call: a refusal, after
 * which the same AVI goes on and closes normally, and a failure, which spoils the AVI so that
 * close drops it. Counts are read from slot.writer() before closeAvi(), since the writer is gone
 * afterwards.
 */
#include "avi/AviWriterSlot.h"
#include "platform/vfw/AviErr.h"
#include "platform/vfw/tests/DibFixtures.h"
#include "platform/vfw/tests/RiffTree.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/MalformedWavFiles.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform::vfw;
using namespace testing_support;
using namespace vfw_fixtures;
using zavrec::AviWriterSlot;
using zavrec::E_AVI_WRONG_STATE;
namespace fs = std::filesystem;

namespace {

// The handle is the vector's own buffer, not a copy, so the Bytes must live, unchanged in size,
// until the call that takes the handle returns.
std::uintptr_t handleOf(const Bytes& packedDib)
{
    return reinterpret_cast<std::uintptr_t>(packedDib.data());
}

std::size_t partFilesIn(const fs::path& folder)
{
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        n += entry.path().filename().string().find(".part-") != std::string::npos;
    return n;
}

// PCM samples of a tone at 8 or 16 bits.
Bytes toneBytes(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate, double seconds)
{
    const auto samples = sineSamples(440, rate, seconds, 8000, channels);
    if (bits == 16)
        return pcmBytes(samples);
    // Eight-bit WAV samples are unsigned with their middle at 0x80, so each 16-bit sample is
    // scaled down and moved up by 128: 8000 / 256 = 31 gives 159, and -8000 gives 97.
    Bytes out;
    for (const auto s : samples)
        out.push_back(static_cast<std::uint8_t>(0x80 + s / 256));
    return out;
}

// The header comes to 44 bytes: 12 for RIFF and WAVE, 8 + 16 for the format chunk, 8 for the data
// chunk header. Tests below use fixed offsets into it (format tag at 20, sample rate at 24,
// samples at 44), so a change of layout here would break them.
Bytes wavBytes(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate, double seconds)
{
    return RiffBuilder()
        .chunk("fmt ", pcmFormat(channels, rate, bits))
        .chunk("data", toneBytes(channels, bits, rate, seconds))
        .bytes();
}

// -1 when ffprobe did not give the value as a number ("N/A").
double numberOf(const testing_support::ProbeSection* stream, const std::string& key)
{
    if (!stream || !stream->contains(key))
        return -1;
    try {
        return std::stod(stream->at(key));
    } catch (const std::exception&) {
        return -1;
    }
}

std::string describe(const testing_support::ProbeResult& probed)
{
    std::string text = probed.errors;
    for (const auto& stream : probed.streams) {
        for (const auto& [key, value] : stream)
            text += key + "=" + value + " ";
        text += "\n";
    }
    return text;
}

// GoogleTest builds a new fixture for every test, so picture and paths start afresh. The members
// depend on their order: target is built from folder, and picture from pictureShape.
class AviWriter : public ::testing::Test {
protected:
    fs::path folder = TestEnvironment::makeScratchDir("avi");
    fs::path target = folder / "movie.avi";
    DibShape pictureShape { 64, 48, 24 };
    Bytes picture = packedDib(pictureShape, 1);

    fs::path file(const std::string& name, const Bytes& bytes)
    {
        const auto path = folder / name;
        writeFileBytes(path, bytes);
        return path;
    }
    fs::path wav(const std::string& name, std::uint32_t rate, double seconds, std::uint16_t channels = 1)
    {
        return file(name, wavBytes(channels, 16, rate, seconds));
    }
};

} // namespace

TEST_F(AviWriter, FfprobeSeesTheFramesThePictureSizeAndTheAudioLength)
{
    AviWriterSlot slot;
    ASSERT_EQ(slot.createAvi(target, 100), 0);
    ASSERT_EQ(slot.addAviBitmap(handleOf(picture), 250), 0);
    ASSERT_EQ(slot.addAviImage(file("second.bmp", bmpFile(pictureShape, 99)), 100), 0);
    ASSERT_EQ(slot.addAviAudio(wav("voice.wav", 22050, 1.0), 0), 0);
    // The durations give 250 / 100 = 2 frames and 100 / 100 = 1, three in all; the WAV holds 1.0 s
    // x 22050 = 22050 samples.
    EXPECT_EQ(slot.writer()->framesWritten(), 3);
    EXPECT_EQ(slot.writer()->samplesWritten(), 22050);
    ASSERT_EQ(slot.closeAvi(), 0);
    EXPECT_EQ(slot.writer(), nullptr);

    // One picture, one empty frame that repeats it, the second picture.
    const auto root = readRiff(readFileBytes(target));
    // Only the picture chunks are collected, as the WAV's samples lie in the same movi list. The
    // empty chunk must be there, not left out, because it holds the place of the second frame in
    // time.
    std::vector<std::size_t> videoChunks;
    for (const auto& c : root.find("movi")->children)
        if (c.id == "00db")
            videoChunks.push_back(c.data.size());
    EXPECT_EQ(
        videoChunks, (std::vector<std::size_t> { imageBytes(pictureShape), 0, imageBytes(pictureShape) }));

    const auto probed = testing_support::ffprobe(target);
    ASSERT_TRUE(probed) << "ffprobe did not run";
    ASSERT_EQ(probed->exitCode, 0) << probed->errors;
    EXPECT_EQ(probed->errors, "");
    SCOPED_TRACE(describe(*probed));
    const auto* video = probed->stream("video");
    const auto* audio = probed->stream("audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->at("codec_name"), "rawvideo");
    EXPECT_EQ(numberOf(video, "width"), 64);
    EXPECT_EQ(numberOf(video, "height"), 48);
    EXPECT_EQ(numberOf(video, "nb_frames"), 3);
    EXPECT_NEAR(numberOf(video, "duration"), 0.3, 1e-6);
    EXPECT_EQ(audio->at("codec_name"), "pcm_s16le");
    EXPECT_EQ(numberOf(audio, "sample_rate"), 22050);
    // ffprobe estimates an AVI's audio duration from its bit rate; its sample count is exact.
    EXPECT_EQ(numberOf(audio, "nb_frames") / numberOf(audio, "sample_rate"), 1.0);
}

TEST_F(AviWriter, EachPictureTakesItsDurationOverTheFrameLengthInFramesAtLeastOne)
{
    struct Case {
        std::int32_t frameLength;
        std::int32_t duration;
        std::int64_t frames;
    };
    // The division drops the remainder: 250 / 100 is 2 and 100 / 40 is 2. What comes out below
    // one, such as 50 / 100 = 0 or -500 / 100 = -5, is raised to one frame.
    const Case cases[] = {
        { 100, 250, 2 },
        { 100, 50, 1 },
        { 100, 100, 1 },
        { 100, 1000, 10 },
        { 40, 100, 2 },
        { 100, 0, 1 },
        { 100, -500, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.duration << " ms at " << c.frameLength << " ms a frame");
        AviWriterSlot slot;
        ASSERT_EQ(slot.createAvi(target, c.frameLength), 0);
        ASSERT_EQ(slot.addAviBitmap(handleOf(picture), c.duration), 0);
        EXPECT_EQ(slot.writer()->framesWritten(), c.frames);
        // The second add shows that the dropped remainder is not carried over: two pictures of 250
        // ms at 100 ms a frame make 4 frames, although 500 ms would hold 5.
        ASSERT_EQ(slot.addAviBitmap(handleOf(picture), c.duration), 0);
        EXPECT_EQ(slot.writer()->framesWritten(), 2 * c.frames);
        ASSERT_EQ(slot.closeAvi(), 0);
    }
}

// Covers a slot in which nothing was created and one already in use. Closing an empty slot counts
// as success, while adding to it is answered with E_AVI_WRONG_STATE even though the arguments are
// good.
TEST_F(AviWriter, CallsWithoutAWriterAndASecondCreateAnswerTheStateError)
{
    AviWriterSlot slot;
    EXPECT_EQ(slot.closeAvi(), 0);
    EXPECT_EQ(slot.addAviBitmap(handleOf(picture), 100), E_AVI_WRONG_STATE);
    EXPECT_EQ(slot.addAviImage(file("a.bmp", bmpFile(pictureShape)), 100), E_AVI_WRONG_STATE);
    EXPECT_EQ(slot.addAviAudio(wav("a.wav", 8000, 0.1), 0), E_AVI_WRONG_STATE);

    ASSERT_EQ(slot.createAvi(target, 100), 0);
    ASSERT_EQ(slot.addAviBitmap(handleOf(picture), 100), 0);
    EXPECT_EQ(slot.createAvi(folder / "other.avi", 100), E_AVI_WRONG_STATE);
    // The first AVI is still open and goes on taking pictures.
    ASSERT_EQ(slot.addAviBitmap(handleOf(picture), 100), 0);
    ASSERT_EQ(slot.closeAvi(), 0);
    EXPECT_FALSE(fs::exists(folder / "other.avi"));
    const auto probed = testing_support::ffprobe(target);
    ASSERT_TRUE(probed);
    EXPECT_EQ(numberOf(probed->stream("video"), "nb_frames"), 2);
}

// After a failed create the slot still holds a writer, only without an open AVI. Adds therefore
// answer AVIERR_BADHANDLE, not E_AVI_WRONG_STATE, and another create is refused until closeAvi()
// has emptied the slot; that close returns 0 because there is no AVI to finish.
TEST_F(AviWriter, AFailedCreateLeavesAWriterWithoutAviUntilClose)
{
    struct Case {
        const char* name;
        fs::path target;
        std::int32_t frameLength;
        std::int32_t expected;
    };
    const Case cases[] = {
        { "a folder that does not exist", folder / "missing" / "movie.avi", 100, AVIERR_FILEOPEN },
        { "a folder as target", folder, 100, AVIERR_FILEOPEN },
        { "a frame length of 0", target, 0, AVIERR_BADPARAM },
        { "a negative frame length", target, -40, AVIERR_BADPARAM },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AviWriterSlot slot;
        EXPECT_EQ(slot.createAvi(c.target, c.frameLength), c.expected);
        EXPECT_EQ(slot.addAviBitmap(handleOf(picture), 100), AVIERR_BADHANDLE);
        EXPECT_EQ(slot.addAviImage(file("a.bmp", bmpFile(pictureShape)), 100), AVIERR_BADHANDLE);
        EXPECT_EQ(slot.addAviAudio(wav("a.wav", 8000, 0.1), 0), AVIERR_BADHANDLE);
        EXPECT_EQ(slot.createAvi(target, 100), E_AVI_WRONG_STATE);
        EXPECT_EQ(slot.closeAvi(), 0);
        EXPECT_FALSE(fs::exists(target));
        // The same slot works again after the close, and an AVI without a single picture or sample
        // still closes with 0.
        ASSERT_EQ(slot.createAvi(target, 100), 0);
        EXPECT_EQ(slot.closeAvi(), 0);
        // Removed because the next case checks that a failed create leaves no file at target.
        fs::remove(target);
        EXPECT_EQ(partFilesIn(folder), 0u);
    }
}

// Each case makes one bad call between two rounds of good ones. The answer must be the expected
// code, the error flag must stay clear, and the counts must show only the good calls: 2 frames and
// 2 x 4410 samples.
TEST_F(AviWriter, RefusedInputsLeaveTheAviUsable)
{
    // The first audio added in each case, so it fixes the format (mono, 16 bits, 22050 Hz) that
    // later WAV files must match.
    const auto canonical = wavBytes(1, 16, 22050, 0.2);
    using Call = std::function<std::int32_t(AviWriterSlot&)>;
    struct Case {
        const char* name;
        Call call;
        std::int32_t expected;
    };
    const Bytes notABitmap(64, 0x5a);
    const Bytes otherSize = packedDib({ 32, 48, 24 });
    const Bytes otherDepth = packedDib({ 64, 48, 32 });
    // A negative height means rows stored from the top down. The byte count equals that of the
    // accepted picture, so comparing sizes in bytes would not notice it.
    const Bytes topDown = packedDib({ 64, -48, 24 });
    const Case cases[] = {
        { "no bitmap", [&](AviWriterSlot& s) { return s.addAviBitmap(0, 100); }, AVIERR_BADPARAM },
        { "a block that is not a bitmap",
            [&](AviWriterSlot& s) { return s.addAviBitmap(handleOf(notABitmap), 100); }, AVIERR_BADPARAM },
        { "a picture of another size",
            [&](AviWriterSlot& s) { return s.addAviBitmap(handleOf(otherSize), 100); }, AVIERR_BADFORMAT },
        { "a picture of another depth",
            [&](AviWriterSlot& s) { return s.addAviBitmap(handleOf(otherDepth), 100); }, AVIERR_BADFORMAT },
        { "a picture stored the other way up",
            [&](AviWriterSlot& s) { return s.addAviBitmap(handleOf(topDown), 100); }, AVIERR_BADFORMAT },
        { "a BMP of another size",
            [&](AviWriterSlot& s) {
                return s.addAviImage(file("small.bmp", bmpFile({ 8, 8, 24 })), 100);
            },
            AVIERR_BADFORMAT },
        { "a file that is not a BMP",
            [&](AviWriterSlot& s) { return s.addAviImage(file("sound.bmp", canonical), 100); },
            AVIERR_BADPARAM },
        { "a BMP cut short",
            [&](AviWriterSlot& s) {
                // Only the last 10 bytes of the rows are missing; the headers are whole and still
                // announce the full picture.
                const auto bytes = bmpFile(pictureShape);
                return s.addAviImage(file("cut.bmp", Bytes(bytes.begin(), bytes.end() - 10)), 100);
            },
            AVIERR_BADPARAM },
        { "a missing BMP", [&](AviWriterSlot& s) { return s.addAviImage(folder / "none.bmp", 100); },
            AVIERR_BADPARAM },
        { "no WAV path", [&](AviWriterSlot& s) { return s.addAviAudio({}, 0); }, AVIERR_BADPARAM },
        { "audio of another sample rate",
            [&](AviWriterSlot& s) { return s.addAviAudio(wav("b.wav", 44100, 0.1), 0); }, AVIERR_BADFORMAT },
        { "audio in stereo", [&](AviWriterSlot& s) { return s.addAviAudio(wav("c.wav", 22050, 0.1, 2), 0); },
            AVIERR_BADFORMAT },
        { "a WAV whose fmt chunk is empty",
            [&](AviWriterSlot& s) {
                const Bytes samples(canonical.begin() + 44, canonical.end());
                return s.addAviAudio(
                    file("nofmt.wav", RiffBuilder().chunk("fmt ", {}).chunk("data", samples).bytes()), 0);
            },
            AVIERR_BADFORMAT },
        { "an ADPCM WAV",
            [&](AviWriterSlot& s) {
                auto bytes = canonical;
                bytes[20] = 2; // the format tag
                return s.addAviAudio(file("adpcm.wav", bytes), 0);
            },
            AVIERR_BADFORMAT },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(target);
        AviWriterSlot slot;
        ASSERT_EQ(slot.createAvi(target, 100), 0);
        ASSERT_EQ(slot.addAviBitmap(handleOf(picture), 100), 0);
        ASSERT_EQ(slot.addAviAudio(file("first.wav", canonical), 0), 0);

        EXPECT_EQ(c.call(slot), c.expected);
        // A clear flag is what tells a refusal from a failure: with it set, the adds below would
        // return AVIERR_ERROR and the close would drop the file.
        EXPECT_FALSE(slot.writer()->errorFlag());

        EXPECT_EQ(slot.addAviBitmap(handleOf(picture), 100), 0);
        EXPECT_EQ(slot.addAviAudio(file("first.wav", canonical), 0), 0);
        EXPECT_EQ(slot.writer()->framesWritten(), 2);
        EXPECT_EQ(slot.writer()->samplesWritten(), 2 * 4410);
        ASSERT_EQ(slot.closeAvi(), 0);
        EXPECT_NO_THROW(readRiff(readFileBytes(target)));
    }
}

// A WAV that cannot be opened is a failure, unlike the missing BMP above, which is merely refused.
// The first call reports the cause, AVIERR_FILEOPEN; later valid adds get AVIERR_ERROR and write
// nothing.
TEST_F(AviWriter, AFailureSpoilsTheAviAndCloseLeavesTheTargetAsItWas)
{
    const Bytes old { 'o', 'l', 'd' };
    file("movie.avi", old);
    AviWriterSlot slot;
    ASSERT_EQ(slot.createAvi(target, 100), 0);
    ASSERT_EQ(slot.addAviBitmap(handleOf(picture), 100), 0);

    EXPECT_EQ(slot.addAviAudio(folder / "missing.wav", 0), AVIERR_FILEOPEN);
    EXPECT_TRUE(slot.writer()->errorFlag());
    EXPECT_EQ(slot.addAviBitmap(handleOf(picture), 100), AVIERR_ERROR);
    EXPECT_EQ(slot.addAviImage(file("a.bmp", bmpFile(pictureShape)), 100), AVIERR_ERROR);
    EXPECT_EQ(slot.addAviAudio(wav("a.wav", 22050, 0.1), 0), AVIERR_ERROR);
    // The checks of the arguments still come first.
    EXPECT_EQ(slot.addAviBitmap(0, 100), AVIERR_BADPARAM);
    EXPECT_EQ(slot.writer()->framesWritten(), 1);

    EXPECT_EQ(slot.closeAvi(), AVIERR_ERROR) << "no file may claim to be complete";
    EXPECT_EQ(readFileBytes(target), old);
    EXPECT_EQ(partFilesIn(folder), 0u);
    // The close that reported the error also emptied the slot, so a second one has nothing to
    // finish.
    EXPECT_EQ(slot.closeAvi(), 0);
}

// An add is accepted or refused as a whole: 200 ms needs a picture and a repeat, and neither may
// be left behind when both do not fit. Refusal for size is no failure, so the three earlier
// pictures still end up in a finished file.
TEST_F(AviWriter, TheSizeLimitRefusesAWholeAddAndKeepsWhatWasWritten)
{
    const std::uint64_t frameCost = AviFile::chunkCost(imageBytes(pictureShape));
    // Room for three pictures and one empty repeat frame, but not for a fourth picture.
    const std::uint64_t limit = 4096 + 12 + 8 + 3 * frameCost + AviFile::chunkCost(0) + 8;
    AviWriterSlot slot(limit);
    ASSERT_EQ(slot.createAvi(target, 100), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(slot.addAviBitmap(handleOf(picture), 100), 0);
    // A picture with its repeat no longer fits, even though the repeat alone would.
    EXPECT_EQ(slot.addAviBitmap(handleOf(picture), 200), AVIERR_BADSIZE);
    EXPECT_EQ(slot.addAviAudio(wav("a.wav", 22050, 1.0), 0), AVIERR_BADSIZE);
    EXPECT_FALSE(slot.writer()->errorFlag());
    EXPECT_EQ(slot.writer()->framesWritten(), 3);
    EXPECT_EQ(slot.writer()->samplesWritten(), 0);
    ASSERT_EQ(slot.closeAvi(), 0);

    EXPECT_LE(fs::file_size(target), limit);
    const auto probed = testing_support::ffprobe(target);
    ASSERT_TRUE(probed);
    ASSERT_EQ(probed->exitCode, 0) << probed->errors;
    EXPECT_EQ(numberOf(probed->stream("video"), "nb_frames"), 3);
    // The refused WAV would have been the first audio, so no audio stream may be left over from
    // it.
    EXPECT_EQ(probed->stream("audio"), nullptr);
}

TEST_F(AviWriter, AudioAddedAtALaterStartIsPrecededBySilence)
{
    struct Case {
        std::uint16_t channels;
        std::uint16_t bits;
        std::uint32_t rate;
        std::uint8_t silence;
    };
    const Case cases[] = { { 1, 16, 22050, 0 }, { 2, 16, 22050, 0 }, { 1, 8, 8000, 0x80 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels of " << c.bits << " bits");
        fs::remove(target);
        const auto part = file("part.wav", wavBytes(c.channels, c.bits, c.rate, 0.2));
        const auto tone = toneBytes(c.channels, c.bits, c.rate, 0.2);
        AviWriterSlot slot;
        ASSERT_EQ(slot.createAvi(target, 100), 0);
        // 600 ms of silence, the tone, then at 100 ms (already covered) the tone again right
        // after the first.
        ASSERT_EQ(slot.addAviAudio(part, 600), 0);
        ASSERT_EQ(slot.addAviAudio(part, 100), 0);
        // 0.6 s of silence and two tones of 0.2 s make 1.0 s, so the count equals the rate: 13230
        // + 4410 + 4410 = 22050. Stereo gives the same number, since a sample here counts once for
        // both channels.
        EXPECT_EQ(slot.writer()->samplesWritten(), c.rate);
        ASSERT_EQ(slot.closeAvi(), 0);

        // No picture was added, so every chunk in the movi list is audio, and joining them gives
        // the whole sound however the writer split it.
        Bytes audio;
        const auto root = readRiff(readFileBytes(target));
        for (const auto& chunk : root.find("movi")->children)
            audio.insert(audio.end(), chunk.data.begin(), chunk.data.end());
        Bytes expected(c.rate * 6 / 10 * c.channels * c.bits / 8, c.silence);
        expected.insert(expected.end(), tone.begin(), tone.end());
        expected.insert(expected.end(), tone.begin(), tone.end());
        EXPECT_EQ(audio, expected);

        const auto probed = testing_support::ffprobe(target);
        ASSERT_TRUE(probed);
        EXPECT_EQ(numberOf(probed->stream("audio"), "channels"), c.channels);
        EXPECT_EQ(numberOf(probed->stream("audio"), "nb_frames"), c.rate);
    }
}

// The first audio of a video decides its audio stream: a damaged WAV gets the answer every WAV
// reader of the system gives, and what is refused leaves an AVI that players still read. Every
// case writes a movie of its own; FFmpeg then reads them all in one run.
TEST_F(AviWriter, DamagedWavFilesAsTheFirstAudio)
{
    auto cases = malformedWavCases();
    Bytes absurdRate = wavBytes(1, 16, 8000, 0.01);
    for (int i = 0; i < 4; ++i)
        absurdRate[24 + i] = 0xFF; // 0xFFFFFFFF samples a second
    cases.push_back({ "0xFFFFFFFF samples a second", absurdRate, false, 0 });
    // "-v error" limits the output to errors, which the search for file names at the end relies
    // on.
    std::vector<std::string> read { "ffmpeg", "-v", "error", "-nostdin" };
    std::vector<fs::path> movies;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The number is taken before the path is appended, so movies[i] belongs to cases[i]; the
        // last loop uses that to name the case.
        movies.push_back(folder / ("case" + std::to_string(movies.size()) + ".avi"));
        AviWriterSlot slot;
        ASSERT_EQ(slot.createAvi(movies.back(), 100), 0);
        ASSERT_EQ(slot.addAviBitmap(handleOf(picture), 100), 0);
        EXPECT_EQ(slot.addAviAudio(file("case.wav", c.file), 0), c.accepted ? 0 : AVIERR_BADFORMAT);
        EXPECT_EQ(slot.writer()->samplesWritten(), static_cast<std::int64_t>(c.dataBytes / 2));
        ASSERT_EQ(slot.closeAvi(), 0);
        EXPECT_NO_THROW(readRiff(readFileBytes(movies.back())));
        read.insert(read.end(), { "-i", movies.back().string() });
    }
    // Every packet of every stream of every movie, demuxed and thrown away.
    for (std::size_t i = 0; i < movies.size(); ++i)
        read.insert(read.end(), { "-map", std::to_string(i) });
    read.insert(read.end(), { "-c", "copy", "-f", "null", "-" });
    const ProgramOutput out = runProgram(read, std::chrono::seconds(60));
    EXPECT_EQ(out.exitCode, 0) << out.err;
    // In a joint run the exit code does not tell which file was bad, so the error text is searched
    // for each name. With the extension included, case1.avi is not found inside case11.avi.
    for (std::size_t i = 0; i < movies.size(); ++i)
        EXPECT_EQ(out.err.find(movies[i].filename().string()), std::string::npos)
            << cases[i].name << ": " << out.err;
}
