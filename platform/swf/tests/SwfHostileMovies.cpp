/*
 * Builds small movies and JPEGs that are costly or extreme to play, writing the shape and text
 * records bit by bit so that counts and coordinates can be pushed to the limits of their fields.
 * The helpers in the unnamed namespace write styles, moves and edges into one SwfBitWriter, and
 * the order of their calls is the order of the records. The finished definition is then wrapped in
 * a one-frame movie that places it. The width of a style index comes from the latest style arrays,
 * so whoever adds arrays must go on with the new width.
 */
#include "platform/swf/tests/SwfHostileMovies.h"

#include <stdexcept>

#include "platform/swf/SwfBitWriter.h"
#include "platform/swf/SwfMovieWriter.h"
#include "platform/swf/SwfTags.h"
#include "platform/swf/tests/SwfTestMovies.h"

namespace swf_test {

using namespace platform::swf;

namespace {

constexpr std::uint16_t kDefineShape3 = 32;

SwfMovieWriter stageMovie()
{
    return SwfMovieWriter({ 0, twips(320), 0, twips(240) }, 20.0);
}

// Counts from 255 up take the long form, since the byte 0xFF announces a 16-bit count. A count
// above 65,535 would lose its high bits; the callers stay at or below 0x7FFF.
void writeStyleCount(SwfBitWriter& w, std::size_t count)
{
    if (count < 0xFF) {
        w.writeU8(static_cast<std::uint8_t>(count));
    } else {
        w.writeU8(0xFF);
        w.writeU16(static_cast<std::uint16_t>(count));
    }
}

// Fill and line style arrays of count solid styles each (DefineShape3: RGBA), and the
// NumFillBits and NumLineBits that index them.
int writeStyles(SwfBitWriter& w, std::size_t count, std::size_t first)
{
    writeStyleCount(w, count);
    for (std::size_t i = 0; i < count; ++i) {
        w.writeU8(0x00);
        // The style's number is spread over two colour bytes so that neighbours differ: number 300
        // gives red 44 and green 1.
        w.writeRgba({ std::uint8_t(first + i), std::uint8_t((first + i) >> 8), 128, 255 });
    }
    writeStyleCount(w, count);
    for (std::size_t i = 0; i < count; ++i) {
        w.writeU16(20);
        w.writeRgba({ 0, std::uint8_t(first + i), std::uint8_t((first + i) >> 8), 255 });
    }
    const int bits = SwfBitWriter::bitsUnsigned(static_cast<std::uint32_t>(count));
    // The width goes into 4 bits, so it can be 15 at most, which is why outlineMovie never puts
    // more than 0x7FFF styles in one array.
    w.writeUB(static_cast<std::uint32_t>(bits), 4);
    w.writeUB(static_cast<std::uint32_t>(bits), 4);
    return bits;
}

// Writes an edge along one axis only: dy counts just when dx is 0. The field stores the width less
// 2, hence the minimum of 2. An edge of 65,535 needs 17 bits with its sign and stores 15, the most
// that 4 bits hold.
void writeStraightEdge(SwfBitWriter& w, std::int32_t dx, std::int32_t dy)
{
    const bool vertical = dx == 0;
    const int bits = std::max(2, SwfBitWriter::bitsSigned(vertical ? dy : dx));
    w.writeUB(1, 1); // an edge
    w.writeUB(1, 1); // straight
    w.writeUB(static_cast<std::uint32_t>(bits - 2), 4);
    w.writeUB(0, 1); // along one axis
    w.writeUB(vertical, 1);
    w.writeSB(vertical ? dy : dx, bits);
}

// Both coordinates share one width, that of the wider. Its 5-bit field reaches 31, just enough for
// a start of 2^30 - 1 with its sign.
void writeMoveTo(SwfBitWriter& w, std::int32_t x, std::int32_t y)
{
    const int bits = std::max(SwfBitWriter::bitsSigned(x), SwfBitWriter::bitsSigned(y));
    w.writeUB(0, 1);
    w.writeUB(0x01, 5);
    w.writeUB(static_cast<std::uint32_t>(bits), 5);
    w.writeSB(x, bits);
    w.writeSB(y, bits);
}

SwfTag placeAt(std::uint16_t depth, std::uint16_t id)
{
    return tags::placeObject2({ depth, id, std::nullopt, false });
}

// A movie of one frame that defines one character and places it at depth 1.
Bytes placedCharacterMovie(SwfTag definition, std::uint16_t id)
{
    auto movie = stageMovie();
    movie.add(std::move(definition));
    movie.add(placeAt(1, id));
    movie.add(tags::showFrame());
    return movie.bytes(false);
}

} // namespace

Bytes actionChainMovie(int gotos)
{
    auto movie = stageMovie();
    for (int frame = 0; frame < 3; ++frame) {
        SwfActions actions;
        // The target is one or two frames on, modulo 3, so a frame never goes to itself: frame 2
        // asks for 0, 1, 0 and so on.
        for (int i = 0; i < gotos; ++i)
            actions.gotoFrame(static_cast<std::uint16_t>((frame + 1 + i % 2) % 3));
        movie.add(tags::doAction(actions));
        movie.add(tags::showFrame());
    }
    return movie.bytes(false);
}

Bytes outlineMovie(int edges, int styles)
{
    // The movie's style indexes are at most 15 bits wide: more styles come in further arrays,
    // each brought in by a style change record.
    constexpr std::size_t kBatch = 0x7FFF;
    const auto total = static_cast<std::size_t>(std::max(styles, 1));
    // Edges that share a style: 30,000 edges and 10,000 styles give runs of 3. With more styles
    // than edges the run is 1, and the styles beyond the last edge go unused.
    const std::size_t run = std::max<std::size_t>(static_cast<std::size_t>(edges) / total, 1);
    SwfBitWriter w;
    w.writeU16(1);
    w.writeRect({ 0, twips(100), 0, twips(200) });
    std::size_t batchStart = 0, batchSize = std::min(total, kBatch);
    int bits = writeStyles(w, batchSize, 0);
    writeMoveTo(w, twips(50), twips(50));
    std::size_t style = 0;
    for (int i = 0; i < edges; ++i) {
        if (static_cast<std::size_t>(i) % run == 0 && style < total) {
            // The current arrays are used up. For 35,000 styles the first batch holds 32,767 and
            // the second 2,233. The new arrays must be written before the record that selects from
            // them, and bits must be replaced, as the smaller batch has narrower indexes.
            if (style == batchStart + batchSize) {
                batchStart = style;
                batchSize = std::min(total - style, kBatch);
                w.writeUB(0, 1);
                w.writeUB(0x10, 5); // new styles
                bits = writeStyles(w, batchSize, batchStart);
            }
            // Indexes count from 1 within the current batch, because 0 means no style.
            const auto index = static_cast<std::uint32_t>(style - batchStart + 1);
            w.writeUB(0, 1);
            w.writeUB(0x04 | 0x08, 5); // fill on the right, line
            w.writeUB(index, bits);
            w.writeUB(index, bits);
            ++style;
        }
        // Even edges go one way and odd ones come back, so the pen stays between y = 50 and y =
        // 150 however many edges there are.
        writeStraightEdge(w, 0, i % 2 == 0 ? twips(100) : -twips(100));
    }
    // Six zero bits end the shape's records.
    w.writeUB(0, 6);
    return placedCharacterMovie({ kDefineShape3, w.bytes() }, 1);
}

Bytes jpegDeclaring(int side)
{
    auto jpeg = jpegOf(Qt::gray, 16, 16);
    // Starts behind the two-byte start marker and stops while all four size bytes are still inside
    // the data.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) { // the frame header: length, precision, height, width
            // Sizes are stored high byte first: 5,600 is 0x15E0, so 0x15 and 0xE0 are written for
            // both height and width.
            jpeg[i + 5] = jpeg[i + 7] = static_cast<std::uint8_t>(side >> 8);
            jpeg[i + 6] = jpeg[i + 8] = static_cast<std::uint8_t>(side);
            return jpeg;
        }
    }
    throw std::runtime_error("the JPEG has no baseline frame header");
}

