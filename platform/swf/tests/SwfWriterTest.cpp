/*
 * Checks the movie writer from single bit fields up to whole files. The lower layers are compared
 * with literal bytes, so a change in field order, width or padding shows up at the exact byte. The
 * compressed file is inflated with zlib and compared with the plain one, and written PCM sound is
 * played back through the project's own decoder and searched for its tone.
 */
#include <gtest/gtest.h>

#include <QPainterPath>
#include <zlib.h>

#include "platform/swf/SwfBitWriter.h"
#include "platform/swf/SwfFontBuilder.h"
#include "platform/swf/SwfMovieWriter.h"
#include "platform/swf/SwfPcmSound.h"
#include "platform/swf/SwfSoundDecoder.h"
#include "platform/swf/SwfTags.h"
#include "platform/swf/tests/SwfAudioProbe.h"

using namespace platform::swf;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Each record gets a fresh writer, so it starts on a byte boundary, and the last byte is filled up
// with zero bits: 5 + 4 * 15 = 65 bits give 9 bytes.
Bytes rectBytes(const SwfRect& r)
{
    SwfBitWriter w;
    w.writeRect(r);
    return w.bytes();
}

Bytes matrixBytes(const SwfMatrix& m)
{
    SwfBitWriter w;
    w.writeMatrix(m);
    return w.bytes();
}

} // namespace

// The expected bytes below were worked out by hand from the field layouts, bit by bit.
TEST(SwfWriterTest, BitRecordsMatchHandWorkedBytes)
{
    // 15-bit fields: 0, 16000, 0, 12000 after the 5-bit width 01111.
    EXPECT_EQ(
        rectBytes({ 0, 16000, 0, 12000 }), (Bytes { 0x78, 0x00, 0x07, 0xD0, 0x00, 0x00, 0x17, 0x70, 0x00 }));
    EXPECT_EQ(rectBytes({}), (Bytes { 0x08, 0x00 })); // 1-bit zeros

    // Scale 2.0 in 19-bit 16.16 fields, no rotation, translation (40, -20) in 7 bits.
    SwfMatrix m;
    // In 16.16 fixed point 2.0 is 0x20000, which takes 18 bits and a sign bit, hence 19. The 40
    // takes 6 bits and a sign bit, hence 7 for both translations.
    m.scaleX = m.scaleY = 2.0;
    m.translateX = 40;
    m.translateY = -20;
    EXPECT_EQ(matrixBytes(m), (Bytes { 0xCD, 0x00, 0x00, 0x20, 0x00, 0x01, 0xD4, 0x6C }));
    // The identity needs only two clear flags and a 5-bit width of zero, 7 bits in one byte.
    EXPECT_EQ(matrixBytes({}), (Bytes { 0x00 }));

    // A pixel is 20 twips, so half pixels stay whole numbers.
    EXPECT_EQ(twips(16.5), 330);
    // The rate is 8.8 fixed point: 20 * 256 = 0x1400, and 29.97 * 256 = 7672.32 is stored as 7672
    // = 0x1DF8.
    EXPECT_EQ(SwfMovieWriter::rateField(20.0), 0x1400);
    EXPECT_EQ(SwfMovieWriter::rateField(29.97), 0x1DF8);
}

// Three unsigned bits end at 7 and three signed bits run from -4 to 3, so the cases sit at or just
// past an edge. The rectangle fails because its 5-bit width field can name at most 31 bits.
TEST(SwfWriterTest, BitFieldsRefuseValuesTheyCannotHold)
{
    SwfBitWriter w;
    EXPECT_THROW(w.writeUB(8, 3), std::out_of_range);
    EXPECT_THROW(w.writeSB(-5, 3), std::out_of_range);
    EXPECT_NO_THROW(w.writeSB(-4, 3));
    EXPECT_THROW(w.writeRect({ 0, 0x40000000, 0, 0 }), std::out_of_range); // needs 32 bits
}

// The short header packs the code and length into 16 bits, code << 6 | length. DoAction is 12, so
// 62 bytes give 0x033E, stored low byte first. A length field of 63 means that a 32-bit length
// follows, so a body of exactly 63 bytes already needs the 6-byte header.
TEST(SwfWriterTest, TagHeadersSwitchToTheLongFormAt63)
{
    const auto shortTag = tags::raw(kTagDoAction, Bytes(62)).encode();
    ASSERT_EQ(shortTag.size(), 64u);
    EXPECT_EQ(Bytes(shortTag.begin(), shortTag.begin() + 2), (Bytes { 0x3E, 0x03 }));
    const auto longTag = tags::raw(kTagDoAction, Bytes(63)).encode();
    ASSERT_EQ(longTag.size(), 69u);
    EXPECT_EQ(Bytes(longTag.begin(), longTag.begin() + 6), (Bytes { 0x3F, 0x03, 0x3F, 0x00, 0x00, 0x00 }));
}

