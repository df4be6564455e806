/*
 * Builds WAV files chunk by chunk, opens them with KWavFileReader and compares the code of open()
 * and the samples read back. Damage is made by changing or cutting the finished bytes, so the
 * headers go on claiming what is no longer true. Reading goes through readAll(), which repeats
 * readSamples() until it answers 0. Since the samples come from ramp(), a lost, repeated or
 * shifted one shows up as a difference.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "mp3/KWavFileReader.h"
#include "testing/MalformedWavFiles.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

namespace {

using namespace zavrec;
using testing_support::Bytes;
using testing_support::pcmBytes;
using testing_support::pcmFormat;
using testing_support::RiffBuilder;

// Rises by 37 from -9000, so no two samples are alike in the sizes used here: the last of 1000 is
// 999 * 37 - 9000 = 27963, still within 16 bits. The subtraction is unsigned and wraps for small
// i; the cast keeps the low 16 bits, which gives -9000 for i = 0.
std::vector<std::int16_t> ramp(std::size_t n)
{
    std::vector<std::int16_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::int16_t>(i * 37 - 9000);
    return v;
}

// The tag is the first field of the format record, low byte first: 0xFFFE is stored as FE FF. The
// record is taken by value, so the caller's copy stays plain PCM.
Bytes withFormatTag(Bytes fmt, std::uint16_t tag)
{
    fmt[0] = static_cast<std::uint8_t>(tag & 0xff);
    fmt[1] = static_cast<std::uint8_t>(tag >> 8);
    return fmt;
}

// Collects the samples in requests of the given size until the reader answers 0. A negative answer
// is recorded as a test failure and also ends the loop, which could otherwise go on forever.
std::vector<std::int16_t> readAll(KWavFileReader& reader, std::int64_t portion)
{
    std::vector<std::int16_t> out;
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(portion));
    for (;;) {
        const std::int64_t n = reader.readSamples(buffer.data(), portion);
        EXPECT_GE(n, 0);
        if (n <= 0)
            return out;
        // Only the first n samples are new; after a short read the rest of the buffer still holds
        // the previous portion.
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
}

class KWavFileReaderTest : public ::testing::Test {
protected:
    std::filesystem::path dir = testing_support::TestEnvironment::makeScratchDir("wav");
    // Cases that pass the same name overwrite one another's file, so each must be read before the
    // next is written.
    std::filesystem::path file(const std::string& name, const Bytes& bytes)
    {
        testing_support::writeFileBytes(dir / name, bytes);
        return dir / name;
    }
};

TEST_F(KWavFileReaderTest, OpenAnswersTheCodeOfEachKindOfFile)
{
    const auto samples = pcmBytes(ramp(100));
    const Bytes fmt = pcmFormat(1, 8000, 16);
    Bytes fmtWithExtra = fmt;
    fmtWithExtra.insert(fmtWithExtra.end(), { 0, 0 }); // cbSize, as many writers add
    // The PCM record takes 16 bytes; without the last two the bits per sample are missing.
    Bytes shortFmt(fmt.begin(), fmt.begin() + 14);

    struct Case {
        const char* name;
        Bytes bytes;
        ResultCode expected;
    };
    // A code of 0 means only that the file can be read: 8-bit sound opens here and is refused
    // later by the encoder. The odd-sized chunks check that the padding byte is skipped, since a
    // reader one byte off would find no further chunk names.
    const Case cases[] = {
        { "canonical", RiffBuilder().chunk("fmt ", fmt).chunk("data", samples).bytes(), 0 },
        { "extra chunks, odd-sized ones padded",
            RiffBuilder()
                .chunk("bext", Bytes(603, 'b'))
                .chunk("JUNK", Bytes(7, 0))
                .list(RiffBuilder("INFO").chunk("INAM", Bytes { 't', 'i', 't', 0 }))
                .chunk("fmt ", fmtWithExtra)
                .chunk("JUNK", Bytes(1, 0))
                .chunk("data", samples)
                .bytes(),
            0 },
        { "8-bit samples",
            RiffBuilder().chunk("fmt ", pcmFormat(1, 8000, 8)).chunk("data", Bytes(50, 128)).bytes(), 0 },
        { "no data chunk", RiffBuilder().chunk("fmt ", fmt).chunk("LIST", Bytes(4, 'x')).bytes(),
            WAV_E_CHUNK_NOT_FOUND },
        { "no format chunk", RiffBuilder().chunk("data", samples).bytes(), WAV_E_CHUNK_NOT_FOUND },
        { "format chunk too short for the PCM record",
            RiffBuilder().chunk("fmt ", shortFmt).chunk("data", samples).bytes(), WAV_E_CHUNK_NOT_FOUND },
        { "a chunk claiming more than the file holds",
            [&] {
                Bytes b = RiffBuilder().chunk("JUNK", Bytes(8, 0)).chunk("fmt ", fmt).bytes();
                // The RIFF header takes 12 bytes and the chunk's name 4, so bytes 16 to 19 are the
                // size of JUNK. It now claims 0xFFFFFFFF bytes, which puts the format chunk behind
                // it out of reach.
                b[16] = b[17] = b[18] = b[19] = 0xff;
                return b;
            }(),
            WAV_E_CHUNK_NOT_FOUND },
        { "another RIFF form", RiffBuilder("AVI ").chunk("fmt ", fmt).chunk("data", samples).bytes(),
            WAV_E_NOT_RIFF_WAVE },
        { "extensible format",
            RiffBuilder().chunk("fmt ", withFormatTag(fmt, 0xFFFE)).chunk("data", samples).bytes(),
            WAV_E_NOT_PCM },
        { "24-bit samples",
            RiffBuilder().chunk("fmt ", pcmFormat(1, 8000, 24)).chunk("data", samples).bytes(),
            WAV_E_SAMPLE_SIZE },
        { "empty file", Bytes {}, WAV_E_NO_HEADER },
        { "shorter than a RIFF header", Bytes { 'R', 'I', 'F', 'F', 4, 0, 0, 0 }, WAV_E_NO_HEADER },
    };
    for (const Case& tc : cases) {
        KWavFileReader reader;
        EXPECT_EQ(reader.open(file("case.wav", tc.bytes)), tc.expected) << tc.name;
        EXPECT_EQ(reader.isOpen(), tc.expected == 0) << tc.name;
    }
    // Every refusal is a failure code, so SUCCEEDED-style checks cannot mistake one for success.
    for (const Case& tc : cases)
        EXPECT_LE(tc.expected, 0) << tc.name;
}

// The damaged files every WAV reader of the system answers alike: read to the whole samples
// that are there, or refused with a failure code.
TEST_F(KWavFileReaderTest, DamagedFilesGetTheAnswerEveryWavReaderGives)
{
    for (const auto& c : testing_support::malformedWavCases()) {
        SCOPED_TRACE(c.name);
        KWavFileReader reader;
        const ResultCode opened = reader.open(file("case.wav", c.file));
        ASSERT_EQ(opened == 0, c.accepted) << std::hex << opened;
        if (!c.accepted) {
            EXPECT_LT(opened, 0);
            continue;
        }
        // Two bytes per sample: the count of samples handed out has to cover exactly the bytes the
        // case says are usable.
        EXPECT_EQ(readAll(reader, 64).size() * 2, c.dataBytes);
    }
}

TEST_F(KWavFileReaderTest, OpenReportsFileSystemFailures)
{
    struct Case {
        const char* name;
        std::filesystem::path path;
        ResultCode expected;
    };
    // A missing folder answers the same code as a missing file, as ENOENT does in
    // resultFromErrno(). A folder in place of the file answers access denied, as EISDIR does
    // there.
    const Case cases[] = {
        { "missing file", dir / "nothing.wav", static_cast<ResultCode>(0x80070002u) },
        { "missing folder", dir / "none" / "a.wav", static_cast<ResultCode>(0x80070002u) },
        { "a folder", dir, static_cast<ResultCode>(0x80070005u) },
        { "no path", {}, WAV_E_NO_PATH },
    };
    for (const Case& tc : cases) {
        KWavFileReader reader;
        EXPECT_EQ(reader.open(tc.path), tc.expected) << tc.name;
        EXPECT_FALSE(reader.isOpen()) << tc.name;
    }
}

TEST_F(KWavFileReaderTest, ReadsEverySampleOnceWhateverThePortions)
{
    const auto source = ramp(1000);
    const Bytes bytes = RiffBuilder()
                            .chunk("fmt ", pcmFormat(1, 22050, 16))
                            .chunk("JUNK", Bytes(3, 0))
                            .chunk("data", pcmBytes(source))
                            .bytes();
    // The portions cover single samples, a last read of just one (3 * 333 = 999), one read that
    // takes everything, and a request larger than the file.
    for (std::int64_t portion : { 1, 333, 1000, 4096 }) {
        KWavFileReader reader;
        ASSERT_EQ(reader.open(file("ramp.wav", bytes)), 0);
        EXPECT_EQ(reader.format().sampleRate, 22050u);
        EXPECT_EQ(reader.dataSize(), 2000);
        EXPECT_EQ(readAll(reader, portion), source) << portion;
        // At the end the answer is 0 again on a further call, and the buffer is not touched, so
        // even a null one will do.
        EXPECT_EQ(reader.readSamples(nullptr, 10), 0);
    }
}

TEST_F(KWavFileReaderTest, StopsAtTheEndOfATruncatedOrOddSizedFile)
{
    const auto source = ramp(1000);
    const Bytes full
        = RiffBuilder().chunk("fmt ", pcmFormat(1, 8000, 16)).chunk("data", pcmBytes(source)).bytes();
    // Cut in the middle of a sample: the data chunk still claims 2000 bytes.
    const Bytes cut(full.begin(), full.end() - 801);
    KWavFileReader reader;
    ASSERT_EQ(reader.open(file("cut.wav", cut)), 0);
    // dataSize() repeats the claim in the header, while remainingBytes() tells what the file
    // holds: 2000 - 801 = 1199 bytes. That makes 599 whole samples, and the single byte left over
    // is not handed out.
    EXPECT_EQ(reader.dataSize(), 2000);
    EXPECT_EQ(reader.remainingBytes(), 1199);
    EXPECT_EQ(readAll(reader, 256), std::vector<std::int16_t>(source.begin(), source.begin() + 599));

    // An odd data size leaves its last byte unread instead of handing out half a sample.
    Bytes odd = pcmBytes(source);
    odd.push_back(0x7f);
    KWavFileReader oddReader;
    ASSERT_EQ(oddReader.open(file(
                  "odd.wav", RiffBuilder().chunk("fmt ", pcmFormat(1, 8000, 16)).chunk("data", odd).bytes())),
        0);
    EXPECT_EQ(readAll(oddReader, 300), source);
}

TEST_F(KWavFileReaderTest, SkipsChunksOfTwoGibibytesAndMore)
{
    // A sparse file: a JUNK chunk larger than 2 GiB, then the format and the data.
    const std::uint32_t junk = 0x80000010u;
    const Bytes tail
        = RiffBuilder().chunk("fmt ", pcmFormat(1, 8000, 16)).chunk("data", pcmBytes(ramp(10))).bytes();
    Bytes head = { 'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0xff, 'W', 'A', 'V', 'E', 'J', 'U', 'N', 'K' };
    testing_support::putU32(head, junk);
    const auto path = dir / "big.wav";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    // The chunks of tail follow its own 12-byte RIFF header.
    const off_t at = static_cast<off_t>(head.size()) + junk;
    // Writing far past the end leaves a hole that reads as zeros, so the test does not have to
    // write 2 GiB.
    ASSERT_EQ(::pwrite(fd, tail.data() + 12, tail.size() - 12, at), static_cast<ssize_t>(tail.size() - 12));
    ::close(fd);

    KWavFileReader reader;
    ASSERT_EQ(reader.open(path), 0);
    // The position is that of the data chunk's own header: the format chunk starts at 20 +
    // 0x80000010 and takes 8 bytes of header and 16 of record.
    EXPECT_EQ(reader.dataChunkPosition(), at + 8 + 16);
    EXPECT_EQ(readAll(reader, 64), ramp(10));
}

} // namespace