Bytes wholeJpegOfSide(int side)
{
    const auto u16 = [](Bytes& out, int value) {
        out.push_back(static_cast<std::uint8_t>(value >> 8));
        out.push_back(static_cast<std::uint8_t>(value));
    };
    Bytes jpeg { 0xFF, 0xD8 };
    // One quantisation table of ones.
    jpeg.insert(jpeg.end(), { 0xFF, 0xDB, 0x00, 0x43, 0x00 });
    jpeg.insert(jpeg.end(), 64, 1);
    // Baseline, 8 bits, one grey component.
    jpeg.insert(jpeg.end(), { 0xFF, 0xC0, 0x00, 0x0B, 0x08 });
    u16(jpeg, side);
    u16(jpeg, side);
    jpeg.insert(jpeg.end(), { 0x01, 0x01, 0x11, 0x00 });
    // DC and AC tables of one code each, "0": a DC difference of 0, and the end of the block.
    for (const std::uint8_t table : { 0x00, 0x10 }) {
        // The length 0x14 covers itself, the table's number, 16 counts and one symbol: 2 + 1 + 16
        // + 1 = 20. The count of 1 is for codes one bit long; the other 15 lengths have none.
        jpeg.insert(jpeg.end(), { 0xFF, 0xC4, 0x00, 0x14, table, 1 });
        jpeg.insert(jpeg.end(), 15, 0);
        jpeg.push_back(0x00);
    }
    jpeg.insert(jpeg.end(), { 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00 });
    // Every block is "00"; the last byte is padded with one bits.
    const std::int64_t blocks = std::int64_t((side + 7) / 8) * ((side + 7) / 8);
    // A side of 5,600 has 700 x 700 blocks, so 980,000 bits or 122,500 bytes. A side of 8 has one
    // block and ends in the padded byte 0x3F. No scan byte can be 0xFF, so none needs a stuffed
    // zero after it.
    const std::int64_t bits = 2 * blocks;
    jpeg.insert(jpeg.end(), static_cast<std::size_t>(bits / 8), 0x00);
    if (bits % 8)
        jpeg.push_back(static_cast<std::uint8_t>(0xFF >> (bits % 8)));
    jpeg.insert(jpeg.end(), { 0xFF, 0xD9 });
    return jpeg;
}