// Compares bodies only; the headers have their own test. In the sound flags the format fills the
// top four bits, then come two bits of rate code, one for 16-bit samples and one for stereo: MP3
// (2) at rate code 2, 16-bit mono, is 0010 10 1 0 = 0x2A.
TEST(SwfWriterTest, TagBodiesMatchHandWorkedBytes)
{
    struct Case {
        const char* name;
        SwfTag tag;
        Bytes body;
    };
    const Bytes noData;
    // The two placements differ in their flags: 2 for a character and 4 for a matrix make 0x06,
    // while 1 for a move and 4 for a matrix make 0x05 and leave out the character id.
    tags::Place placeNew { 3, std::uint16_t(9), SwfMatrix::translation(0, 0), false };
    tags::Place moveOnly { 3, std::nullopt, SwfMatrix::translation(0, 0), true };
    tags::ButtonCondition gotoStart;
    gotoStart.actions.gotoFrame(0);
    const Case cases[] = {
        { "DefineSound MP3 22050 Hz mono",
            tags::defineSound(4, { SwfSoundFormat::Mp3, 2, true, false }, 1152, Bytes { 0, 0 }),
            { 0x04, 0x00, 0x2A, 0x80, 0x04, 0x00, 0x00, 0x00, 0x00 } },
        { "DefineSound PCM 44100 Hz mono",
            tags::defineSound(
                5, { SwfSoundFormat::PcmLittleEndian, 3, true, false }, 2, Bytes { 1, 0, 2, 0 }),
            { 0x05, 0x00, 0x3E, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00 } },
        { "PlaceObject2 character and matrix", tags::placeObject2(placeNew),
            { 0x06, 0x03, 0x00, 0x09, 0x00, 0x00 } },
        { "PlaceObject2 move", tags::placeObject2(moveOnly), { 0x05, 0x03, 0x00, 0x00 } },
        { "RemoveObject2", tags::removeObject2(0x1388), { 0x88, 0x13 } },
        { "StartSound", tags::startSound(4), { 0x04, 0x00, 0x00 } },
        { "DoAction", tags::doAction(SwfActions().stopSounds().stop().getUrl("http://a", "_blank")),
            { 0x09, 0x07, 0x83, 0x10, 0x00, 'h', 't', 't', 'p', ':', '/', '/', 'a', 0, '_', 'b', 'l', 'a',
                'n', 'k', 0, 0x00 } },
        // Action offset 10 (the offset field, one record of 5 bytes, its 1-byte matrix and
        // colour transform, the end mark), the last condition (size 0) on release.
        { "DefineButton2 GotoFrame 0",
            tags::defineButton2(7, { { tags::kAllStates, 3, 1, {} } }, { gotoStart }),
            { 0x07, 0x00, 0x00, 0x0A, 0x00, 0x0F, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08,
                0x00, 0x81, 0x02, 0x00, 0x00, 0x00, 0x00 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.tag.body, c.body);
    }
}

TEST(SwfWriterTest, BitmapShapeIsARectangleWithAClippedFill)
{
    // Bounds are in twips, 32 * 20 = 640 by 16 * 20 = 320. The fill scale of 20.0 makes one bitmap
    // pixel cover 20 twips; as 0x140000 it takes 21 bits and a sign bit.
    const auto tag = tags::defineBitmapShape(2, 1, 32, 16);
    EXPECT_EQ(tag.code, kTagDefineShape);
    // id, bounds (0, 640, 0, 320 in 11 bits), one fill: 0x41, bitmap 1, scale 20.0 in 22-bit
    // fields and no translation, no line styles, one fill bit and no line bits.
    const Bytes head { 0x02, 0x00, 0x58, 0x00, 0x50, 0x00, 0x00, 0xA0, 0x00, 0x01, 0x41, 0x01, 0x00, 0xD9,
        0x40, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x10 };
    // Stops the test before the iterators below could run past a short body. Only the part up to
    // the style bit counts is compared, not the edges.
    ASSERT_GE(tag.body.size(), head.size());
    EXPECT_EQ(Bytes(tag.body.begin(), tag.body.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
}

TEST(SwfWriterTest, GlyphCurveBecomesQuadraticEdges)
{
    // A quadratic from (0,0) over (40,0) to (40,40), stored by Qt as a cubic, comes back as
    // the two halves of the quadratic: over (20,0) to (30,10), over (40,20) to (40,40).
    QPainterPath path;
    path.moveTo(0, 0);
    path.quadTo(40, 0, 40, 40);
    // Edges are stored as steps from the point before: control (20,0) and end (10,10), then
    // control (10,10) and end (0,20), in 6-bit fields. The first byte, 0x10, announces one fill
    // bit and no line bits. The open path gets no closing edge.
    EXPECT_EQ(SwfFontBuilder::glyphShape(path),
        (Bytes { 0x10, 0x0C, 0x26, 0x45, 0x00, 0x28, 0xA9, 0x0A, 0x28, 0x05, 0x00 }));
}

TEST(SwfWriterTest, CompressedMovieInflatesToTheUncompressedOne)
{
    SwfMovieWriter movie({ 0, twips(320), 0, twips(240) }, 20.0);
    movie.add(tags::setBackgroundColor({ 255, 255, 255 }));
    movie.add(tags::showFrame());
    movie.add(tags::showFrame());
    const auto plain = movie.bytes(false);
    const auto packed = movie.bytes(true);
    ASSERT_EQ(Bytes(plain.begin(), plain.begin() + 4), (Bytes { 'F', 'W', 'S', 6 }));
    ASSERT_EQ(Bytes(packed.begin(), packed.begin() + 4), (Bytes { 'C', 'W', 'S', 6 }));
    // The first 8 bytes are never compressed, and the length in them is that of the uncompressed
    // movie in both forms.
    EXPECT_EQ(Bytes(plain.begin() + 4, plain.begin() + 8), Bytes(packed.begin() + 4, packed.begin() + 8));
    // Two of the four length bytes are enough for a movie this small.
    EXPECT_EQ(plain[4] | plain[5] << 8, static_cast<int>(plain.size()));
    // Rate 20.0 and two frames after the 8-byte stage rectangle (14-bit fields); End closes the tags.
    EXPECT_EQ(Bytes(plain.begin() + 16, plain.begin() + 20), (Bytes { 0x00, 0x14, 0x02, 0x00 }));
    EXPECT_EQ(Bytes(plain.end() - 2, plain.end()), (Bytes { 0x00, 0x00 }));

    Bytes inflated(plain.size() - 8);
    uLongf size = inflated.size();
    // The buffer has exactly the expected size, so a longer stream makes uncompress fail, and a
    // shorter one is caught by the size check below.
    ASSERT_EQ(uncompress(inflated.data(), &size, packed.data() + 8, packed.size() - 8), Z_OK);
    ASSERT_EQ(size, inflated.size());
    EXPECT_EQ(inflated, Bytes(plain.begin() + 8, plain.end()));
}

TEST(SwfWriterTest, PcmAtARateTheMovieLacksIsResampled)
{
    struct Case {
        int rate;
        int channels;
        std::uint8_t rateCode;
        int swfRate;
    };
    // Rates go up to the next one the format has, 16000 to 22050 and 8000 to 11025; 48000 lies
    // above them all and comes down to 44100. 22050 is kept as it is.
    const Case cases[]
        = { { 16000, 1, 2, 22050 }, { 48000, 2, 3, 44100 }, { 8000, 1, 1, 11025 }, { 22050, 1, 2, 22050 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        std::vector<std::int16_t> tone(std::size_t(c.rate) * c.channels);
        // Samples are interleaved, so i / c.channels is the moment in time and both channels carry
        // the same tone.
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<std::int16_t>(
                8000 * std::sin(2 * M_PI * 440 * double(i / c.channels) / c.rate));
        const auto sound = SwfPcmSound::fromPcm16(tone, c.rate, c.channels);
        EXPECT_EQ(sound.format.rateCode, c.rateCode);
        EXPECT_EQ(sound.format.stereo, c.channels == 2);
        EXPECT_NEAR(double(sound.sampleCount), c.swfRate, c.swfRate * 0.01); // one second
        // sampleCount counts per channel, so the bytes are that times 2 bytes times the channels.
        EXPECT_EQ(sound.data.size(), std::size_t(sound.sampleCount) * 2 * c.channels);

        // Our own decoder hears the tone in the written sound.
        SwfSound read;
        read.format = sound.format.format;
        read.rateCode = sound.format.rateCode;
        read.stereo = sound.format.stereo;
        read.data = QByteArray(
            reinterpret_cast<const char*>(sound.data.data()), static_cast<qsizetype>(sound.data.size()));
        const auto pcm = SwfSoundDecoder::decode(read);
        std::vector<std::int16_t> left;
        // The decoder gives interleaved stereo at 44100 Hz even for mono input, so every second
        // value is the left channel.
        for (std::size_t i = 0; i < pcm.size(); i += 2)
            left.push_back(pcm[i]);
        EXPECT_NEAR(double(left.size()), 44100, 441);
        EXPECT_GT(swf_test::toneShare(left, 440, 44100), 0.9);
    }
    // A rate of zero is refused with an exception, even when there are no samples.
    EXPECT_THROW(SwfPcmSound::fromPcm16({}, 0, 1), std::invalid_argument);
}
