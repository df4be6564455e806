#include "platform/wmf/PcmReader.h"
#include "platform/wmf/AsfHeaderInfo.h"
#include "platform/wmf/WmaWriter.h"
#include "platform/wmf/WmfError.h"

#include "platform/wmf/tests/PcmReading.h"
#include "platform/wmf/tests/SignalCheck.h"
#include "testing/ExternalProgram.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace platform::wmf;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using pcm_reading::readAll;

WmfError::Kind openFailure(const fs::path& file)
{
    try {
        PcmReader reader(file);
        std::int16_t buffer[16];
        reader.readSamples(buffer, 16);
    } catch (const WmfError& e) {
        return e.kind();
    }
    ADD_FAILURE() << file << " was opened";
    return WmfError::Kind::CannotOpen;
}

fs::path writeVoiceWma(const fs::path& file, double seconds)
{
    WmaWriter writer(file, { "", 22050, 1, 24000, "" }, { 22050, 1 });
    const auto pcm = sineSamples(440.0, 22050, seconds);
    writer.write(pcm.data(), pcm.size());
    writer.finish();
    return file;
}

void putLe64(Bytes& bytes, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

TEST(PcmReader, WavComesOutUnchangedOrConverted)
{
    const auto dir = TestEnvironment::makeScratchDir();
    const auto pcm = sineSamples(440.0, 22050, 1.0, 10000.0, 2);
    writePcmWav(dir / "s.wav", 22050, 2, pcm);

    PcmReader same(dir / "s.wav");
    EXPECT_EQ(same.container(), "wav");
    EXPECT_EQ(same.format(), (PcmFormat { 22050, 2 }));
    EXPECT_FALSE(same.declaredLength());
    EXPECT_EQ(readAll(same), pcm);
    EXPECT_TRUE(same.atEnd());

    PcmReader converted(dir / "s.wav", PcmFormat { 44100, 1 });
    EXPECT_EQ(converted.sourceFormat(), (PcmFormat { 22050, 2 }));
    const auto out = readAll(converted);
    EXPECT_NEAR(static_cast<double>(out.size()), 44100.0, 2.0);
    EXPECT_NEAR(signal_check::toneFrequency(signal_check::channel0(out, 1), 44100), 440.0, 2.0);
}

// Only WAV, ASF and MP3 reach a decoder; whatever else hides behind an audio name is refused
// when the file is opened.
TEST(PcmReader, RefusesFilesThatAreNotOurAudioFormats)
{
    const auto dir = TestEnvironment::makeScratchDir();
    Bytes avi = RiffBuilder("AVI ").list(RiffBuilder("hdrl").chunk("avih", Bytes(56, 0))).bytes();
    const std::string playlist = "#EXTM3U\n#EXTINF:1,x\nfile:///etc/passwd\n";
    const std::string text = "Just some notes, not a recording.\n";
    Bytes noise(4096);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>((i * 7919 + 13) % 251);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        { "avi.wav", avi },
        { "list.mp3", Bytes(playlist.begin(), playlist.end()) },
        { "notes.wma", Bytes(text.begin(), text.end()) },
        { "noise.wma", noise },
        { "empty.wav", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(dir / c.name, c.bytes);
        EXPECT_EQ(openFailure(dir / c.name), WmfError::Kind::NotSupported);
    }
    EXPECT_EQ(openFailure(dir / "missing.wma"), WmfError::Kind::CannotOpen);
    EXPECT_EQ(openFailure(dir), WmfError::Kind::CannotOpen);
}

TEST(PcmReader, CutOffWmaIsAnErrorNotAnEarlyEnd)
{
    const auto dir = TestEnvironment::makeScratchDir();
    const Bytes whole = readFileBytes(writeVoiceWma(dir / "whole.wma", 3.0));

    // Cut in the middle: the header names a larger file.
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    writeFileBytes(dir / "cut.wma", cut);
    EXPECT_EQ(openFailure(dir / "cut.wma"), WmfError::Kind::Truncated);

    // The same cut with the header's size mended, as a careless repair tool leaves it: the
    // missing samples show only when the data runs out in the middle of decoding.
    const auto info = readAsfHeaderInfo(dir / "whole.wma");
    ASSERT_TRUE(info);
    const Bytes marker { 0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11 };
    const auto at = std::search(cut.begin(), cut.end(), marker.begin(), marker.end()) - cut.begin();
    putLe64(cut, static_cast<std::size_t>(at) + 24 + 16, cut.size());
    writeFileBytes(dir / "mended.wma", cut);
    PcmReader reader(dir / "mended.wma");
    std::int16_t buffer[4096];
    std::size_t total = 0;
    try {
        while (std::size_t n = reader.readSamples(buffer, 4096))
            total += n;
        ADD_FAILURE() << "read " << total << " samples and reported a normal end";
    } catch (const WmfError& e) {
        // The cut packet itself may be what the decoder stumbles on.
        EXPECT_TRUE(e.kind() == WmfError::Kind::Truncated || e.kind() == WmfError::Kind::DecodeFailed)
            << e.what();
        EXPECT_GT(total, 0u);
    }
}

// A take cut off while it was written: the file as a writer flushing packet by packet leaves it
// at any moment (its header without sizes, its length attribute still 0), whole or cut inside
// the packet being written, reads to its last whole packet: exactly the start of what the
// finished file gives, and no failure.
TEST(PcmReader, UnfinishedWmaIsReadToItsLastWholePacket)
{
    const auto dir = TestEnvironment::makeScratchDir();
    const fs::path file = dir / "take.wma";
    WmaWriter writer(file, { "", 22050, 1, 32000, "" }, { 22050, 1 }, WmaWriter::Flushing::EachPacket);
    const auto headerBytes = static_cast<std::size_t>(writer.wholeBytes());
    const auto tone = sineSamples(440.0, 22050, 5.0, 9000.0);
    writer.write(tone.data(), tone.size());
    // What a kill at this moment leaves: everything written whole is on the disk.
    const Bytes snapshot = readFileBytes(file);
    ASSERT_EQ(snapshot.size(), static_cast<std::size_t>(writer.wholeBytes()));
    writer.finish();
    PcmReader finished(file);
    EXPECT_FALSE(finished.unfinished());
    const auto all = readAll(finished);
    ASSERT_EQ(all.size(), tone.size());

    const auto info = readAsfHeaderInfo(file);
    ASSERT_TRUE(info);
    const std::size_t packet = info->minPacketSize;
    ASSERT_GT(snapshot.size(), headerBytes + 2 * packet);
    struct Case {
        const char* name;
        std::size_t bytes;
        double atLeastSeconds;
    };
    const Case cases[] = {
        // Less than a packet of sound waits in the muxer, a frame in the encoder.
        { "as the writer left it", snapshot.size(), 5.0 - 1.0 },
        { "cut inside its last packet", snapshot.size() - packet / 2, 5.0 - 2.0 },
        { "only its header", headerBytes, 0.0 },
    };
    std::size_t longest = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path cut = dir / "cut.wma";
        writeFileBytes(cut, Bytes(snapshot.begin(), snapshot.begin() + static_cast<std::ptrdiff_t>(c.bytes)));
        std::vector<std::int16_t> samples;
        try {
            PcmReader reader(cut);
            EXPECT_TRUE(reader.unfinished());
            EXPECT_FALSE(reader.declaredLength());
            samples = readAll(reader);
            EXPECT_TRUE(reader.atEnd());
        } catch (const WmfError& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_GE(static_cast<double>(samples.size()), c.atLeastSeconds * 22050);
        EXPECT_LE(samples.size(), all.size());
        // The last frame lacks the overlap of the frame that never came.
        const std::size_t frame = static_cast<std::size_t>(writer.frameSize());
        const std::size_t same = samples.size() > frame ? samples.size() - frame : 0;
        EXPECT_TRUE(
            std::equal(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(same), all.begin()))
            << "not the start of the take";
        if (c.bytes == snapshot.size())
            longest = samples.size();
        else
            EXPECT_LT(samples.size(), std::max<std::size_t>(longest, 1));
    }
}

// MP3 messages come from the LAME encoder; FFmpeg's own LAME build makes a comparable file.
TEST(PcmReader, Mp3DecodesToItsLengthAndTone)
{
    const auto dir = TestEnvironment::makeScratchDir();
    writePcmWav(dir / "s.wav", 22050, 1, sineSamples(440.0, 22050, 2.0));
    const ProgramOutput made = runProgram({ "ffmpeg", "-v", "error", "-y", "-i", (dir / "s.wav").string(),
        "-c:a", "libmp3lame", "-b:a", "32k", (dir / "s.mp3").string() });
    if (made.exitCode != 0) {
        GTEST_SKIP() << "no ffmpeg with an MP3 encoder to make the fixture: " << made.err;
    }
    PcmReader reader(dir / "s.mp3");
    EXPECT_EQ(reader.container(), "mp3");
    EXPECT_EQ(reader.format(), (PcmFormat { 22050, 1 }));
    const auto samples = signal_check::channel0(readAll(reader), 1);
    EXPECT_NEAR(static_cast<double>(samples.size()), 44100.0, 1152.0);
    EXPECT_NEAR(signal_check::toneFrequency(samples, 22050), 440.0, 1.0);
}

namespace {

// An ASF header object holding the given objects, each a GUID's first byte (the rest zero
// unless it is the file properties object), its stated size and its real length.
struct AsfObject {
    bool fileProperties;
    std::uint64_t statedSize;
    std::size_t length;
};

Bytes asfHeader(std::uint32_t statedObjects, const std::vector<AsfObject>& objects)
{
    const Bytes headerGuid { 0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00,
        0x62, 0xCE, 0x6C };
    const Bytes propertiesGuid { 0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C,
        0x20, 0x53, 0x65 };
    Bytes out(headerGuid);
    out.resize(30);
    for (const AsfObject& o : objects) {
        const std::size_t at = out.size();
        out.resize(at + o.length);
        if (o.fileProperties)
            std::copy(propertiesGuid.begin(), propertiesGuid.end(), out.begin() + static_cast<long>(at));
        else
            out[at] = 0x77;
        putLe64(out, at + 16, o.statedSize);
        if (o.fileProperties)
            putLe64(out, at + 24 + 16, 4242); // the file size field
    }
    putLe64(out, 16, out.size());
    for (int i = 0; i < 4; ++i)
        out[24 + i] = static_cast<std::uint8_t>(statedObjects >> (8 * i));
    return out;
}

} // namespace

TEST(AsfHeaderInfo, WalksOnlyObjectsThatLieInsideTheHeader)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool found;
    };
    const Case cases[] = {
        { "another object, then the file properties", asfHeader(2, { { false, 40, 40 }, { true, 104, 104 } }),
            true },
        // The second object's size wraps the offset back to the first: read as stated, the walk
        // would go round the two objects for every one of the four billion it was promised.
        { "a size that wraps back to an earlier object",
            asfHeader(0xFFFFFFFFu, { { false, 24, 24 }, { false, ~std::uint64_t { 0 } - 23, 24 } }), false },
        { "an object that claims more than the header holds",
            asfHeader(2, { { false, 1000, 40 }, { true, 104, 104 } }), false },
    };
    const auto dir = TestEnvironment::makeScratchDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(dir / "h.wma", c.bytes);
        const auto info = readAsfHeaderInfo(dir / "h.wma");
        ASSERT_EQ(info.has_value(), c.found);
        if (info) {
            EXPECT_EQ(info->fileSize, 4242u);
        }
    }
}
