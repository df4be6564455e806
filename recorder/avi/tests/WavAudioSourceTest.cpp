/*
 * Checks how WavAudioSource opens a WAV file and hands out its sample bytes. The tables build RIFF
 * bytes in memory, writeWav() puts them on disk, and open() must answer with the right Status: Ok,
 * Malformed for a broken chunk structure, Unsupported for readable files of other samples,
 * CannotOpen when there is no file to read. The usual data is a tone of 80 mono 16-bit samples at
 * 8000 Hz, so 160 bytes recurs in the checks.
 */
#include "avi/WavAudioSource.h"
#include "testing/MalformedWavFiles.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace testing_support;
using zavrec::WavAudioSource;
using Status = WavAudioSource::Status;

namespace {

// open() takes a path and not a buffer, so a case has to go through a real file. The file name is
// the same for all cases; SCOPED_TRACE is what tells them apart in a failure.
std::filesystem::path writeWav(const Bytes& bytes)
{
    const auto file = TestEnvironment::makeScratchDir("wav") / "sound.wav";
    writeFileBytes(file, bytes);
    return file;
}

// Overwrites four bytes, lowest byte first as RIFF stores its sizes: 0x7fffffff at 4 leaves FF FF
// FF 7F in bytes 4 to 7. The vector is taken by value, so the caller's file stays whole for the
// next case. The four bytes must already exist, as nothing is appended.
Bytes withU32(Bytes bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

// Body of a 16-byte fmt chunk whose fields may contradict one another, which the refusal cases
// need. The byte rate is computed in 32 bits and wraps: 0xFFFFFFFF samples of 2 bytes give
// 0xFFFFFFFE.
Bytes format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t blockAlign,
    std::uint16_t bits)
{
    Bytes f;
    putU16(f, tag);
    putU16(f, channels);
    putU32(f, rate);
    putU32(f, rate * blockAlign);
    putU16(f, blockAlign);
    putU16(f, bits);
    return f;
}

} // namespace

