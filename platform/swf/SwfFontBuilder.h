#pragma once

#include <QPainterPath>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/swf/SwfTag.h"
#include "platform/swf/SwfTypes.h"

namespace platform::swf {

// An embedded font for static captions: the glyphs of the characters the captions use, as
// outlines of straight and quadratic edges on the font's 1024-unit em square (y down, baseline
// at 0), and the DefineText tags that set a caption in it. Cubic outlines are split into
// quadratic edges, which the movie format has.
class SwfFontBuilder {
public:
    static constexpr int kEmSquare = 1024;

    // The font file to take outlines from (a TrueType or OpenType file) and its name and
    // style as the movie records them. Throws std::runtime_error when the file cannot be read.
    SwfFontBuilder(const QString& fontFile, const QString& name, bool bold);

    // Takes the text's characters into the font.
    void addText(const QString& text);

    // DefineFont2 with the glyphs added so far, in the order of their character codes.
    SwfTag defineFont2(std::uint16_t fontId) const;
    // DefineText of one line: its left end of the baseline at (x, y) in pixels, height in
    // pixels. Characters not added are left out.
    SwfTag defineText(std::uint16_t textId, std::uint16_t fontId, const QString& text, int x, int y,
        int heightPixels, SwfRgba color) const;

    // The outline of a path as shape records on the em square (tests look at the edges).
    static std::vector<std::uint8_t> glyphShape(const QPainterPath& path);

private:
    struct Glyph {
        QPainterPath outline;
        double advance = 0; // em units
    };
    QString fFile;
    QString fName;
    bool fBold;
    std::map<char16_t, Glyph> fGlyphs;
};

} // namespace platform::swf
