#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/swf/SwfActions.h"
#include "platform/swf/SwfShapeBuilder.h"
#include "platform/swf/SwfTag.h"
#include "platform/swf/SwfTypes.h"

// The tags the movie maker writes, each built whole from its fields.
namespace platform::swf::tags {

SwfTag end();
SwfTag showFrame();
SwfTag setBackgroundColor(SwfRgba color);
// JPEG data as a JPEG file holds it (FF D8 ... FF D9), tables included.
SwfTag defineBitsJpeg2(std::uint16_t id, std::span<const std::uint8_t> jpeg);
// A rectangle of the bitmap's size in pixels, filled with the bitmap one pixel to a pixel
// (clipped bitmap fill), its top left corner at the shape's origin.
SwfTag defineBitmapShape(std::uint16_t id, std::uint16_t bitmapId, int widthPixels, int heightPixels);
SwfTag defineShape(std::uint16_t id, const SwfRect& bounds, const std::vector<SwfFillStyle>& fills,
    const std::vector<SwfLineStyle>& lines, const SwfShapeBuilder& shape);

// PlaceObject2: a character put at a depth (with a matrix), or the object at the depth moved.
struct Place {
    std::uint16_t depth = 0;
    std::optional<std::uint16_t> characterId;
    std::optional<SwfMatrix> matrix;
    bool move = false;
};
SwfTag placeObject2(const Place& place);
SwfTag removeObject2(std::uint16_t depth);
SwfTag doAction(const SwfActions& actions);

// DefineButton2. Each character shows in the states it names; conditions are the movie's
// CondXxx bits, first byte high (kButtonRelease: pressed and released over the button).
constexpr std::uint16_t kButtonRelease = 0x0800;
enum ButtonState : std::uint8_t {
    kStateUp = 1,
    kStateOver = 2,
    kStateDown = 4,
    kStateHit = 8,
    kAllStates = 15
};
struct ButtonRecord {
    std::uint8_t states = kAllStates;
    std::uint16_t characterId = 0;
    std::uint16_t depth = 1;
    SwfMatrix matrix;
};
struct ButtonCondition {
    std::uint16_t conditions = kButtonRelease;
    SwfActions actions;
};
SwfTag defineButton2(std::uint16_t id, const std::vector<ButtonRecord>& records,
    const std::vector<ButtonCondition>& conditions);

// DefineSound: the format, the rate code (0: 5.5 kHz, 1: 11, 2: 22, 3: 44), 16-bit or 8-bit,
// stereo or mono, the count of samples a channel and the data (for MP3: seek samples and frames).
struct SoundFormat {
    SwfSoundFormat format = SwfSoundFormat::PcmLittleEndian;
    std::uint8_t rateCode = 3;
    bool sixteenBit = true;
    bool stereo = false;
};
std::uint8_t soundFlags(const SoundFormat& format);
SwfTag defineSound(std::uint16_t id, const SoundFormat& format, std::uint32_t sampleCount,
    std::span<const std::uint8_t> data);
// Starts the event sound once, from its beginning.
SwfTag startSound(std::uint16_t id);

// Any tag by its code and body, for the tags the player skips and for damaged movies.
SwfTag raw(std::uint16_t code, std::vector<std::uint8_t> body);

} // namespace platform::swf::tags
