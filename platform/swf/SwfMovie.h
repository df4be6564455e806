#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/swf/SwfShapeBuilder.h"
#include "platform/swf/SwfTypes.h"

namespace platform::swf {

// A movie as the reader found it: its characters and, frame by frame, what the timeline does.
// Definitions are events of the timeline too, because a movie may define an id anew (ffmpeg's
// movies define bitmap 0 in every frame): the dictionary of a moment is what the frames up to
// it defined, and fills and placed characters are looked up in it when they are drawn.

struct SwfAction {
    SwfActionCode code = kActionEnd;
    std::uint16_t frame = 0;
    std::string url;
    std::string target;
};
using SwfActionList = std::vector<SwfAction>;

struct SwfEdge {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::int32_t cx = 0, cy = 0;
    bool curved = false;
    // Flat style indexes into the shape's arrays, 1-based; 0: none.
    std::uint16_t fill0 = 0, fill1 = 0, line = 0;
};

struct SwfShape {
    SwfRect bounds;
    std::vector<SwfFillStyle> fills; // gradients are kept as their first colour
    std::vector<SwfLineStyle> lines;
    std::vector<SwfEdge> edges;
};

struct SwfBitmap {
    QByteArray jpeg; // a whole JPEG stream, as QImage reads it
    QByteArray alpha; // zlib-compressed alpha plane (DefineBitsJPEG3), or empty
    int width = 0, height = 0;
};

struct SwfFont {
    std::vector<SwfShape> glyphs; // filled with the text's colour
    std::vector<std::uint16_t> codes;
};

struct SwfTextRecord {
    std::uint16_t fontId = 0;
    SwfRgba color;
    std::int32_t x = 0, y = 0;
    std::uint16_t height = 0;
    struct Glyph {
        std::uint32_t index = 0;
        std::int32_t advance = 0;
    };
    std::vector<Glyph> glyphs;
};

struct SwfText {
    SwfRect bounds;
    SwfMatrix matrix;
    std::vector<SwfTextRecord> records;
};

struct SwfButton {
    struct Record {
        std::uint8_t states = 0; // 1 up, 2 over, 4 down, 8 hit
        std::uint16_t characterId = 0;
        std::uint16_t depth = 0;
        SwfMatrix matrix;
    };
    struct Condition {
        std::uint16_t conditions = 0;
        SwfActionList actions;
    };
    std::vector<Record> records;
    std::vector<Condition> conditions;
};

struct SwfSound {
    SwfSoundFormat format = SwfSoundFormat::PcmLittleEndian;
    std::uint8_t rateCode = 0;
    bool sixteenBit = true;
    bool stereo = false;
    std::uint32_t sampleCount = 0; // as declared; never trusted for sizes
    QByteArray data; // for MP3 without the seek samples
};

using SwfCharacter = std::variant<SwfShape, SwfBitmap, SwfFont, SwfText, SwfButton, SwfSound>;

struct SwfEvent {
    enum Kind { Define, Free, Place, Remove, Actions, StartSound, StopSound, Background };
    Kind kind = Define;
    std::uint16_t id = 0; // character (Define, Free, Place, StartSound)
    std::shared_ptr<const SwfCharacter> character; // Define
    std::uint16_t depth = 0; // Place, Remove
    bool hasCharacter = false, move = false; // Place
    std::optional<SwfMatrix> matrix; // Place
    SwfActionList actions; // Actions
    bool noMultiple = false; // StartSound
    SwfRgba color; // Background
};

struct SwfFrame {
    std::vector<SwfEvent> events;
};

// The stream sound (SoundStreamHead and its blocks), joined into one sound that starts with
// the frame of its first block.
struct SwfStreamSound {
    SwfSound sound;
    std::size_t firstFrame = 0;
    bool hasBlocks = false;
};

struct SwfMovie {
    std::uint8_t version = 0;
    bool compressed = false;
    SwfRect stage;
    double frameRate = 0;
    std::uint16_t declaredFrameCount = 0;
    std::uint32_t declaredLength = 0;
    std::vector<SwfFrame> frames;
    std::optional<SwfStreamSound> stream;
};

} // namespace platform::swf
