/*
 * Checks WmaCopier by making small WMA files on the fly, copying them and comparing source and
 * copy from several sides: decoded samples, TagLib tags, ffprobe output and the ASF header. The
 * failing cases feed it bad arguments, foreign or cut files, damaged header fields and a write
 * that runs out of room. Each of those tests compares the folder's listing with the one expected,
 * so a stray partial file shows up as well as a wrong result code. Every test works in its own
 * scratch folder.
 */
#include "wma/WmaCopier.h"
#include "wma/WmaResults.h"

#include "platform/media/ffmpeg/tests/FileFixtures.h"
#include "platform/wmf/AsfHeaderInfo.h"
#include "platform/wmf/WmaWriter.h"
#include "recorder/wma/tests/WmaTestSupport.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <taglib/asffile.h>
#include <taglib/asftag.h>

using namespace zavrec;
using namespace wma_test;
using namespace testing_support;

namespace {

// Mono keeps the count simple: one sample is one frame, so pcm.size() can go to write() undivided.
void writeVoice(const fs::path& file, double seconds)
{
    platform::wmf::WmaWriter writer(file, { "", 22050, 1, 24000, "" }, { 22050, 1 });
    const auto pcm = sineSamples(440.0, 22050, seconds);
    writer.write(pcm.data(), pcm.size());
    writer.finish();
}

// The tags a voice message carries, of every attribute type TagLib writes.
void tag(const fs::path& file)
{
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // calling test goes on, with the failure recorded.
    TagLib::ASF::File f(file.c_str());
    ASSERT_TRUE(f.isValid());
    f.tag()->setTitle(TagLib::String("Grüße aus Köln", TagLib::String::UTF8));
    f.tag()->setArtist("Speaker");
    f.tag()->setComment("transcript text");
    // The length 4 is given because the literal holds zero bytes; a length taken from the C string
    // would stop after the first byte.
    f.tag()->setAttribute("WantPrivacy", TagLib::ASF::Attribute(TagLib::ByteVector("\x01\x00\x00\x00", 4)));
    f.tag()->setAttribute("SkinId", TagLib::ASF::Attribute(TagLib::ByteVector("skin-guid-bytes!", 16)));
    // The u suffix picks the unsigned int constructor, which makes this a DWORD attribute.
    f.tag()->setAttribute("WM/TrackNumber", TagLib::ASF::Attribute(7u));
    ASSERT_TRUE(f.save());
}

// An attribute's value whatever its type, for comparing.
std::string attributeText(const TagLib::ASF::Attribute& a)
{
    // The three integer types give the same text for the same number (7 becomes "7" for each), so
    // a caller that cares about the type has to compare type() as well.
    switch (a.type()) {
    case TagLib::ASF::Attribute::UnicodeType:
        // The argument true asks for UTF-8; without it, characters outside Latin-1 would be lost.
        return a.toString().to8Bit(true);
    case TagLib::ASF::Attribute::BytesType: {
        const TagLib::ByteVector v = a.toByteVector();
        return std::string(v.data(), v.size());
    }
    case TagLib::ASF::Attribute::BoolType:
        return a.toBool() ? "true" : "false";
    case TagLib::ASF::Attribute::DWordType:
        return std::to_string(a.toUInt());
    case TagLib::ASF::Attribute::QWordType:
        return std::to_string(a.toULongLong());
    case TagLib::ASF::Attribute::WordType:
        return std::to_string(a.toUShort());
    default:
        return "?";
    }
}

} // namespace

