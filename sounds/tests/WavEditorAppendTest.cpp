/*
 * Runs WavEditor::appendFiles on small WAV files written to a scratch directory and compares the
 * target on disk with a result worked out separately. interleaved() supplies the tones,
 * everyStep() models the conversion by picking every n-th sample, and cutShort() makes data that
 * may end inside a frame. The tests for refused input and for the full disk keep the target's
 * earlier bytes and expect exactly these afterwards, so an append either succeeds as a whole or
 * changes nothing.
 */
#include <gtest/gtest.h>

#include "common/EInOutError.h"
#include "common/OzException.h"
#include "sounds/WavEditor.h"
#include "sounds/tests/WavFixtures.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/FileSizeLimit.h"

#include <cmath>

// Appending the samples of other WAV files: conversion steps, refused inputs, chunks behind the
// data, a full disk and progress. sox and ffprobe read the results.

using namespace tellora;
using namespace wav_fixtures;
using testing_support::RiffBuilder;

namespace {

using Samples = std::vector<std::int16_t>;

class WavEditorAppendTest : public ::testing::Test {
protected:
    fs::path dir = testing_support::TestEnvironment::makeScratchDir("append");
};

// Two tones, so that a test sees which channel was kept.
Samples interleaved(std::uint32_t rate, std::uint16_t channels, double seconds)
{
    const Samples left = testing_support::sineSamples(440, rate, seconds, 9000);
    const Samples right = testing_support::sineSamples(1250, rate, seconds, 4000);
    Samples out;
    // One index serves both tones, which works because they are made with the same rate and
    // length.
    for (std::size_t i = 0; i < left.size(); ++i) {
        out.push_back(left[i]);
        if (channels == 2)
            out.push_back(static_cast<std::int16_t>(right[i] + 1)); // never equal to the left
    }
    return out;
}

// Expected outcome of a conversion. With step 4 on 44,100 Hz stereo, L0 R0 L1 R1 L2 R2 gives L0,
// L2 and so on. The step must be at least 1, or the loop does not end.
Samples everyStep(const Samples& samples, int step)
{
    Samples out;
    for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(step))
        out.push_back(samples[i]);
    return out;
}

std::string soxSamples(const fs::path& file)
{
    // sox prints the number of samples per channel, so callers compare the text with a count of
    // frames, not of single values. Only the first line is returned, without its line end.
    const auto out = testing_support::runProgram({ "sox", "--i", "-s", file.string() });
    EXPECT_EQ(out.exitCode, 0) << out.err;
    return out.out.substr(0, out.out.find('\n'));
}

TEST_F(WavEditorAppendTest, StepsTakeTheExpectedSamples)
{
    struct Case {
        std::uint32_t destRate;
        std::uint16_t destChannels;
        std::uint32_t srcRate;
        std::uint16_t srcChannels;
        int step;
    };
    // The step counts interleaved source values. It is the rate ratio, times two when stereo goes
    // into a mono target: 44100 / 22050 * 2 = 4. With a stereo source and a stereo target at step
    // 2, L0 lands in the left channel, L1 in the right, L2 in the left again.
    const std::vector<Case> cases = {
        { 22050, 1, 22050, 1, 1 },
        { 22050, 1, 22050, 2, 2 }, // the first channel
        { 22050, 1, 44100, 1, 2 }, // every second sample
        { 22050, 1, 44100, 2, 4 }, // the first channel of every second frame
        { 22050, 2, 44100, 2, 2 }, // first-channel samples fill both channels in turn
        { 44100, 2, 44100, 2, 1 },
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.srcRate) + "x" + std::to_string(c.srcChannels) + "-to-"
            + std::to_string(c.destRate) + "x" + std::to_string(c.destChannels);
        const Samples old = interleaved(c.destRate, c.destChannels, 0.2);
        // 0.31 s: the last block is a partial one.
        const Samples src = interleaved(c.srcRate, c.srcChannels, 0.31);
        const fs::path target
            = writeFile(dir, name + ".wav", recorderWav(c.destRate, c.destChannels, bytesOf(old)));
        const fs::path input = dir / (name + "-in.wav");
        testing_support::writePcmWav(input, c.srcRate, c.srcChannels, src);

        WavEditor editor(fileInfo(target));
        ASSERT_TRUE(editor.appendFiles({ fileInfo(input) }, nullptr)) << name;

        Samples expected = old;
        const Samples added = everyStep(src, c.step);
        expected.insert(expected.end(), added.begin(), added.end());
        EXPECT_EQ(samplesOf(target), expected) << name;

        // Rounds down: the step 2 conversion into stereo can end on a lone left sample, which is
        // not a whole frame.
        const std::size_t frames = expected.size() / c.destChannels;
        EXPECT_EQ(soxSamples(target), std::to_string(frames)) << name;
        const auto probe = testing_support::ffprobe(target);
        ASSERT_TRUE(probe && probe->stream("audio")) << name;
        // The tolerance of 0.0001 s is about two frames at 22,050 Hz and allows for the decimals
        // in the text that ffprobe prints.
        EXPECT_NEAR(std::stod(probe->stream("audio")->at("duration")), double(frames) / c.destRate, 1e-4)
            << name;
        // Duration counts units of 100 ns, ten million to the second. Multiplying before dividing
        // keeps the fraction of a second, and both sides round down alike, so an exact comparison
        // is possible.
        EXPECT_EQ(editor.Duration(), static_cast<std::int64_t>(frames * 10'000'000ull / c.destRate)) << name;
    }
}