// RIFF pads odd chunks to an even length, so the 5-byte JUNK takes 6; a reader that skipped 5
// would look for the next header one byte early. With data before fmt, the reader has to remember
// the data and go on looking. Of 161 bytes in 2-byte blocks, 80 whole blocks or 160 bytes count.
TEST(WavAudioSource, FindsFormatAndSamplesWhereverTheChunksStand)
{
    const auto samples = pcmBytes(sineSamples(440, 8000, 0.01)); // 80 samples, 160 bytes
    struct Case {
        const char* name;
        Bytes file;
        std::uint16_t channels;
        std::uint64_t dataBytes;
        Bytes expectedData = {}; // the samples, when not the tone
    };
    const Case cases[] = {
        { "canonical", pcmWav(8000, 1, sineSamples(440, 8000, 0.01)), 1, 160 },
        { "bext, odd-sized LIST and JUNK around fmt",
            RiffBuilder()
                .chunk("bext", Bytes(602, 0))
                .list(RiffBuilder("INFO").chunk("INAM", { 'a', 'b', 'c' }))
                .chunk("fmt ", pcmFormat(1, 8000, 16))
                .chunk("JUNK", Bytes(5, 0))
                .chunk("data", samples)
                .bytes(),
            1, 160 },
        { "data before fmt",
            RiffBuilder().chunk("data", samples).chunk("fmt ", pcmFormat(1, 8000, 16)).bytes(), 1, 160 },
        { "18-byte fmt of stereo",
            RiffBuilder()
                .chunk("fmt ",
                    [] {
                        auto f = pcmFormat(2, 8000, 16);
                        // The two extra bytes are a cbSize of zero, which makes the 16-byte fmt 18
                        // bytes long.
                        putU16(f, 0);
                        return f;
                    }())
                .chunk("data", samples)
                .bytes(),
            2, 160 },
        { "half a block at the end is left out",
            RiffBuilder().chunk("fmt ", pcmFormat(1, 8000, 16)).chunk("data", Bytes(161, 1)).bytes(), 1, 160,
            Bytes(160, 1) },
        { "RIFF size larger than the file",
            withU32(pcmWav(8000, 1, sineSamples(440, 8000, 0.01)), 4, 0x7fffffff), 1, 160 },
        { "IEEE float", RiffBuilder().chunk("fmt ", format(3, 1, 8000, 4, 32)).chunk("data", samples).bytes(),
            1, 160 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WavAudioSource source;
        // A failed ASSERT ends the whole test and not just this case, since the reads below need
        // an open source.
        ASSERT_EQ(source.open(writeWav(c.file)), Status::Ok);
        EXPECT_EQ(source.format().nChannels, c.channels);
        EXPECT_EQ(source.format().nSamplesPerSec, 8000u);
        // cbSize must be 0 even when the fmt chunk in the file is too short to have that field.
        EXPECT_EQ(source.format().cbSize, 0);
        ASSERT_EQ(source.dataBytes(), c.dataBytes);
        Bytes read(c.dataBytes);
        ASSERT_TRUE(source.read(read));
        EXPECT_EQ(read, c.expectedData.empty() ? samples : c.expectedData);
        // The read above used up the data, so even one more byte must be refused.
        Bytes more(1);
        EXPECT_FALSE(source.read(more)) << "nothing beyond the data is handed out";
    }
}

// Malformed is for files whose chunks cannot be followed, Unsupported for a complete fmt chunk
// that describes samples the source does not take. In the canonical file the fmt body spans bytes
// 20 to 36: a cut at 30 leaves 10 of its 16 bytes, a cut at 36 leaves no data chunk, and byte 16
// is where the fmt size stands. Stereo at 16 bits needs blocks of 4 bytes, so a block size of 2
// does not match.
TEST(WavAudioSource, RefusesFilesCutShortMalformedOrOfOtherSamples)
{
    const auto canonical = pcmWav(8000, 1, sineSamples(440, 8000, 0.01)); // fmt at 12, data at 36
    const auto samples = pcmBytes(sineSamples(440, 8000, 0.01));
    struct Case {
        const char* name;
        Bytes file;
        Status expected;
    };
    const Case cases[] = {
        { "cut inside the fmt chunk", Bytes(canonical.begin(), canonical.begin() + 30), Status::Malformed },
        { "cut after the fmt chunk", Bytes(canonical.begin(), canonical.begin() + 36), Status::Malformed },
        { "only the RIFF header", Bytes(canonical.begin(), canonical.begin() + 12), Status::Malformed },
        { "eight bytes", Bytes(canonical.begin(), canonical.begin() + 8), Status::Malformed },
        { "empty", {}, Status::Malformed },
        { "fmt size beyond the file", withU32(canonical, 16, 0x7FFFFFFFu), Status::Malformed },
        { "fmt shorter than 16 bytes",
            RiffBuilder().chunk("fmt ", Bytes(14, 1)).chunk("data", samples).bytes(), Status::Malformed },
        { "no data chunk", RiffBuilder().chunk("fmt ", pcmFormat(1, 8000, 16)).bytes(), Status::Malformed },
        { "no fmt chunk", RiffBuilder().chunk("data", samples).bytes(), Status::Malformed },
        { "an AVI, not a WAVE", RiffBuilder("AVI ").chunk("fmt ", pcmFormat(1, 8000, 16)).bytes(),
            Status::Malformed },
        { "MS ADPCM", RiffBuilder().chunk("fmt ", format(2, 1, 8000, 256, 4)).chunk("data", samples).bytes(),
            Status::Unsupported },
        { "extensible",
            RiffBuilder().chunk("fmt ", format(0xFFFE, 1, 8000, 2, 16)).chunk("data", samples).bytes(),
            Status::Unsupported },
        { "block size that does not match",
            RiffBuilder().chunk("fmt ", format(1, 2, 8000, 2, 16)).chunk("data", samples).bytes(),
            Status::Unsupported },
        { "zero sample rate",
            RiffBuilder().chunk("fmt ", format(1, 1, 0, 2, 16)).chunk("data", samples).bytes(),
            Status::Unsupported },
        { "0xFFFFFFFF samples a second",
            RiffBuilder().chunk("fmt ", format(1, 1, 0xFFFFFFFFu, 2, 16)).chunk("data", samples).bytes(),
            Status::Unsupported },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WavAudioSource source;
        EXPECT_EQ(source.open(writeWav(c.file)), c.expected);
    }
    WavAudioSource source;
    // A missing file and a directory are told apart from an empty file, which opens and is then
    // Malformed.
    EXPECT_EQ(source.open(TestEnvironment::makeScratchDir() / "missing.wav"), Status::CannotOpen);
    EXPECT_EQ(source.open(TestEnvironment::makeScratchDir()), Status::CannotOpen);
}

// A data chunk cut short (or claiming more than the file holds) gives the whole blocks that are
// there, as every WAV reader of the system does; a damaged header is refused.
TEST(WavAudioSource, DamagedFilesGetTheAnswerEveryWavReaderGives)
{
    for (const auto& c : malformedWavCases()) {
        SCOPED_TRACE(c.name);
        WavAudioSource source;
        const auto status = source.open(writeWav(c.file));
        // Damage must be reported as Malformed, so a refusal with Unsupported fails here too.
        ASSERT_EQ(status, c.accepted ? Status::Ok : Status::Malformed);
        if (!c.accepted)
            continue;
        ASSERT_EQ(source.dataBytes(), c.dataBytes);
        Bytes read(c.dataBytes);
        ASSERT_TRUE(source.read(read));
        const auto tone = pcmBytes(sineSamples(440, 8000, 0.01));
        // What is left of a cut file is the beginning of the tone. std::equal reads as many bytes
        // of the tone as were read from the file, so an accepted case may hold at most the tone's
        // 160 bytes.
        EXPECT_TRUE(std::equal(read.begin(), read.end(), tone.begin()));
    }
}