// Compares the copy with its source instead of with fixed values wherever the encoder decides the
// result, as with the samples and the length.
TEST(WmaCopier, CopyKeepsDurationSamplesAndTags)
{
    const auto dir = TestEnvironment::makeScratchDir();
    writeVoice(dir / "src.wma", 3.0);
    tag(dir / "src.wma");

    WmaCopier copier;
    ASSERT_EQ(copier.copy(dir / "src.wma", dir / "copy.wma"), wma::kOk);
    // durationWritten() counts in units of 100 ns: 3 s is 30,000,000, and dividing by 1e7 gives
    // seconds again. The tolerance is 2 ms.
    EXPECT_NEAR(static_cast<double>(copier.durationWritten()) / 1e7, 3.0, 0.002);
    // Equal samples, not just similar ones: WMA is lossy, so decoding and encoding again would
    // change them. The copy has to carry the compressed audio over as it is.
    EXPECT_EQ(decodeAll(dir / "copy.wma"), decodeAll(dir / "src.wma"));

    TagLib::ASF::File src((dir / "src.wma").c_str()), copy((dir / "copy.wma").c_str());
    ASSERT_TRUE(copy.isValid());
    EXPECT_EQ(copy.audioProperties()->lengthInMilliseconds(), src.audioProperties()->lengthInMilliseconds());
    EXPECT_EQ(copy.tag()->title(), src.tag()->title());
    EXPECT_EQ(copy.tag()->artist(), "Speaker");
    EXPECT_EQ(copy.tag()->comment(), "transcript text");
    for (const char* name : { "WantPrivacy", "SkinId", "WM/TrackNumber" }) {
        SCOPED_TRACE(name);
        // Must stop the test here when the name is absent, because front() on an empty attribute
        // list below is undefined.
        ASSERT_TRUE(copy.tag()->contains(name));
        const TagLib::ASF::Attribute a = src.tag()->attribute(name).front();
        const TagLib::ASF::Attribute b = copy.tag()->attribute(name).front();
        EXPECT_EQ(b.type(), a.type());
        EXPECT_EQ(attributeText(b), attributeText(a));
    }
    // Asks a second, independent reader, so that the copy is not judged by this program's own code
    // alone.
    EXPECT_EQ(probeValue(probe(dir / "copy.wma"), "codec_name"), "wmav2");
    const auto header = platform::wmf::readAsfHeaderInfo(dir / "copy.wma");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->fileSize, fs::file_size(dir / "copy.wma")) << "the header states the file's length";
}

// Each row pairs a source and a target with the exact code expected, so the kinds of refusal stay
// distinguishable: bad arguments, a source that is not there, and a source that is there but
// unusable.
TEST(WmaCopier, RefusesBadSourcesWithoutWritingAnything)
{
    const auto dir = TestEnvironment::makeScratchDir();
    writePcmWav(dir / "voice.wav", 22050, 1, sineSamples(440.0, 22050, 1.0));
    // Zero seconds gives a WMA that is finished properly but has no sound in it.
    writeVoice(dir / "empty.wma", 0.0);
    writeVoice(dir / "whole.wma", 2.0);
    const Bytes whole = readFileBytes(dir / "whole.wma");
    // Keeps the first two thirds. The multiplication comes first so that the integer division
    // loses less than one byte: 100 bytes give 200 / 3 = 66.
    writeFileBytes(
        dir / "cut.wma", Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 2 / 3)));
    struct Case {
        const char* name;
        fs::path source, target;
        ResultCode expected;
    };
    // 0x80070002 is the HRESULT form of the Win32 error "file not found". It does not fit a
    // positive 32-bit integer, hence the cast to ResultCode.
    const Case cases[] = {
        { "no source name", "", dir / "t.wma", wma::kInvalidArg },
        { "no target name", dir / "whole.wma", "", wma::kInvalidArg },
        { "duration 0", dir / "empty.wma", dir / "t.wma", wma::kInvalidArg },
        { "missing source", dir / "none.wma", dir / "t.wma", static_cast<ResultCode>(0x80070002u) },
        { "a WAV file", dir / "voice.wav", dir / "t.wma", wma::kFail },
        { "a cut-off WMA", dir / "cut.wma", dir / "t.wma", wma::kFail },
    };
    // Taken after the sources are written and before the first copy. No t.wma exists yet, so one
    // comparison after the loop catches a target or temporary file left by any of the rows.
    const auto before = folderContents(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copier for each row, so no state from one refusal can influence the next.
        EXPECT_EQ(WmaCopier().copy(c.source, c.target), c.expected);
    }
    EXPECT_EQ(folderContents(dir), before);
}