TEST_F(WavEditorAppendTest, RefusedInputLeavesTheFileAsItWas)
{
    const Bytes before = recorderWav(22050, 1, bytesOf(interleaved(22050, 1, 0.1)));
    const fs::path target = writeFile(dir, "target.wav", before);
    const fs::path good = dir / "good.wav";
    testing_support::writePcmWav(good, 22050, 1, interleaved(22050, 1, 0.2));
    // The format tag is the first field of the fmt content, low byte first, so setting byte 0
    // turns tag 1 (PCM) into 2.
    Bytes adpcmFormat = testing_support::pcmFormat(1, 22050, 4);
    adpcmFormat[0] = 2;
    // Each entry breaks one condition: 8 bits per sample, a format tag other than PCM, and a rate
    // below the target's, which no step of whole samples can reach.
    const std::vector<std::pair<std::string, Bytes>> refused = {
        { "eight.wav",
            RiffBuilder()
                .chunk("fmt ", testing_support::pcmFormat(1, 22050, 8))
                .chunk("data", Bytes(500, 128))
                .bytes() },
        { "adpcm.wav", RiffBuilder().chunk("fmt ", adpcmFormat).chunk("data", Bytes(512, 0)).bytes() },
        { "eleven.wav", testing_support::pcmWav(11025, 1, Samples(300, 5)) },
    };
    for (const auto& [name, bytes] : refused) {
        const fs::path bad = writeFile(dir, name, bytes);
        try {
            // The good file comes first: nothing of it may be written either.
            WavEditor(fileInfo(target)).appendFiles({ fileInfo(good), fileInfo(bad) }, nullptr);
            ADD_FAILURE() << name << " was appended";
        } catch (const OzException& e) {
            // The message has to name the refused file, not the good one listed before it.
            EXPECT_EQ(e.message().toStdString(), "This audio file can not be converted: " + bad.string());
        }
        EXPECT_EQ(testing_support::readFileBytes(target), before) << name;
    }
    // Nor can samples go into a file without a data chunk.
    const Bytes noData = RiffBuilder().chunk("fmt ", testing_support::pcmFormat(1, 22050, 16)).bytes();
    const fs::path formatOnly = writeFile(dir, "format-only.wav", noData);
    EXPECT_THROW(WavEditor(fileInfo(formatOnly)).appendFiles({ fileInfo(good) }, nullptr), Exception);
    EXPECT_EQ(testing_support::readFileBytes(formatOnly), noData);
    // Nor can a file be appended to itself while it is edited.
    EXPECT_THROW(WavEditor(fileInfo(target)).appendFiles({ fileInfo(target) }, nullptr), EInOutError);
    EXPECT_EQ(testing_support::readFileBytes(target), before);
}

// Samples of a take cut short: `bytes` bytes of them, the last frame incomplete.
Bytes cutShort(const Samples& samples, std::size_t bytes)
{
    Bytes out = bytesOf(samples);
    // The size must not exceed that of the samples, as resize would then add zeros instead of
    // cutting.
    out.resize(bytes);
    return out;
}

