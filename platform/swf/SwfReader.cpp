#include "platform/swf/SwfReader.h"

#include "platform/swf/SwfByteReader.h"
#include "platform/swf/SwfJpegCheck.h"
#include "platform/swf/SwfTags.h"

#include <QBuffer>
#include <QImageReader>
#include <cstring>
#include <map>
#include <set>
#include <zlib.h>

namespace platform::swf {

namespace {

std::string tagName(std::uint16_t code)
{
    return "tag " + std::to_string(code);
}

// What makes the whole movie unfit to show, where other faults only damage their tag.
class MovieRefused : public SwfFormatError {
public:
    using SwfFormatError::SwfFormatError;
};

// Twips summed in a wider type; a sum outside the 32-bit range damages what it belongs to.
std::int32_t twipsInRange(std::int64_t value, const char* what)
{
    if (value < INT32_MIN || value > INT32_MAX)
        throw SwfFormatError(std::string(what) + " leaves the coordinate range");
    return static_cast<std::int32_t>(value);
}

class Parser {
public:
    Parser(SwfMovie& movie, std::vector<std::string>& problems)
        : fMovie(movie)
        , fProblems(problems)
    {
    }

    // Reads tags up to End or the end of the data; a damaged tag is skipped with a problem, a
    // movie cut short keeps the frames complete before the cut.
    void readTags(SwfByteReader& in);

private:
    void problem(std::string text) { fProblems.push_back(std::move(text)); }
    void readTag(std::uint16_t code, SwfByteReader& body);
    void define(std::uint16_t id, SwfCharacter character);
    void setPictureBytes(std::uint16_t id, std::int64_t bytes);
    void requireDefined(std::uint16_t id, const char* what);
    SwfShape readShape(SwfByteReader& in, int version, bool withStyles);
    void readStyles(SwfByteReader& in, int version, SwfShape& shape);
    SwfActionList readActions(SwfByteReader& in);
    void readBitmap(std::uint16_t code, SwfByteReader& in);
    void readFont(std::uint16_t code, SwfByteReader& in);
    void readText(std::uint16_t code, SwfByteReader& in);
    void readButton(std::uint16_t code, SwfByteReader& in);
    void readSound(SwfByteReader& in);
    void readPlace(std::uint16_t code, SwfByteReader& in);

