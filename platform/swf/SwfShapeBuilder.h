#pragma once

#include <cstdint>
#include <vector>

#include "platform/swf/SwfBitWriter.h"
#include "platform/swf/SwfTypes.h"

namespace platform::swf {

// A fill style of a shape: solid, or a bitmap (clipped or repeating, smoothed or not) with the
// matrix that maps its pixels into the shape's twips.
struct SwfFillStyle {
    enum Type : std::uint8_t {
        Solid = 0x00,
        RepeatingBitmap = 0x40,
        ClippedBitmap = 0x41,
        RepeatingBitmapHard = 0x42,
        ClippedBitmapHard = 0x43,
    };
    Type type = Solid;
    SwfRgba color;
    std::uint16_t bitmapId = 0;
    SwfMatrix bitmapMatrix;

    static SwfFillStyle solid(SwfRgba c) { return { Solid, c, 0, {} }; }
    // A bitmap drawn one pixel to a pixel with its top left corner at the shape's origin.
    static SwfFillStyle clippedBitmap(std::uint16_t id);
};

struct SwfLineStyle {
    std::uint16_t width = 20; // twips
    SwfRgba color;
};

// The outline records of a shape (SHAPERECORD): style changes with moves, straight and curved
// edges, in twips from absolute points; the builder keeps the pen and writes deltas. Fill and
// line style indexes count from 1 (0: none), as the movie does.
class SwfShapeBuilder {
public:
    SwfShapeBuilder(int fillStyleCount, int lineStyleCount);

    void moveTo(std::int32_t x, std::int32_t y);
    void setFill0(std::uint32_t index);
    void setFill1(std::uint32_t index);
    void setLine(std::uint32_t index);
    void lineTo(std::int32_t x, std::int32_t y);
    void curveTo(std::int32_t controlX, std::int32_t controlY, std::int32_t anchorX, std::int32_t anchorY);

    int fillBits() const { return fFillBits; }
    int lineBits() const { return fLineBits; }
    // NumFillBits and NumLineBits, the records and the end record, byte-aligned (SHAPE).
    void writeShape(SwfBitWriter& out) const;

private:
    struct Record {
        enum Kind { Style, Line, Curve } kind;
        bool move = false;
        std::int32_t x = 0, y = 0; // move target, or the edge's (anchor) delta
        std::int32_t cx = 0, cy = 0; // curve control delta
        std::int32_t fill0 = -1, fill1 = -1, line = -1;
    };
    Record& styleRecord();
    void writeRecords(SwfBitWriter& out) const;

    int fFillBits;
    int fLineBits;
    std::int32_t fPenX = 0, fPenY = 0;
    std::vector<Record> fRecords;
};

// A DefineShape body: id, bounds, the fill and line style arrays (RGB colours) and the records.
std::vector<std::uint8_t> defineShapeBody(std::uint16_t id, const SwfRect& bounds,
    const std::vector<SwfFillStyle>& fills, const std::vector<SwfLineStyle>& lines,
    const SwfShapeBuilder& shape);

} // namespace platform::swf
