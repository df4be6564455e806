#pragma once

#include <cstdint>

namespace platform::swf {

// Movies measure in twips, twenty to a pixel; the builders take pixels where callers think in
// pixels and convert here, once.
constexpr std::int32_t kTwipsPerPixel = 20;
constexpr std::int32_t twips(double pixels)
{
    return static_cast<std::int32_t>(pixels * kTwipsPerPixel + (pixels < 0 ? -0.5 : 0.5));
}

// A rectangle in twips, as the movie stores it: minimum and maximum of each axis.
struct SwfRect {
    std::int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool operator==(const SwfRect&) const = default;
};

// An affine transform: x' = x * scaleX + y * rotateSkew1 + translateX,
// y' = x * rotateSkew0 + y * scaleY + translateY; translations in twips.
struct SwfMatrix {
    double scaleX = 1.0, scaleY = 1.0;
    double rotateSkew0 = 0.0, rotateSkew1 = 0.0;
    std::int32_t translateX = 0, translateY = 0;
    bool hasScale() const { return scaleX != 1.0 || scaleY != 1.0; }
    bool hasRotate() const { return rotateSkew0 != 0.0 || rotateSkew1 != 0.0; }
    bool operator==(const SwfMatrix&) const = default;
    static SwfMatrix translation(std::int32_t x, std::int32_t y)
    {
        SwfMatrix m;
        m.translateX = x;
        m.translateY = y;
        return m;
    }
};

struct SwfRgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const SwfRgba&) const = default;
};

// Tag codes of the tags this system writes or plays.
enum SwfTagCode : std::uint16_t {
    kTagEnd = 0,
    kTagShowFrame = 1,
    kTagDefineShape = 2,
    kTagPlaceObject = 4,
    kTagRemoveObject = 5,
    kTagDefineBits = 6,
    kTagDefineButton = 7,
    kTagJpegTables = 8,
    kTagSetBackgroundColor = 9,
    kTagDefineFont = 10,
    kTagDefineText = 11,
    kTagDoAction = 12,
    kTagDefineSound = 14,
    kTagStartSound = 15,
    kTagSoundStreamHead = 18,
    kTagSoundStreamBlock = 19,
    kTagDefineBitsJpeg2 = 21,
    kTagDefineShape2 = 22,
    kTagPlaceObject2 = 26,
    kTagRemoveObject2 = 28,
    kTagDefineShape3 = 32,
    kTagDefineText2 = 33,
    kTagDefineButton2 = 34,
    kTagDefineBitsJpeg3 = 35,
    kTagSoundStreamHead2 = 45,
    kTagDefineFont2 = 48,
    kTagFileAttributes = 69,
    kTagDoAbc = 72,
    kTagDoAbc2 = 82,
};

// Action codes the player carries out; every other action is skipped by its length.
enum SwfActionCode : std::uint8_t {
    kActionEnd = 0x00,
    kActionNextFrame = 0x04,
    kActionPreviousFrame = 0x05,
    kActionPlay = 0x06,
    kActionStop = 0x07,
    kActionStopSounds = 0x09,
    kActionGotoFrame = 0x81,
    kActionGetUrl = 0x83,
};

// Sound formats of DefineSound and the stream heads.
enum class SwfSoundFormat : std::uint8_t {
    PcmNativeEndian = 0,
    Adpcm = 1,
    Mp3 = 2,
    PcmLittleEndian = 3,
};

} // namespace platform::swf