namespace {

// GUIDs as ASF files hold them (the first three fields little-endian).
const Bytes kStreamProperties
    = { 0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11, 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65 };

// Offsets inside the Stream Properties object: the WAVEFORMATEX of the audio stream's
// type-specific data, which starts 78 bytes into the object.
constexpr std::size_t kChannels = 78 + 2;
// The block size stands 12 bytes into WAVEFORMATEX, after the format tag (2), channels (2), sample
// rate (4) and byte rate (4). Both fields are 2 bytes wide, which is the last argument the cases
// below pass.
constexpr std::size_t kBlockAlign = 78 + 12;

} // namespace

// The header's fields are checked before anything is copied, and packets that do not decode
// fail the copy: a damaged source never gives a copy no player reads.
TEST(WmaCopier, RefusesDamagedHeadersAndPacketsThatDoNotDecode)
{
    const auto dir = TestEnvironment::makeScratchDir();
    writeVoice(dir / "whole.wma", 2.0);
    const Bytes whole = readFileBytes(dir / "whole.wma");
    // Every row starts from the same sound file and spoils one thing, so a failure can be put down
    // to that one thing.
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        { "packet size 0", file_fixtures::withAsfPacketSize(whole, 0) },
        { "no channels", file_fixtures::withAsfField(whole, kStreamProperties, kChannels, 0, 2) },
        { "8 channels, codec data for 1",
            file_fixtures::withAsfField(whole, kStreamProperties, kChannels, 8, 2) },
        { "block size 0", file_fixtures::withAsfField(whole, kStreamProperties, kBlockAlign, 0, 2) },
        { "packets of noise", file_fixtures::withNoisePackets(whole) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(dir / "bad.wma", c.file);
        // Written anew for each row: a refused copy has to leave an existing target untouched, not
        // merely avoid creating one.
        writeFileBytes(dir / "t.wma", Bytes { 'o', 'l', 'd' });
        EXPECT_EQ(WmaCopier().copy(dir / "bad.wma", dir / "t.wma"), wma::kFail);
        EXPECT_EQ(readFileBytes(dir / "t.wma"), (Bytes { 'o', 'l', 'd' }));
        // folderContents() sorts, so the expected names stand in alphabetical order. A temporary
        // file under whatever name would make the lists differ.
        EXPECT_EQ(folderContents(dir), (std::vector<std::string> { "bad.wma", "t.wma", "whole.wma" }));
    }
    // The sound file itself copies.
    EXPECT_EQ(WmaCopier().copy(dir / "whole.wma", dir / "t.wma"), wma::kOk);
}

// A write that fails part-way fails the copy; the old target stays and no partial file is left.
TEST(WmaCopier, FailedWriteFailsTheCopy)
{
    const auto dir = TestEnvironment::makeScratchDir();
    // The size follows from the bit rate in writeVoice(): 24,000 bits/s for 30 s is 720,000 bits,
    // or 90,000 bytes. That is three times the limit below, so the write fails well after it has
    // begun.
    writeVoice(dir / "src.wma", 30.0); // about 90 kB
    writeFileBytes(dir / "copy.wma", Bytes { 'o', 'l', 'd' });
    ResultCode rc = 0;
    {
        // The block ends the limit's lifetime before the checks run. The source and the old target
        // are written before it starts, so only the copy falls under it.
        FileSizeLimit limit(30000);
        rc = WmaCopier().copy(dir / "src.wma", dir / "copy.wma");
    }
    // Failure codes are negative. The test asks for any failure and does not tie itself to one
    // code.
    EXPECT_LT(rc, 0);
    EXPECT_EQ(readFileBytes(dir / "copy.wma"), (Bytes { 'o', 'l', 'd' }));
    EXPECT_EQ(folderContents(dir), (std::vector<std::string> { "copy.wma", "src.wma" }));
}