TEST_F(WavEditorAppendTest, AppendedSamplesStartOnAWholeFrame)
{
    // A take may end inside a sample frame (a recording cut short); the stray bytes are dropped
    // so that the appended samples keep their place in the frame.
    const Samples mono = interleaved(22050, 1, 0.01), stereo = interleaved(22050, 2, 0.01);
    const Samples added1 = interleaved(22050, 1, 0.02), added2 = interleaved(22050, 2, 0.02);
    struct Case {
        std::string name;
        std::uint16_t channels;
        Bytes oldData; // the target's samples, perhaps ending inside a frame
        std::vector<Bytes> inputs; // the data of each appended file, in the target's format
        Samples expected;
    };
    auto join = [](std::initializer_list<Samples> parts) {
        Samples out;
        for (const Samples& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    auto firstSamples = [](const Samples& s, std::size_t n) { return Samples(s.begin(), s.begin() + n); };
    // A stereo frame has 4 bytes. 4 * 50 + 2 = 202 bytes are 50 frames and a lone left sample, so
    // 100 samples stay; 203 bytes leave the same 100. The last case cuts an input instead: of 122
    // bytes, 30 frames or 60 samples are taken before the next file begins.
    const std::vector<Case> cases = {
        { "mono, odd byte count", 1, cutShort(mono, 2 * 100 + 1), { bytesOf(added1) },
            join({ firstSamples(mono, 100), added1 }) },
        { "stereo, a lone left sample", 2, cutShort(stereo, 4 * 50 + 2), { bytesOf(added2) },
            join({ firstSamples(stereo, 100), added2 }) },
        { "stereo, three stray bytes", 2, cutShort(stereo, 4 * 50 + 3), { bytesOf(added2) },
            join({ firstSamples(stereo, 100), added2 }) },
        // An appended take cut short must not shift the one after it.
        { "stereo input ending on a left sample", 2, bytesOf(stereo),
            { cutShort(added2, 4 * 30 + 2), bytesOf(added2) },
            join({ stereo, firstSamples(added2, 60), added2 }) },
    };
    for (const Case& c : cases) {
        const fs::path target = writeFile(dir, "cut.wav", recorderWav(22050, c.channels, c.oldData));
        QList<IFileInfoPtr> inputs;
        for (std::size_t i = 0; i < c.inputs.size(); ++i)
            inputs.append(fileInfo(writeFile(dir, "in" + std::to_string(i) + ".wav",
                RiffBuilder()
                    .chunk("fmt ", testing_support::pcmFormat(c.channels, 22050, 16))
                    .chunk("data", c.inputs[i])
                    .bytes())));

        WavEditor editor(fileInfo(target));
        ASSERT_TRUE(editor.appendFiles(inputs, nullptr)) << c.name;

        EXPECT_EQ(samplesOf(target), c.expected) << c.name;
        const Bytes after = testing_support::readFileBytes(target);
        // The RIFF size at offset 4 counts everything behind itself, that is the file without its
        // first 8 bytes.
        EXPECT_EQ(u32At(after, 4), after.size() - 8) << c.name;
        const std::size_t frames = c.expected.size() / c.channels;
        EXPECT_EQ(soxSamples(target), std::to_string(frames)) << c.name;
        EXPECT_EQ(editor.Duration(), static_cast<std::int64_t>(frames * 10'000'000ull / 22050)) << c.name;
    }
}

TEST_F(WavEditorAppendTest, FewerNewBytesThanTheCutFrameLeaveAWellFormedFile)
{
    // Three stray bytes give way to one sample (a stereo 44,100 Hz frame taken at step 2): what
    // followed the data moves down and the file ends behind it.
    const Samples old = interleaved(22050, 2, 0.01);
    // The data chunk holds 203 bytes and a pad byte, 204 in all. Dropping the 3 stray bytes and
    // adding one sample of 2 gives 202, an even size without a pad, so the LIST has to move down
    // by 2 bytes.
    const Bytes before = RiffBuilder()
                             .chunk("fmt ", testing_support::pcmFormat(2, 22050, 16))
                             .chunk("data", cutShort(old, 4 * 50 + 3))
                             .list(RiffBuilder("INFO").chunk("INAM", Bytes { 'T', 'i', 't', 'l', 'e', 0 }))
                             .bytes();
    const fs::path target = writeFile(dir, "down.wav", before);
    const fs::path input = dir / "one.wav";
    // One stereo frame; step 2 takes only the first of its two values.
    testing_support::writePcmWav(input, 44100, 2, Samples { 1234, -1234 });

    ASSERT_TRUE(WavEditor(fileInfo(target)).appendFiles({ fileInfo(input) }, nullptr));

    const Bytes after = testing_support::readFileBytes(target);
    Samples expected(old.begin(), old.begin() + 100);
    expected.push_back(1234);
    EXPECT_EQ(samplesOf(target), expected);
    EXPECT_EQ(u32At(after, 4), after.size() - 8);
    const auto chunks = chunksOf(after);
    ASSERT_EQ(chunks.size(), 3u);
    ASSERT_TRUE(chunks[2].is("LIST"));
    // The LIST must end exactly at the end of the file, so no remains of the longer old file may
    // follow it.
    EXPECT_EQ(chunks[2].headerOffset + 8 + chunks[2].size, after.size());
    const auto probe = testing_support::ffprobe(target);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->formatValue("TAG:title"), "Title");
}

TEST_F(WavEditorAppendTest, AnInputWhoseDataCannotBeFoundIsRefused)
{
    const Bytes before = recorderWav(22050, 1, bytesOf(interleaved(22050, 1, 0.1)));
    const fs::path target = writeFile(dir, "target.wav", before);
    const fs::path good = dir / "good.wav";
    testing_support::writePcmWav(good, 22050, 1, interleaved(22050, 1, 0.2));

    // fmt, an odd-sized LIST (15 bytes, then its pad byte at 59), data.
    const Bytes listed
        = RiffBuilder()
              .chunk("fmt ", testing_support::pcmFormat(1, 22050, 16))
              .chunk("LIST", Bytes { 'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 'c' })
              .chunk("data", bytesOf(interleaved(22050, 1, 0.1)))
              .bytes();
    Bytes listTooLong = listed;
    // Bytes 40 to 43 are the LIST size, low byte first. It becomes 0x7FFFFFF0, almost 2 GB in a
    // file of a few kilobytes.
    listTooLong[40] = 0xF0;
    listTooLong[41] = 0xFF;
    listTooLong[42] = 0xFF;
    listTooLong[43] = 0x7F;
    Bytes padMissing = listed;
    // Without the pad byte the data chunk starts at the odd offset 59. A reader that rounds the 15
    // bytes up to 16 looks for the next header at 60 and misses it.
    padMissing.erase(padMissing.begin() + 59);
    // Lowering the low byte alone is enough as long as it is not zero; otherwise the next byte
    // would have to change too.
    padMissing[4] -= 1; // the RIFF size still fits the file
    const Bytes noData = RiffBuilder().chunk("fmt ", testing_support::pcmFormat(1, 22050, 16)).bytes();

    const std::vector<std::pair<std::string, Bytes>> damaged = {
        { "a LIST running past the end", listTooLong },
        { "an odd LIST without its pad byte", padMissing },
        { "no data chunk at all", noData },
    };
    for (const auto& [name, bytes] : damaged) {
        const fs::path bad = writeFile(dir, "damaged.wav", bytes);
        try {
            WavEditor(fileInfo(target)).appendFiles({ fileInfo(good), fileInfo(bad) }, nullptr);
            ADD_FAILURE() << name << " was appended";
        } catch (const Exception& e) {
            // Damaged structure is reported differently from a sound but unsuitable format, which
            // gives the message that the file can not be converted.
            EXPECT_EQ(e.message().toStdString(), "Not a valid wave file") << name;
        }
        EXPECT_EQ(testing_support::readFileBytes(target), before) << name;
    }
}

// A file whose data chunk is followed by an odd-sized LIST chunk with a title.
Bytes fileWithTrailingList(const Samples& samples)
{
    // The x behind the terminating zero makes the INAM content 7 bytes long, an odd size, while a
    // reader that stops at the zero still sees the title as Title.
    return RiffBuilder()
        .chunk("fmt ", testing_support::pcmFormat(1, 22050, 16))
        .chunk("data", bytesOf(samples))
        .list(RiffBuilder("INFO").chunk("INAM", Bytes { 'T', 'i', 't', 'l', 'e', 0, 'x' }))
        .bytes();
}

TEST_F(WavEditorAppendTest, ChunksBehindTheDataStayBehindTheNewSamples)
{
    const Samples old = interleaved(22050, 1, 0.1);
    const Bytes before = fileWithTrailingList(old);
    const fs::path target = writeFile(dir, "listed.wav", before);
    const Samples first = interleaved(22050, 1, 0.05), second = Samples(501, -7); // odd: a pad byte follows
    const fs::path a = dir / "a.wav", b = dir / "b.wav";
    testing_support::writePcmWav(a, 22050, 1, first);
    testing_support::writePcmWav(b, 22050, 1, second);

    ASSERT_TRUE(WavEditor(fileInfo(target)).appendFiles({ fileInfo(a), fileInfo(b) }, nullptr));

    const Bytes after = testing_support::readFileBytes(target);
    Samples expected = old;
    expected.insert(expected.end(), first.begin(), first.end());
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(samplesOf(target), expected);
    EXPECT_EQ(u32At(after, 4), after.size() - 8);
    const auto chunks = chunksOf(after);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_TRUE(chunks[2].is("LIST"));
    const auto oldChunks = chunksOf(before);
    // With both ends given, std::equal also compares the lengths: the LIST, up to the end of the
    // file, must be the same bytes at a new offset.
    EXPECT_TRUE(std::equal(before.begin() + oldChunks[2].headerOffset, before.end(),
        after.begin() + chunks[2].headerOffset, after.end()));
    EXPECT_EQ(chunks[2].headerOffset % 2, 0u);

    const auto probe = testing_support::ffprobe(target);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->formatValue("TAG:title"), "Title");
    EXPECT_NEAR(std::stod(probe->formatValue("duration")), expected.size() / 22050.0, 1e-4);
}

TEST_F(WavEditorAppendTest, FullDiskLeavesTheOldFile)
{
    const Bytes before = fileWithTrailingList(interleaved(22050, 1, 0.1));
    const fs::path target = writeFile(dir, "full.wav", before);
    const fs::path input = dir / "long.wav";
    testing_support::writePcmWav(input, 22050, 1, interleaved(22050, 1, 2.0));
    {
        // The input brings 2 s * 22,050 * 2 = 88,200 bytes, but the file may grow by only 20,000,
        // so the samples cannot all be written. The inner block ends the limit object's life
        // before the file is checked.
        testing_support::FileSizeLimit limit(before.size() + 20000);
        EXPECT_THROW(WavEditor(fileInfo(target)).appendFiles({ fileInfo(input) }, nullptr), EInOutError);
    }
    EXPECT_EQ(testing_support::readFileBytes(target), before);
    WavEditor reader(fileInfo(target));
    reader.readHeader();
    // 0.1 s in units of 100 ns: the header still describes the old length. This editor has
    // appended nothing, so readHeader() has to come first.
    EXPECT_EQ(reader.Duration(), 1'000'000);
}

TEST_F(WavEditorAppendTest, OneTickPerTenBlocksOfEachFirstDataChunk)
{
    const fs::path target = writeFile(dir, "ticks.wav", recorderWav(22050, 1, Bytes(1000, 0)));
    // 25 blocks in the first data chunk (ticks at blocks 0, 10 and 20), then a second data chunk
    // that does not tick; then a file of 5 blocks (one tick).
    const Samples firstChunk(25 * 1024, 11), secondChunk(3000, 22), other(5 * 1024, 33);
    const fs::path a = writeFile(dir, "a.wav",
        RiffBuilder()
            .chunk("fmt ", testing_support::pcmFormat(1, 22050, 16))
            .chunk("data", bytesOf(firstChunk))
            .chunk("JUNK", Bytes(10, 0))
            .chunk("data", bytesOf(secondChunk))
            .bytes());
    const fs::path b = dir / "b.wav";
    testing_support::writePcmWav(b, 22050, 1, other);

    TickCounter counter;
    WavEditor editor(fileInfo(target));
    ASSERT_TRUE(editor.appendFiles({ fileInfo(a), fileInfo(b) }, &counter));
    // Handles pending Qt events first, so that notifications still waiting in the queue are
    // counted too.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.ticks, 4);
    EXPECT_EQ(counter.messages, 4);

    const Samples samples = samplesOf(target);
    // Samples of the second data chunk are appended although they do not tick: 500 + 25,600 + 3000
    // + 5120 = 34,220.
    ASSERT_EQ(samples.size(), 500u + firstChunk.size() + secondChunk.size() + other.size());
    // The first sample behind the 25 blocks is already one of the second data chunk, so the JUNK
    // content between the two was not copied.
    EXPECT_EQ(samples[500 + firstChunk.size()], 22);
    EXPECT_EQ(samples.back(), 33);
}

} // namespace
