#pragma once

#include "shell/controls/ControlsExport.h"

#include <QImage>

class QWidget;

namespace tellora {

class TOzSpeedButton;

// Columns [begin, end) of the source picture that one piece is copied from.
struct TELLORA_CONTROLS_EXPORT GlyphColumns {
    int begin = 0;
    int end = 0;
    int width() const { return end - begin; }
};

// Where the six pieces of an up/down picture come from. The down pieces are as wide as the up
// pieces; the right down piece of an odd-width picture has one source column more than that and
// is squeezed into rightWidth columns.
struct TELLORA_CONTROLS_EXPORT GlyphPieceColumns {
    int leftMargin = 0; // the width of the left caps
    int half = 0; // where the down picture starts
    int rightWidth = 0; // the width of both right caps
    GlyphColumns leftUp, centerUp, rightUp, leftDown, centerDown, rightDown;
};

// Builds skinned button glyphs from one picture of a button in its up state (left half) and its
// down state (right half): the picture is cut into a left cap, a one-pixel centre column and a
// right cap per state, and a strip for any button width stretches the centre between the caps.
// The strip holds four images in the speed button's order (up, disabled, down, exclusive); the
// disabled image is the down picture.
class TELLORA_CONTROLS_EXPORT GlyphBuilder {
public:
    GlyphBuilder() = default;

    // Cuts the pieces. A left margin of 0 or less is replaced by (half − 1) ÷ 2. A margin the
    // picture cannot hold (see marginFits) throws std::invalid_argument and keeps the pieces.
    void setGlyph(const QImage& upDown, int leftMargin);
    // Draws a strip with the given centre width (a negative one counts as its absolute value)
    // into bm. bm becomes a null image while there are no pieces.
    void createGlyph(QImage& bm, int centerWidth) const;
    // A new button owned by owner, as wide as the centre width plus both caps and as high as the
    // pieces, with a strip of four images (one before setGlyph has run) as its glyph; Tab
    // reaches it.
    TOzSpeedButton* createButton(QWidget* owner, int centerWidth, bool makeTransparent) const;
    // Rebuilds btn's glyph from the present pieces at the width of its present glyph, so a skin
    // change keeps the width of each button.
    void updateButtonGlyph(TOzSpeedButton* btn) const;

    bool hasPieces() const { return !fLeftUp.isNull(); }
    int leftMargin() const { return fLeftMargin; }
    const QImage& leftUp() const { return fLeftUp; }
    const QImage& leftDown() const { return fLeftDown; }
    const QImage& centerUp() const { return fCenterUp; }
    const QImage& centerDown() const { return fCenterDown; }
    const QImage& rightUp() const { return fRightUp; }
    const QImage& rightDown() const { return fRightDown; }

    // Whether a picture imageWidth pixels wide can be cut with this left margin: each half
    // holds the left cap, the centre column and a right cap of zero or more columns. The margin
    // comes from a skin, which may give any integer: it is compared, never computed with.
    static bool marginFits(int imageWidth, int leftMargin);
    // The columns of the six pieces of a picture imageWidth pixels wide, for a margin that fits.
    static GlyphPieceColumns pieceColumns(int imageWidth, int leftMargin);
    // The width of a strip of imageCount images over caps of these widths.
    static int stripWidth(int imageCount, int leftWidth, int rightWidth, int centerWidth);
    // The centre width that keeps a button's strip as wide as it is.
    static int centerWidthOfStrip(int stripWidth, int imageCount, int leftMargin, int rightWidth);

private:
    int fLeftMargin = 0;
    QImage fLeftUp;
    QImage fLeftDown;
    QImage fCenterUp;
    QImage fCenterDown;
    QImage fRightUp;
    QImage fRightDown;
};

} // namespace tellora
