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
    for (std::size_t i = 0; i < left.size(); ++i) {
        out.push_back(left[i]);
        if (channels == 2)
            out.push_back(static_cast<std::int16_t>(right[i] + 1)); // never equal to the left
    }
    return out;
}

Samples everyStep(const Samples& samples, int step)
{
    Samples out;
    for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(step))
        out.push_back(samples[i]);
    return out;
}

std::string soxSamples(const fs::path& file)
{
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

        const std::size_t frames = expected.size() / c.destChannels;
        EXPECT_EQ(soxSamples(target), std::to_string(frames)) << name;
        const auto probe = testing_support::ffprobe(target);
        ASSERT_TRUE(probe && probe->stream("audio")) << name;
        EXPECT_NEAR(std::stod(probe->stream("audio")->at("duration")), double(frames) / c.destRate, 1e-4)
            << name;
        EXPECT_EQ(editor.Duration(), static_cast<std::int64_t>(frames * 10'000'000ull / c.destRate)) << name;
    }
}

TEST_F(WavEditorAppendTest, RefusedInputLeavesTheFileAsItWas)
{
    const Bytes before = recorderWav(22050, 1, bytesOf(interleaved(22050, 1, 0.1)));
    const fs::path target = writeFile(dir, "target.wav", before);
    const fs::path good = dir / "good.wav";
    testing_support::writePcmWav(good, 22050, 1, interleaved(22050, 1, 0.2));
    Bytes adpcmFormat = testing_support::pcmFormat(1, 22050, 4);
    adpcmFormat[0] = 2;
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

// A file whose data chunk is followed by an odd-sized LIST chunk with a title.
Bytes fileWithTrailingList(const Samples& samples)
{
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
        testing_support::FileSizeLimit limit(before.size() + 20000);
        EXPECT_THROW(WavEditor(fileInfo(target)).appendFiles({ fileInfo(input) }, nullptr), EInOutError);
    }
    EXPECT_EQ(testing_support::readFileBytes(target), before);
    WavEditor reader(fileInfo(target));
    reader.readHeader();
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
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.ticks, 4);
    EXPECT_EQ(counter.messages, 4);

    const Samples samples = samplesOf(target);
    ASSERT_EQ(samples.size(), 500u + firstChunk.size() + secondChunk.size() + other.size());
    EXPECT_EQ(samples[500 + firstChunk.size()], 22);
    EXPECT_EQ(samples.back(), 33);
}

} // namespace