    SwfMovie& fMovie;
    std::vector<std::string>& fProblems;
    SwfFrame fCurrent;
    std::set<std::uint16_t> fDefined;
    std::set<std::uint16_t> fSounds;
    std::set<std::uint16_t> fDepths;
    QByteArray fJpegTables;
    std::map<std::uint16_t, std::int64_t> fPictureBytes; // decoded sizes of the bitmaps defined now
    std::int64_t fPicturesTotal = 0;
    bool fEnded = false;
};

void Parser::readTags(SwfByteReader& in)
{
    while (!fEnded) {
        if (in.atEnd()) {
            problem("the movie ends without an End tag");
            break;
        }
        std::uint16_t code = 0;
        std::uint32_t length = 0;
        try {
            const std::uint16_t head = in.u16();
            code = head >> 6;
            length = head & 0x3F;
            if (length == 0x3F)
                length = in.u32();
        } catch (const SwfFormatError&) {
            problem("the movie is cut short in a tag header");
            break;
        }
        if (length > in.remaining()) {
            problem(tagName(code) + " runs past the end of the movie");
            break;
        }
        SwfByteReader body(in.bytes(length));
        if (code == kTagFileAttributes && length >= 1 && (body.rest()[0] & 0x08))
            throw SwfFormatError("The movie is an ActionScript 3 movie, which this player does not run.");
        if (code == kTagDoAbc || code == kTagDoAbc2)
            throw SwfFormatError("The movie is an ActionScript 3 movie, which this player does not run.");
        try {
            readTag(code, body);
        } catch (const MovieRefused&) {
            throw;
        } catch (const SwfFormatError& e) {
            problem(tagName(code) + " is damaged: " + e.what());
        }
    }
    if (!fCurrent.events.empty() && !fEnded)
        problem("the last frame is not complete");
}

void Parser::define(std::uint16_t id, SwfCharacter character)
{
    if (fDefined.count(id))
        problem("character " + std::to_string(id) + " is defined twice");
    fDefined.insert(id);
    const auto* bitmap = std::get_if<SwfBitmap>(&character);
    setPictureBytes(id, bitmap ? std::int64_t(bitmap->width) * bitmap->height * 4 : 0);
    if (std::holds_alternative<SwfSound>(character))
        fSounds.insert(id);
    else
        fSounds.erase(id);
    SwfEvent e;
    e.kind = SwfEvent::Define;
    e.id = id;
    e.character = std::make_shared<const SwfCharacter>(std::move(character));
    fCurrent.events.push_back(std::move(e));
}

void Parser::setPictureBytes(std::uint16_t id, std::int64_t bytes)
{
    // A definition replaces what the id held before, as it does in the player.
    auto& held = fPictureBytes[id];
    fPicturesTotal += bytes - held;
    held = bytes;
    if (fPicturesTotal > SwfReader::kMaxPicturesBytes)
        throw MovieRefused("The movie's pictures are too large to show.");
}

void Parser::requireDefined(std::uint16_t id, const char* what)
{
    if (!fDefined.count(id))
        problem(std::string(what) + " uses character " + std::to_string(id) + " before it is defined");
}

void Parser::readTag(std::uint16_t code, SwfByteReader& in)
{
    switch (code) {
    case kTagEnd:
        fEnded = true;
        return;
    case kTagShowFrame:
        fMovie.frames.push_back(std::move(fCurrent));
        fCurrent = {};
        return;
    case kTagSetBackgroundColor: {
        SwfEvent e;
        e.kind = SwfEvent::Background;
        e.color = in.rgb();
        fCurrent.events.push_back(e);
        return;
    }
    case 3: { // FreeCharacter: the id may be defined anew
        const auto id = in.u16();
        fDefined.erase(id);
        fSounds.erase(id);
        setPictureBytes(id, 0);
        SwfEvent e;
        e.kind = SwfEvent::Free;
        e.id = id;
        fCurrent.events.push_back(e);
        return;
    }
    case kTagDefineShape:
    case kTagDefineShape2:
    case kTagDefineShape3: {
        const int version = code == kTagDefineShape ? 1 : code == kTagDefineShape2 ? 2 : 3;
        const auto id = in.u16();
        SwfShape shape;
        shape.bounds = in.rect();
        auto outline = readShape(in, version, true);
        outline.bounds = shape.bounds;
        for (const auto& f : outline.fills)
            if (f.type != SwfFillStyle::Solid)
                requireDefined(f.bitmapId, "a bitmap fill");
        define(id, std::move(outline));
        return;
    }
    case kTagJpegTables:
        fJpegTables = SwfReader::cleanJpeg(in.rest());
        return;
    case kTagDefineBits:
    case kTagDefineBitsJpeg2:
    case kTagDefineBitsJpeg3:
        readBitmap(code, in);
        return;
    case kTagDefineFont:
    case kTagDefineFont2:
        readFont(code, in);
        return;
    case kTagDefineText:
    case kTagDefineText2:
        readText(code, in);
        return;
    case kTagDefineButton:
    case kTagDefineButton2:
        readButton(code, in);
        return;
    case kTagDefineSound:
        readSound(in);
        return;
    case kTagStartSound: {
        SwfEvent e;
        e.kind = SwfEvent::StartSound;
        e.id = in.u16();
        const auto flags = in.u8();
        e.kind = (flags & 0x20) ? SwfEvent::StopSound : SwfEvent::StartSound;
        e.noMultiple = flags & 0x10;
        if (!fSounds.count(e.id))
            problem("a start sound uses sound " + std::to_string(e.id) + " before it is defined");
        fCurrent.events.push_back(e);
        return;
    }
    case kTagSoundStreamHead:
    case kTagSoundStreamHead2: {
        in.u8(); // the playback format: the player chooses its own
        const auto flags = in.u8();
        SwfStreamSound s;
        s.sound.format = static_cast<SwfSoundFormat>(flags >> 4);
        s.sound.rateCode = (flags >> 2) & 3;
        s.sound.sixteenBit = flags & 2;
        s.sound.stereo = flags & 1;
        s.sound.sampleCount = in.u16();
        fMovie.stream = s;
        return;
    }
    case kTagSoundStreamBlock: {
        if (!fMovie.stream) {
            problem("a sound stream block comes before its head");
            return;
        }
        auto& s = *fMovie.stream;
        if (s.sound.format == SwfSoundFormat::Mp3) {
            in.u16(); // samples in the block
            in.s16(); // seek samples
        }
        if (!s.hasBlocks) {
            s.hasBlocks = true;
            s.firstFrame = fMovie.frames.size();
        }
        const auto data = in.rest();
        if (static_cast<std::size_t>(s.sound.data.size()) + data.size() > SwfReader::kMaxMovieBytes)
            throw SwfFormatError("the sound stream is too long");
        s.sound.data.append(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
        return;
    }
    case kTagPlaceObject:
    case kTagPlaceObject2:
        readPlace(code, in);
        return;
    case kTagRemoveObject:
    case kTagRemoveObject2: {
        if (code == kTagRemoveObject)
            in.u16();
        SwfEvent e;
        e.kind = SwfEvent::Remove;
        e.depth = in.u16();
        if (!fDepths.erase(e.depth))
            problem("an object is removed from the empty depth " + std::to_string(e.depth));
        fCurrent.events.push_back(e);
        return;
    }
    case kTagDoAction: {
        SwfEvent e;
        e.kind = SwfEvent::Actions;
        e.actions = readActions(in);
        fCurrent.events.push_back(std::move(e));
        return;
    }
    default:
        return; // skipped by its length
    }
}

void Parser::readStyles(SwfByteReader& in, int version, SwfShape& shape)
{
    auto count = [&] {
        std::uint32_t n = in.u8();
        if (n == 0xFF && version >= 2)
            n = in.u16();
        return n;
    };
    const auto fills = count();
    for (std::uint32_t i = 0; i < fills; ++i) {
        SwfFillStyle f;
        const auto type = in.u8();
        if (type == 0x00) {
            f.color = version >= 3 ? in.rgba() : in.rgb();
        } else if (type == 0x10 || type == 0x12 || type == 0x13) {
            in.matrix();
            in.align();
            in.ub(4); // spread and interpolation
            const int n = static_cast<int>(in.ub(4));
            for (int g = 0; g < n; ++g) {
                in.u8();
                const auto c = version >= 3 ? in.rgba() : in.rgb();
                if (g == 0)
                    f.color = c;
            }
            if (type == 0x13)
                in.s16();
        } else if (type >= 0x40 && type <= 0x43) {
            f.type = static_cast<SwfFillStyle::Type>(type);
            f.bitmapId = in.u16();
            f.bitmapMatrix = in.matrix();
        } else {
            throw SwfFormatError("unknown fill style " + std::to_string(type));
        }
        shape.fills.push_back(f);
    }
    const auto lines = count();
    for (std::uint32_t i = 0; i < lines; ++i) {
        SwfLineStyle l;
        l.width = in.u16();
        l.color = version >= 3 ? in.rgba() : in.rgb();
        shape.lines.push_back(l);
    }
}

SwfShape Parser::readShape(SwfByteReader& in, int version, bool withStyles)
{
    SwfShape shape;
    if (withStyles)
        readStyles(in, version, shape);
    else
        shape.fills.push_back(SwfFillStyle::solid({}));
    in.align();
    int fillBits = static_cast<int>(in.ub(4)), lineBits = static_cast<int>(in.ub(4));
    std::size_t fillBase = 0, lineBase = 0;
    std::int64_t x = 0, y = 0;
    std::uint16_t fill0 = 0, fill1 = 0, line = 0;
    auto flat = [](std::uint32_t index, std::size_t base, std::size_t count) -> std::uint16_t {
        if (index == 0)
            return 0;
        if (base + index > count)
            throw SwfFormatError("a shape uses a style it does not have");
        return static_cast<std::uint16_t>(base + index);
    };
    for (;;) {
        if (in.ub(1) == 0) {
            const auto flags = in.ub(5);
            if (flags == 0)
                break;
            if (flags & 0x01) {
                const int bits = static_cast<int>(in.ub(5));
                x = in.sb(bits);
                y = in.sb(bits);
            }
            if (flags & 0x02)
                fill0 = flat(in.ub(fillBits), fillBase, shape.fills.size());
            if (flags & 0x04)
                fill1 = flat(in.ub(fillBits), fillBase, shape.fills.size());
            if (flags & 0x08)
                line = flat(in.ub(lineBits), lineBase, shape.lines.size());
            if (flags & 0x10) {
                if (version < 2)
                    throw SwfFormatError("new styles in a first-version shape");
                fillBase = shape.fills.size();
                lineBase = shape.lines.size();
                readStyles(in, version, shape);
                in.align();
                fillBits = static_cast<int>(in.ub(4));
                lineBits = static_cast<int>(in.ub(4));
                fill0 = fill1 = line = 0;
            }
            continue;
        }
        SwfEdge e;
        e.x0 = static_cast<std::int32_t>(x);
        e.y0 = static_cast<std::int32_t>(y);
        e.fill0 = fill0;
        e.fill1 = fill1;
        e.line = line;
        const bool straight = in.ub(1);
        const int bits = static_cast<int>(in.ub(4)) + 2;
        if (straight) {
            std::int32_t dx = 0, dy = 0;
            if (in.ub(1)) {
                dx = in.sb(bits);
                dy = in.sb(bits);
            } else if (in.ub(1)) {
                dy = in.sb(bits);
            } else {
                dx = in.sb(bits);
            }
            x += dx;
            y += dy;
        } else {
            e.curved = true;
            e.cx = twipsInRange(x + in.sb(bits), "the shape");
            e.cy = twipsInRange(y + in.sb(bits), "the shape");
            x = std::int64_t(e.cx) + in.sb(bits);
            y = std::int64_t(e.cy) + in.sb(bits);
        }
        e.x1 = twipsInRange(x, "the shape");
        e.y1 = twipsInRange(y, "the shape");
        shape.edges.push_back(e);
    }
    in.align();
    return shape;
}

SwfActionList Parser::readActions(SwfByteReader& in)
{
    SwfActionList list;
    for (;;) {
        if (in.atEnd()) {
            problem("an action list has no end");
            return list;
        }
        const auto code = in.u8();
        if (code == kActionEnd)
            return list;
        std::span<const std::uint8_t> data;
        if (code >= 0x80)
            data = in.bytes(in.u16());
        SwfByteReader args(data);
        SwfAction a;
        a.code = static_cast<SwfActionCode>(code);
        switch (code) {
        case kActionNextFrame:
        case kActionPreviousFrame:
        case kActionPlay:
        case kActionStop:
        case kActionStopSounds:
            break;
        case kActionGotoFrame:
            a.frame = args.u16();
            break;
        case kActionGetUrl:
            a.url = args.string();
            a.target = args.string();
            break;
        default:
            continue; // not carried out
        }
        list.push_back(std::move(a));
    }
}

void Parser::readBitmap(std::uint16_t code, SwfByteReader& in)
{
    const auto id = in.u16();
    SwfBitmap bitmap;
    if (code == kTagDefineBitsJpeg3) {
        const auto offset = in.u32();
        if (offset > in.remaining())
            throw SwfFormatError("the alpha data of bitmap " + std::to_string(id) + " starts past its tag");
        bitmap.jpeg = SwfReader::cleanJpeg(in.bytes(offset));
        const auto alpha = in.rest();
        bitmap.alpha
            = QByteArray(reinterpret_cast<const char*>(alpha.data()), static_cast<qsizetype>(alpha.size()));
    } else if (code == kTagDefineBits) {
        auto image = SwfReader::cleanJpeg(in.rest());
        if (fJpegTables.isEmpty()) {
            problem("bitmap " + std::to_string(id) + " comes before its JPEG tables");
            bitmap.jpeg = image;
        } else {
            // Tables and image are one stream: the tables without their end, the image
            // without its start.
            QByteArray joined = fJpegTables;
            if (joined.endsWith("\xFF\xD9"))
                joined.chop(2);
            joined += image.startsWith("\xFF\xD8") ? image.mid(2) : image;
            bitmap.jpeg = joined;
        }
    } else {
        bitmap.jpeg = SwfReader::cleanJpeg(in.rest());
    }
    QBuffer buffer(&bitmap.jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!bitmap.jpeg.endsWith("\xFF\xD9")) {
        problem("bitmap " + std::to_string(id) + " is cut short: its picture has no end");
        bitmap.jpeg.clear();
    } else if (!size.isValid() || size.isEmpty()) {
        problem("bitmap " + std::to_string(id) + " is not a readable image");
    } else if (static_cast<std::int64_t>(size.width()) * size.height() * 4 > SwfReader::kMaxImageBytes) {
        problem("bitmap " + std::to_string(id) + " is too large to show");
        bitmap.jpeg.clear();
    } else if (const std::string damage = jpegDamage(bitmap.jpeg); !damage.empty()) {
        problem("bitmap " + std::to_string(id) + " is damaged: " + damage);
        bitmap.jpeg.clear();
    } else {
        bitmap.width = size.width();
        bitmap.height = size.height();
    }
    define(id, std::move(bitmap));
}

void Parser::readFont(std::uint16_t code, SwfByteReader& in)
{
    const auto id = in.u16();
    SwfFont font;
    std::vector<std::uint32_t> offsets;
    std::span<const std::uint8_t> table;
    bool wideCodes = false;
    std::size_t count = 0;
    if (code == kTagDefineFont) {
        table = in.rest();
        SwfByteReader head(table);
        const auto first = head.u16();
        count = first / 2;
        offsets.push_back(first);
        for (std::size_t i = 1; i < count; ++i)
            offsets.push_back(head.u16());
        offsets.push_back(static_cast<std::uint32_t>(table.size()));
    } else {
        const auto flags = in.u8();
        in.u8(); // language
        in.bytes(in.u8()); // name
        count = in.u16();
        const bool wideOffsets = flags & 0x08;
        wideCodes = flags & 0x04;
        table = in.rest();
        SwfByteReader head(table);
        for (std::size_t i = 0; i <= count; ++i)
            offsets.push_back(wideOffsets ? head.u32() : head.u16());
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (offsets[i] > offsets[i + 1] || offsets[i + 1] > table.size())
            throw SwfFormatError("a glyph lies outside its font");
        SwfByteReader glyph(table.subspan(offsets[i], offsets[i + 1] - offsets[i]));
        font.glyphs.push_back(readShape(glyph, 1, false));
    }
    if (code == kTagDefineFont2) {
        if (offsets[count] > table.size())
            throw SwfFormatError("the code table lies outside its font");
        SwfByteReader codes(table.subspan(offsets[count]));
        for (std::size_t i = 0; i < count; ++i)
            font.codes.push_back(wideCodes ? codes.u16() : codes.u8());
    }
    define(id, std::move(font));
}

void Parser::readText(std::uint16_t code, SwfByteReader& in)
{
    const auto id = in.u16();
    SwfText text;
    text.bounds = in.rect();
    text.matrix = in.matrix();
    const int glyphBits = in.u8(), advanceBits = in.u8();
    if (glyphBits > 32 || advanceBits > 32)
        throw SwfFormatError("glyph fields wider than 32 bits");
    SwfTextRecord style;
    for (;;) {
        const auto flags = in.u8();
        if (flags == 0)
            break;
        SwfTextRecord r = style;
        r.glyphs.clear();
        if (flags & 0x08) {
            r.fontId = in.u16();
            requireDefined(r.fontId, "a text");
        }
        if (flags & 0x04)
            r.color = code == kTagDefineText2 ? in.rgba() : in.rgb();
        if (flags & 0x01)
            r.x = in.s16();
        if (flags & 0x02)
            r.y = in.s16();
        if (flags & 0x08)
            r.height = in.u16();
        const int n = in.u8();
        for (int i = 0; i < n; ++i) {
            SwfTextRecord::Glyph g;
            g.index = in.ub(glyphBits);
            g.advance = in.sb(advanceBits);
            r.glyphs.push_back(g);
        }
        in.align();
        style = r;
        // The next record goes on where this one's glyphs end.
        std::int64_t x = r.x;
        for (const auto& g : r.glyphs)
            x += g.advance;
        style.x = twipsInRange(x, "the text");
        text.records.push_back(std::move(r));
    }
    define(id, std::move(text));
}

void Parser::readButton(std::uint16_t code, SwfByteReader& in)
{
    const auto id = in.u16();
    SwfButton button;
    std::uint16_t actionOffset = 0;
    std::size_t offsetAt = 0;
    if (code == kTagDefineButton2) {
        in.u8(); // menu flag
        offsetAt = in.position();
        actionOffset = in.u16();
    }
    for (;;) {
        const auto flags = in.u8();
        if (flags == 0)
            break;
        if (flags & 0x30)
            throw SwfFormatError("button filters and blend modes are not supported");
        SwfButton::Record r;
        r.states = flags & 0x0F;
        r.characterId = in.u16();
        r.depth = in.u16();
        r.matrix = in.matrix();
        if (code == kTagDefineButton2)
            in.skipColorTransform(true);
        requireDefined(r.characterId, "a button");
        button.records.push_back(r);
    }
    if (code == kTagDefineButton) {
        button.conditions.push_back({ tags::kButtonRelease, readActions(in) });
    } else if (actionOffset != 0) {
        if (offsetAt + actionOffset != in.position())
            problem("button " + std::to_string(id) + " has a wrong action offset");
        for (;;) {
            const auto size = in.u16();
            SwfButton::Condition c;
            c.conditions = in.u16();
            c.conditions = static_cast<std::uint16_t>((c.conditions & 0xFF) << 8 | c.conditions >> 8);
            if (size != 0) {
                if (size < 4)
                    throw SwfFormatError("a button condition is too short");
                SwfByteReader actions(in.bytes(size - 4));
                c.actions = readActions(actions);
            } else {
                c.actions = readActions(in);
            }
            button.conditions.push_back(std::move(c));
            if (size == 0)
                break;
        }
    }
    define(id, std::move(button));
}

void Parser::readSound(SwfByteReader& in)
{
    const auto id = in.u16();
    const auto flags = in.u8();
    SwfSound s;
    s.format = static_cast<SwfSoundFormat>(flags >> 4);
    s.rateCode = (flags >> 2) & 3;
    s.sixteenBit = flags & 2;
    s.stereo = flags & 1;
    s.sampleCount = in.u32();
    if (s.format == SwfSoundFormat::Mp3)
        in.s16();
    const auto data = in.rest();
    s.data = QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    define(id, std::move(s));
}

void Parser::readPlace(std::uint16_t code, SwfByteReader& in)
{
    SwfEvent e;
    e.kind = SwfEvent::Place;
    if (code == kTagPlaceObject) {
        e.id = in.u16();
        e.depth = in.u16();
        e.hasCharacter = true;
        e.matrix = in.matrix();
    } else {
        const auto flags = in.u8();
        e.depth = in.u16();
        e.move = flags & 0x01;
        e.hasCharacter = flags & 0x02;
        if (e.hasCharacter)
            e.id = in.u16();
        if (flags & 0x04)
            e.matrix = in.matrix();
        // Colour transform, ratio, name and clip depth follow; the player uses none of them.
    }
    if (e.hasCharacter)
        requireDefined(e.id, "a placed object");
    const bool occupied = fDepths.count(e.depth);
    if (!e.move && occupied)
        problem("a second object is placed at depth " + std::to_string(e.depth));
    if (e.move && !occupied)
        problem("an object is moved at the empty depth " + std::to_string(e.depth));
    if (e.hasCharacter || !e.move)
        fDepths.insert(e.depth);
    fCurrent.events.push_back(std::move(e));
}

} // namespace

std::vector<std::uint8_t> SwfReader::uncompressed(std::span<const std::uint8_t> file)
{
    if (file.size() < 8)
        throw SwfFormatError("The file is too short to be a Flash movie.");
    if (std::memcmp(file.data(), "ZWS", 3) == 0)
        throw SwfFormatError("The movie is compressed with LZMA, which this player does not read.");
    const bool cws = std::memcmp(file.data(), "CWS", 3) == 0;
    if (!cws && std::memcmp(file.data(), "FWS", 3) != 0)
        throw SwfFormatError("The file is not a Flash movie.");
    if (!cws)
        return { file.begin(), file.end() };

    const std::uint32_t declared
        = file[4] | file[5] << 8 | file[6] << 16 | static_cast<std::uint32_t>(file[7]) << 24;
    std::vector<std::uint8_t> out { 'F', 'W', 'S', file[3], file[4], file[5], file[6], file[7] };
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        throw SwfFormatError("The movie cannot be uncompressed.");
    z.next_in = const_cast<Bytef*>(file.data() + 8);
    z.avail_in = static_cast<uInt>(file.size() - 8);
    const std::size_t want = std::max<std::size_t>(declared, 8);
    int rc = Z_OK;
    // Grows in steps as data comes, so a declared length is never allocated on trust.
    while (rc == Z_OK && out.size() < want) {
        if (out.size() >= kMaxMovieBytes) {
            inflateEnd(&z);
            throw SwfFormatError("The movie is too large to show.");
        }
        const std::size_t step = std::min(
            { want - out.size(), kMaxMovieBytes - out.size(), std::max<std::size_t>(out.size(), 1u << 16) });
        const std::size_t before = out.size();
        out.resize(before + step);
        z.next_out = out.data() + before;
        z.avail_out = static_cast<uInt>(step);
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(before + step - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in > 0)
            rc = Z_OK;
    }
    inflateEnd(&z);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        throw SwfFormatError("The compressed movie is damaged.");
    return out;
}

QByteArray SwfReader::cleanJpeg(std::span<const std::uint8_t> data)
{
    QByteArray jpeg(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    while (jpeg.startsWith(QByteArray("\xFF\xD8\xFF\xD9", 4))
        || jpeg.startsWith(QByteArray("\xFF\xD9\xFF\xD8", 4)))
        jpeg.remove(0, 4);
    // Between a tables block and the image some writers put an end and a start marker.
    const QByteArray seam("\xFF\xD9\xFF\xD8", 4);
    for (qsizetype at = jpeg.indexOf(seam, 2); at > 0 && at + 4 < jpeg.size(); at = jpeg.indexOf(seam, at))
        jpeg.remove(at, 4);
    if (!jpeg.startsWith("\xFF\xD8") && !jpeg.isEmpty())
        jpeg.prepend("\xFF\xD8");
    return jpeg;
}

SwfReadResult SwfReader::read(std::span<const std::uint8_t> file)
{
    SwfReadResult result;
    try {
        if (file.empty())
            throw SwfFormatError("The file is empty.");
        const auto data = uncompressed(file);
        SwfMovie movie;
        movie.compressed = file[0] == 'C';
        movie.version = data[3];
        movie.declaredLength
            = data[4] | data[5] << 8 | data[6] << 16 | static_cast<std::uint32_t>(data[7]) << 24;
        if (movie.declaredLength != data.size())
            result.problems.push_back("the header's length " + std::to_string(movie.declaredLength)
                + " is not the movie's length " + std::to_string(data.size()));
        SwfByteReader in(std::span<const std::uint8_t>(data).subspan(8));
        try {
            movie.stage = in.rect();
            movie.frameRate = in.u16() / 256.0;
            movie.declaredFrameCount = in.u16();
        } catch (const SwfFormatError&) {
            throw SwfFormatError("The movie's header is cut short.");
        }
        const auto& s = movie.stage;
        const std::int64_t w = std::int64_t(s.xMax) - s.xMin, h = std::int64_t(s.yMax) - s.yMin;
        if (w <= 0 || h <= 0 || w > 8192 * kTwipsPerPixel || h > 8192 * kTwipsPerPixel)
            throw SwfFormatError("The movie's stage size is not valid.");
        if (movie.frameRate <= 0)
            result.problems.push_back("the frame rate is 0");
        Parser parser(movie, result.problems);
        parser.readTags(in);
        if (movie.frames.empty())
            throw SwfFormatError("The movie has no complete frame.");
        if (movie.frames.size() != movie.declaredFrameCount)
            result.problems.push_back("the header counts " + std::to_string(movie.declaredFrameCount)
                + " frames, the movie has " + std::to_string(movie.frames.size()));
        result.movie = std::move(movie);
    } catch (const SwfFormatError& e) {
        result.error = e.what();
    } catch (const std::bad_alloc&) {
        result.error = "The movie is too large to show.";
    }
    return result;
}

} // namespace platform::swf
