/*
 * Builds movie tags as plain values: each function lays out a body in the order a player reads its
 * fields and returns it with the tag code. Bodies of several fields go through a bit writer local
 * to the call, so no state passes from one tag to the next. The header with the length is added
 * later by SwfTag.
 */
#include "platform/swf/SwfTags.h"

#include "platform/swf/SwfBitWriter.h"

#include <stdexcept>

namespace platform::swf::tags {

SwfTag end()
{
    return { kTagEnd, {} };
}
SwfTag showFrame()
{
    return { kTagShowFrame, {} };
}

SwfTag setBackgroundColor(SwfRgba color)
{
    // The alpha is dropped, since this tag holds three colour bytes.
    return { kTagSetBackgroundColor, { color.r, color.g, color.b } };
}

SwfTag defineBitsJpeg2(std::uint16_t id, std::span<const std::uint8_t> jpeg)
{
    SwfBitWriter w;
    w.writeU16(id);
    w.writeBytes(jpeg);
    return { kTagDefineBitsJpeg2, w.bytes() };
}

SwfTag defineBitmapShape(std::uint16_t id, std::uint16_t bitmapId, int widthPixels, int heightPixels)
{
    const std::int32_t w = twips(widthPixels), h = twips(heightPixels);
    SwfShapeBuilder shape(1, 0);
    shape.moveTo(0, 0);
    // Fill styles count from 1, with 0 meaning no fill. The outline runs clockwise on a stage
    // whose y grows downwards, so the inside lies on the side that fill 1 paints.
    shape.setFill1(1);
    shape.lineTo(w, 0);
    shape.lineTo(w, h);
    shape.lineTo(0, h);
    shape.lineTo(0, 0);
    return defineShape(id, SwfRect { 0, w, 0, h }, { SwfFillStyle::clippedBitmap(bitmapId) }, {}, shape);
}

SwfTag defineShape(std::uint16_t id, const SwfRect& bounds, const std::vector<SwfFillStyle>& fills,
    const std::vector<SwfLineStyle>& lines, const SwfShapeBuilder& shape)
{
    return { kTagDefineShape, defineShapeBody(id, bounds, fills, lines, shape) };
}

SwfTag placeObject2(const Place& p)
{
    SwfBitWriter w;
    // The flags tell the reader which optional fields follow, so each bit must match a write
    // below. A new character with a matrix gives 0x06; moving the object at a depth by a matrix
    // gives 0x05.
    std::uint8_t flags = 0;
    if (p.matrix)
        flags |= 0x04;
    if (p.characterId)
        flags |= 0x02;
    if (p.move)
        flags |= 0x01;
    w.writeU8(flags);
    w.writeU16(p.depth);
    if (p.characterId)
        w.writeU16(*p.characterId);
    if (p.matrix)
        w.writeMatrix(*p.matrix);
    return { kTagPlaceObject2, w.bytes() };
}

SwfTag removeObject2(std::uint16_t depth)
{
    SwfBitWriter w;
    w.writeU16(depth);
    return { kTagRemoveObject2, w.bytes() };
}

SwfTag doAction(const SwfActions& actions)
{
    return { kTagDoAction, actions.bytes() };
}

SwfTag defineButton2(std::uint16_t id, const std::vector<ButtonRecord>& records,
    const std::vector<ButtonCondition>& conditions)
{
    SwfBitWriter w;
    w.writeU16(id);
    w.writeU8(0); // not a menu button
    // The offset counts from its own position and is known only after the records, so a zero holds
    // its place. Without records the field is at 3 and the conditions start at 6, which gives 3.
    // Without conditions the zero stays.
    const std::size_t actionOffsetAt = w.size();
    w.writeU16(0);
    for (const auto& r : records) {
        w.writeU8(r.states & 0x0F);
        w.writeU16(r.characterId);
        w.writeU16(r.depth);
        w.writeMatrix(r.matrix);
        w.writeU8(0); // colour transform with neither term
    }
    w.writeU8(0); // end of characters
    if (!conditions.empty())
        w.patchU16(actionOffsetAt, static_cast<std::uint16_t>(w.size() - actionOffsetAt));
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const auto actions = conditions[i].actions.bytes();
        const bool last = i + 1 == conditions.size();
        if (!last && actions.size() + 4 > 0xFFFF)
            throw std::length_error("SWF button actions too long");
        // The distance to the next condition covers this field and the condition bits, two bytes
        // each: 10 bytes of actions give 14. Zero marks the last one, which is why its length is
        // not checked.
        w.writeU16(last ? 0 : static_cast<std::uint16_t>(actions.size() + 4));
        w.writeU8(static_cast<std::uint8_t>(conditions[i].conditions >> 8));
        w.writeU8(static_cast<std::uint8_t>(conditions[i].conditions));
        w.writeBytes(actions);
    }
    return { kTagDefineButton2, w.bytes() };
}

std::uint8_t soundFlags(const SoundFormat& f)
{
    if (f.rateCode > 3)
        throw std::out_of_range("SWF sound rate code out of range");
    // The default format gives 3 << 4 | 3 << 2 | 2 = 0x3E. A rate code above 3 would spill into
    // the format bits.
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(f.format) << 4 | f.rateCode << 2
        | (f.sixteenBit ? 2 : 0) | (f.stereo ? 1 : 0));
}

SwfTag defineSound(std::uint16_t id, const SoundFormat& format, std::uint32_t sampleCount,
    std::span<const std::uint8_t> data)
{
    SwfBitWriter w;
    w.writeU16(id);
    w.writeU8(soundFlags(format));
    w.writeU32(sampleCount);
    w.writeBytes(data);
    return { kTagDefineSound, w.bytes() };
}

SwfTag startSound(std::uint16_t id)
{
    SwfBitWriter w;
    w.writeU16(id);
    w.writeU8(0); // SOUNDINFO: no envelope, loops or in/out points
    return { kTagStartSound, w.bytes() };
}

SwfTag raw(std::uint16_t code, std::vector<std::uint8_t> body)
{
    return { code, std::move(body) };
}

} // namespace platform::swf::tags