Bytes hugeJpegMovie(int count, int side)
{
    auto movie = stageMovie();
    const auto jpeg = wholeJpegOfSide(side);
    for (int i = 0; i < count; ++i) {
        // Bitmaps get odd ids and shapes even ones (1 and 2, then 3 and 4), so no two characters
        // share an id.
        const auto bitmap = static_cast<std::uint16_t>(2 * i + 1),
                   shape = static_cast<std::uint16_t>(2 * i + 2);
        movie.add(tags::defineBitsJpeg2(bitmap, jpeg));
        movie.add(tags::defineBitmapShape(shape, bitmap, 16, 16));
        movie.add(placeAt(static_cast<std::uint16_t>(i + 1), shape));
    }
    movie.add(tags::showFrame());
    return movie.bytes(false);
}

Bytes farShapeMovie(std::int32_t startX, int edges)
{
    SwfBitWriter w;
    w.writeU16(1);
    w.writeRect({ 0, twips(100), 0, twips(100) });
    writeStyles(w, 1, 0);
    writeMoveTo(w, startX, 0);
    w.writeUB(0, 1);
    w.writeUB(0x04, 5);
    // With one style the indexes are one bit wide, so the width writeStyles returns is not needed
    // here.
    w.writeUB(1, 1);
    // From 2^30 - 1, 16,383 edges end at 2,147,401,728, still within 32 signed bits; two edges
    // more pass the limit.
    for (int i = 0; i < edges; ++i)
        writeStraightEdge(w, 65535, 0);
    w.writeUB(0, 6);
    return placedCharacterMovie({ kDefineShape3, w.bytes() }, 1);
}

Bytes farTextMovie(std::int32_t advance, int glyphs)
{
    SwfBitWriter w;
    w.writeU16(2);
    w.writeRect({ 0, twips(100), 0, twips(100) });
    w.writeMatrix({});
    w.writeU8(1); // glyph bits
    // Full 32-bit advances let a single glyph move by INT32_MAX.
    w.writeU8(32); // advance bits
    w.writeU8(0x89); // a record with its font, height and x
    w.writeU16(1);
    w.writeS16(0);
    w.writeU16(240);
    // The count is one byte, so glyphs must not exceed 255.
    w.writeU8(static_cast<std::uint8_t>(glyphs));
    for (int i = 0; i < glyphs; ++i) {
        w.writeUB(0, 1);
        w.writeSB(advance, 32);
    }
    w.writeU8(0x80); // a record that goes on where the first one ends
    w.writeU8(1);
    w.writeUB(0, 1);
    w.writeSB(0, 32);
    // A zero byte in place of a record's flags ends the text.
    w.writeU8(0);
    return placedCharacterMovie(tags::raw(kTagDefineText, w.bytes()), 2);
}

} // namespace swf_test
