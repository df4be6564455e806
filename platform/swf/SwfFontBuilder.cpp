/*
 * Collects glyph outlines from a font file and turns them into movie tags. addText fills fGlyphs,
 * a map ordered by character code; defineFont2 writes the map in that order, and defineText names
 * a glyph by its position in the same map. Take in the text of all captions before making tags: a
 * character added later can shift the positions after it, so a text tag made earlier would point
 * at wrong glyphs. Outlines pass through glyphShape, which hands cubic curves to addCubic.
 */
#include "platform/swf/SwfFontBuilder.h"

#include "platform/swf/SwfBitWriter.h"
#include "platform/swf/SwfShapeBuilder.h"

#include <QRawFont>
#include <cmath>
#include <stdexcept>

namespace platform::swf {

namespace {

std::int32_t unit(double v)
{
    return static_cast<std::int32_t>(std::lround(v));
}

// One cubic Bezier becomes two quadratic ones: the cubic is halved at t = 0.5 and each half
// takes the control point that matches its end tangents best on average.
void addCubic(SwfShapeBuilder& shape, QPointF p0, QPointF c1, QPointF c2, QPointF p3)
{
    // Repeated midpoints split the cubic at its middle: the first half is p0, m01, m012, mid and
    // the second mid, m123, m23, p3.
    const QPointF m01 = (p0 + c1) / 2, m12 = (c1 + c2) / 2, m23 = (c2 + p3) / 2;
    const QPointF m012 = (m01 + m12) / 2, m123 = (m12 + m23) / 2;
    const QPointF mid = (m012 + m123) / 2;
    auto quad = [&](QPointF a, QPointF b, QPointF c, QPointF d) {
        // Gives back the exact control point when the half is really a quadratic: on one axis, a =
        // 0, b = 20, c = 40, d = 60 gives (180 - 60) / 4 = 30.
        const QPointF control = (3 * (b + c) - a - d) / 4;
        shape.curveTo(unit(control.x()), unit(control.y()), unit(d.x()), unit(d.y()));
    };
    quad(p0, m01, m012, mid);
    quad(mid, m123, m23, p3);
}

} // namespace

SwfFontBuilder::SwfFontBuilder(const QString& fontFile, const QString& name, bool bold)
    : fFile(fontFile)
    , fName(name)
    , fBold(bold)
{
    // The font opened here is dropped again; it is loaded so that an unreadable file fails now and
    // not in addText.
    if (!QRawFont(fFile, kEmSquare).isValid())
        throw std::runtime_error("cannot read the font " + fontFile.toStdString());
}

void SwfFontBuilder::addText(const QString& text)
{
    // Loaded at 1024 pixels to the em, so outlines and advances come out directly in em units.
    QRawFont font(fFile, kEmSquare);
    for (QChar c : text) {
        if (fGlyphs.count(c.unicode()))
            continue;
        const auto indexes = font.glyphIndexesForString(QString(c));
        // A character without a glyph index is not entered, and defineText later skips it.
        if (indexes.isEmpty())
            continue;
        Glyph g;
        g.outline = font.pathForGlyph(indexes[0]);
        const auto advances = font.advancesForGlyphIndexes(indexes);
        g.advance = advances.isEmpty() ? 0 : advances[0].x();
        fGlyphs.emplace(c.unicode(), g);
    }
}

std::vector<std::uint8_t> SwfFontBuilder::glyphShape(const QPainterPath& path)
{
    SwfShapeBuilder shape(1, 0);
    // The pen keeps the unrounded end of the last segment, because a Qt curve element does not
    // carry its own start point. Rounding happens on absolute coordinates, so it does not add up
    // along a contour.
    QPointF pen;
    bool started = false;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            shape.moveTo(unit(e.x), unit(e.y));
            // The fill is chosen once, after the first move; later contours go on under it.
            if (!started)
                shape.setFill0(1);
            started = true;
            pen = QPointF(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            shape.lineTo(unit(e.x), unit(e.y));
            pen = QPointF(e.x, e.y);
            break;
        case QPainterPath::CurveToElement: {
            // Qt stores a cubic as three elements: the first control point, then two data elements
            // with the second control point and the end.
            if (i + 2 >= path.elementCount())
                throw std::runtime_error("broken glyph outline");
            const QPointF c1(e.x, e.y), c2(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
            const QPointF end(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
            addCubic(shape, pen, c1, c2, end);
            pen = end;
            // Together with the loop's own step this passes the three elements of the curve.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    SwfBitWriter w;
    shape.writeShape(w);
    return w.bytes();
}

SwfTag SwfFontBuilder::defineFont2(std::uint16_t fontId) const
{
    // The shapes are built before anything is written, since the width of the offsets depends on
    // their total size.
    std::vector<std::vector<std::uint8_t>> shapes;
    std::size_t shapeBytes = 0;
    for (const auto& [code, glyph] : fGlyphs) {
        shapes.push_back(glyphShape(glyph.outline));
        shapeBytes += shapes.back().size();
    }
    const std::size_t count = shapes.size();
    // The largest offset is that of the code table, behind the offsets and shapes. With 99 glyphs,
    // 200 bytes of narrow offsets and 65,335 of shapes still fit in 16 bits; one byte more needs
    // wide ones.
    const bool wideOffsets = (count + 1) * 2 + shapeBytes > 0xFFFF;
    const std::size_t offsetSize = wideOffsets ? 4 : 2;

    SwfBitWriter w;
    w.writeU16(fontId);
    // Flags: wide codes (always from version 6 on), wide offsets when needed, bold.
    w.writeU8(static_cast<std::uint8_t>(0x04 | (wideOffsets ? 0x08 : 0) | (fBold ? 0x01 : 0)));
    w.writeU8(1); // language: Latin
    const auto name = fName.toUtf8();
    w.writeU8(static_cast<std::uint8_t>(std::min<qsizetype>(name.size(), 255)));
    w.writeBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(name.data()), std::min<qsizetype>(name.size(), 255)));
    w.writeU16(static_cast<std::uint16_t>(count));
    // Offsets count from the start of the offset table. Two glyphs of 10 and 20 bytes with narrow
    // offsets give 6 and 16, and 36 for the code table.
    std::size_t offset = (count + 1) * offsetSize;
    auto writeOffset = [&](std::size_t v) {
        if (wideOffsets)
            w.writeU32(static_cast<std::uint32_t>(v));
        else
            w.writeU16(static_cast<std::uint16_t>(v));
    };
    for (const auto& s : shapes) {
        writeOffset(offset);
        offset += s.size();
    }
    writeOffset(offset); // the code table follows the shapes
    for (const auto& s : shapes)
        w.writeBytes(s);
    // Same map order as the shapes, so the code at a position belongs to the shape at that
    // position.
    for (const auto& [code, glyph] : fGlyphs)
        w.writeU16(code);
    return { kTagDefineFont2, w.bytes() };
}

SwfTag SwfFontBuilder::defineText(std::uint16_t textId, std::uint16_t fontId, const QString& text, int x,
    int y, int heightPixels, SwfRgba color) const
{
    const std::int32_t height = twips(heightPixels);
    std::vector<std::pair<std::uint32_t, std::int32_t>> entries;
    std::int32_t width = 0;
    for (QChar c : text) {
        const auto it = fGlyphs.find(c.unicode());
        if (it == fGlyphs.end())
            continue;
        const auto index = static_cast<std::uint32_t>(std::distance(fGlyphs.begin(), it));
        // Scales em units to the text height: an advance of 512 at a height of 400 gives 200. The
        // width sums the rounded advances, so it matches what the record holds.
        const auto advance = static_cast<std::int32_t>(std::lround(it->second.advance * height / kEmSquare));
        entries.emplace_back(index, advance);
        width += advance;
    }
    // The record stores its glyph count in one byte.
    if (entries.size() > 255)
        throw std::length_error("caption too long for one text record");
    // Wide enough for the highest index, one less than the glyph count; the inner maximum keeps an
    // empty font from wrapping below zero.
    int glyphBits = SwfBitWriter::bitsUnsigned(
        static_cast<std::uint32_t>(std::max<std::size_t>(fGlyphs.size(), 1) - 1));
    glyphBits = std::max(glyphBits, 1);
    int advanceBits = 1;
    for (const auto& e : entries)
        advanceBits = std::max(advanceBits, SwfBitWriter::bitsSigned(e.second));

    SwfBitWriter w;
    w.writeU16(textId);
    // Bounds in the text's own space: the baseline at 0, ascent above it.
    w.writeRect(SwfRect { 0, std::max(width, 1), -height, height / 4 });
    w.writeMatrix(SwfMatrix::translation(twips(x), twips(y)));
    w.writeU8(static_cast<std::uint8_t>(glyphBits));
    w.writeU8(static_cast<std::uint8_t>(advanceBits));
    w.writeU8(0x80 | 0x08 | 0x04 | 0x01); // style record: font, colour, x offset
    w.writeU16(fontId);
    w.writeRgb(color);
    w.writeS16(0);
    w.writeU16(static_cast<std::uint16_t>(height));
    w.writeU8(static_cast<std::uint8_t>(entries.size()));
    for (const auto& [index, advance] : entries) {
        w.writeUB(index, glyphBits);
        w.writeSB(advance, advanceBits);
    }
    // The packed entries may end inside a byte, while the end marker needs a whole byte of its
    // own.
    w.align();
    w.writeU8(0); // end of records
    return { kTagDefineText, w.bytes() };
}

} // namespace platform::swf
