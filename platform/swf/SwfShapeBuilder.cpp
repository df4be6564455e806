/*
 * Collects a shape's style changes and edges as records, then serialises them as SWF bits. Drawing
 * calls take absolute twips; the pen position turns edge points into deltas at once, so edges must
 * be added in drawing order. Writing happens later and leaves the records untouched, so one
 * builder can be written more than once. A complete shape body puts the id, bounds and style
 * arrays ahead of those records.
 */
#include "platform/swf/SwfShapeBuilder.h"

#include <algorithm>
#include <stdexcept>

namespace platform::swf {

SwfFillStyle SwfFillStyle::clippedBitmap(std::uint16_t id)
{
    SwfFillStyle s;
    s.type = ClippedBitmap;
    s.bitmapId = id;
    // Bitmap pixels are twips in the fill's space; twenty of them make one pixel on the stage.
    s.bitmapMatrix.scaleX = kTwipsPerPixel;
    s.bitmapMatrix.scaleY = kTwipsPerPixel;
    return s;
}

// The widths must hold every index from 0 (none) up to the count itself: with 3 styles, indexes 0
// to 3 take two bits.
SwfShapeBuilder::SwfShapeBuilder(int fillStyleCount, int lineStyleCount)
    : fFillBits(SwfBitWriter::bitsUnsigned(static_cast<std::uint32_t>(fillStyleCount)))
    , fLineBits(SwfBitWriter::bitsUnsigned(static_cast<std::uint32_t>(lineStyleCount)))
{
    // writeShape stores each width in a four-bit field, which holds 15 at most.
    if (fFillBits > 15 || fLineBits > 15)
        throw std::out_of_range("too many SWF shape styles");
}

// Calls made between two edges share one record, so a move and its style changes go out together;
// setting the same field twice keeps the last value. An edge ends the sharing, and the next change
// opens a new record.
SwfShapeBuilder::Record& SwfShapeBuilder::styleRecord()
{
    if (fRecords.empty() || fRecords.back().kind != Record::Style)
        fRecords.push_back(Record { Record::Style });
    return fRecords.back();
}

void SwfShapeBuilder::moveTo(std::int32_t x, std::int32_t y)
{
    auto& r = styleRecord();
    r.move = true;
    r.x = x;
    r.y = y;
    fPenX = x;
    fPenY = y;
}

void SwfShapeBuilder::setFill0(std::uint32_t index)
{
    styleRecord().fill0 = static_cast<std::int32_t>(index);
}
void SwfShapeBuilder::setFill1(std::uint32_t index)
{
    styleRecord().fill1 = static_cast<std::int32_t>(index);
}
void SwfShapeBuilder::setLine(std::uint32_t index)
{
    styleRecord().line = static_cast<std::int32_t>(index);
}

void SwfShapeBuilder::lineTo(std::int32_t x, std::int32_t y)
{
    fRecords.push_back(Record { Record::Line, false, x - fPenX, y - fPenY });
    fPenX = x;
    fPenY = y;
}

void SwfShapeBuilder::curveTo(
    std::int32_t controlX, std::int32_t controlY, std::int32_t anchorX, std::int32_t anchorY)
{
    // The anchor's delta runs from the control point, not from the pen. With the pen at (0, 0),
    // control (10, 0) and anchor (10, 10), the control delta is (10, 0) and the anchor delta (0,
    // 10).
    fRecords.push_back(Record {
        Record::Curve, false, anchorX - controlX, anchorY - controlY, controlX - fPenX, controlY - fPenY });
    fPenX = anchorX;
    fPenY = anchorY;
}

void SwfShapeBuilder::writeShape(SwfBitWriter& out) const
{
    out.align();
    out.writeUB(static_cast<std::uint32_t>(fFillBits), 4);
    out.writeUB(static_cast<std::uint32_t>(fLineBits), 4);
    writeRecords(out);
    out.align();
}

void SwfShapeBuilder::writeRecords(SwfBitWriter& out) const
{
    for (const auto& r : fRecords) {
        switch (r.kind) {
        case Record::Style: {
            out.writeUB(0, 1);
            out.writeUB(0, 1); // no new styles
            // A field left at -1 was never set and keeps the style in force, while 0 is written
            // out and selects no style. The values below follow in the reverse order of these
            // flags: move, fill0, fill1, line.
            out.writeUB(r.line >= 0, 1);
            out.writeUB(r.fill1 >= 0, 1);
            out.writeUB(r.fill0 >= 0, 1);
            out.writeUB(r.move, 1);
            if (r.move) {
                const int bits = std::max(SwfBitWriter::bitsSigned(r.x), SwfBitWriter::bitsSigned(r.y));
                out.writeUB(static_cast<std::uint32_t>(bits), 5);
                out.writeSB(r.x, bits);
                out.writeSB(r.y, bits);
            }
            if (r.fill0 >= 0)
                out.writeUB(static_cast<std::uint32_t>(r.fill0), fFillBits);
            if (r.fill1 >= 0)
                out.writeUB(static_cast<std::uint32_t>(r.fill1), fFillBits);
            if (r.line >= 0)
                out.writeUB(static_cast<std::uint32_t>(r.line), fLineBits);
            break;
        }
        case Record::Line: {
            out.writeUB(1, 1);
            out.writeUB(1, 1);
            // A line along one axis stores a single delta: (100, 0) goes out as horizontal with
            // 100 alone. A line of no length counts as vertical with delta 0.
            const bool general = r.x != 0 && r.y != 0;
            const int bits = std::max(2,
                general ? std::max(SwfBitWriter::bitsSigned(r.x), SwfBitWriter::bitsSigned(r.y))
                        : SwfBitWriter::bitsSigned(r.x != 0 ? r.x : r.y));
            // The field holds the width less 2, hence the minimum of 2 above.
            out.writeUB(static_cast<std::uint32_t>(bits - 2), 4);
            out.writeUB(general, 1);
            if (general) {
                out.writeSB(r.x, bits);
                out.writeSB(r.y, bits);
            } else {
                const bool vertical = r.x == 0;
                out.writeUB(vertical, 1);
                out.writeSB(vertical ? r.y : r.x, bits);
            }
            break;
        }
        case Record::Curve: {
            out.writeUB(1, 1);
            out.writeUB(0, 1);
            const int bits = std::max({ 2, SwfBitWriter::bitsSigned(r.cx), SwfBitWriter::bitsSigned(r.cy),
                SwfBitWriter::bitsSigned(r.x), SwfBitWriter::bitsSigned(r.y) });
            out.writeUB(static_cast<std::uint32_t>(bits - 2), 4);
            out.writeSB(r.cx, bits);
            out.writeSB(r.cy, bits);
            out.writeSB(r.x, bits);
            out.writeSB(r.y, bits);
            break;
        }
        }
    }
    // A style record cannot be mistaken for this, since whoever opens one sets at least one field
    // and so one flag.
    out.writeUB(0, 6); // end of shape
}

// Style indexes in the shape refer to these arrays by position, counted from 1: index 1 is
// fills[0]. The caller keeps the two in step.
std::vector<std::uint8_t> defineShapeBody(std::uint16_t id, const SwfRect& bounds,
    const std::vector<SwfFillStyle>& fills, const std::vector<SwfLineStyle>& lines,
    const SwfShapeBuilder& shape)
{
    // In SWF a count byte of 0xFF announces a longer count, so 254 is the most a plain byte can
    // give.
    if (fills.size() > 0xFE || lines.size() > 0xFE)
        throw std::length_error("too many SWF shape styles");
    SwfBitWriter w;
    w.writeU16(id);
    w.writeRect(bounds);
    w.writeU8(static_cast<std::uint8_t>(fills.size()));
    for (const auto& f : fills) {
        w.writeU8(f.type);
        if (f.type == SwfFillStyle::Solid) {
            w.writeRgb(f.color);
        } else {
            w.writeU16(f.bitmapId);
            w.writeMatrix(f.bitmapMatrix);
        }
    }
    w.writeU8(static_cast<std::uint8_t>(lines.size()));
    for (const auto& l : lines) {
        w.writeU16(l.width);
        w.writeRgb(l.color);
    }
    shape.writeShape(w);
    return w.bytes();
}

} // namespace platform::swf
