/*
 * Runs findWavChunks over WAV images held in memory. One test takes a shared table of damaged
 * files and compares acceptance, format bytes and data size; the other checks which Problem is
 * given when a part is missing or unusable.
 */
#include <gtest/gtest.h>

#include "platform/riff/WavChunks.h"
#include "testing/MalformedWavFiles.h"

using namespace platform::riff;
using testing_support::Bytes;
using testing_support::RiffBuilder;

TEST(WavChunks, DamagedFilesGetTheAnswerEveryReaderGives)
{
    for (const auto& c : testing_support::malformedWavCases()) {
        SCOPED_TRACE(c.name);
        // The result holds copied format bytes and plain offsets, so it stays valid after the
        // temporary source is gone.
        const WavChunks found = findWavChunks(MemorySource(c.file));
        ASSERT_EQ(found.ok(), c.accepted) << static_cast<int>(found.problem);
        if (c.accepted) {
            EXPECT_EQ(found.format, testing_support::pcmFormat(1, 8000, 16));
            // Whole frames are the reader's business; the walker hands out what the file holds.
            EXPECT_EQ(found.data.size - found.data.size % 2, c.dataBytes);
        }
    }
}

TEST(WavChunks, SaysWhichPartIsMissing)
{
    const Bytes fmt = testing_support::pcmFormat(1, 8000, 16);
    // The 5000-byte format exceeds kMaxFormatSize and is refused before its data is read. Twenty
    // 'x' bytes are long enough for a header and fail on its id, while the empty input fails on
    // length.
    struct Case {
        const char* name;
        Bytes file;
        WavChunks::Problem problem;
    } cases[] = {
        { "data before fmt", RiffBuilder().chunk("data", Bytes(4)).chunk("fmt ", fmt).bytes(),
            WavChunks::Problem::None },
        { "no fmt", RiffBuilder().chunk("data", Bytes(4)).bytes(), WavChunks::Problem::BadFormat },
        { "fmt too large to be one", RiffBuilder().chunk("fmt ", Bytes(5000)).chunk("data", Bytes(4)).bytes(),
            WavChunks::Problem::BadFormat },
        { "no data", RiffBuilder().chunk("fmt ", fmt).bytes(), WavChunks::Problem::NoData },
        { "not RIFF", Bytes(20, 'x'), WavChunks::Problem::NotWave },
        { "empty", {}, WavChunks::Problem::NotWave },
    };
    for (const auto& c : cases)
        EXPECT_EQ(findWavChunks(MemorySource(c.file)).problem, c.problem) << c.name;
}
