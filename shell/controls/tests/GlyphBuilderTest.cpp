#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "shell/controls/GlyphBuilder.h"
#include "shell/controls/TOzSpeedButton.h"
#include "shell/controls/tests/ControlPictures.h"

using namespace tellora;
using control_pictures::columnCoded;

namespace {

// The source column a pixel of a column-coded picture came from.
int sourceColumn(const QImage& image, int x, int y = 0)
{
    return qRed(image.pixel(x, y));
}

struct PieceCase {
    int imageWidth;
    int leftMargin;
    int expectedMargin;
    int expectedHalf;
    int expectedRightWidth;
    int rightDownSourceColumns;
};

class GlyphPieceColumnsTest : public ::testing::TestWithParam<PieceCase> { };

TEST_P(GlyphPieceColumnsTest, CutsCapsAndCentreOfBothHalves)
{
    const PieceCase& c = GetParam();
    const GlyphPieceColumns p = GlyphBuilder::pieceColumns(c.imageWidth, c.leftMargin);
    EXPECT_EQ(p.leftMargin, c.expectedMargin);
    EXPECT_EQ(p.half, c.expectedHalf);
    EXPECT_EQ(p.rightWidth, c.expectedRightWidth);
    // The up caps fill the left half, the down caps the rest, without gap or overlap.
    EXPECT_EQ(p.leftUp.begin, 0);
    EXPECT_EQ(p.leftUp.end, p.centerUp.begin);
    EXPECT_EQ(p.centerUp.width(), 1);
    EXPECT_EQ(p.centerUp.end, p.rightUp.begin);
    EXPECT_EQ(p.rightUp.end, c.expectedHalf);
    EXPECT_EQ(p.leftDown.begin, c.expectedHalf);
    EXPECT_EQ(p.leftDown.width(), p.leftUp.width());
    EXPECT_EQ(p.centerDown.width(), 1);
    EXPECT_EQ(p.rightDown.end, c.imageWidth);
    EXPECT_EQ(p.rightDown.width(), c.rightDownSourceColumns);
}

INSTANTIATE_TEST_SUITE_P(Pictures, GlyphPieceColumnsTest,
    ::testing::Values(PieceCase { 40, 0, 9, 20, 10, 10 }, // default margin (20 − 1) ÷ 2
        PieceCase { 41, 0, 9, 20, 10, 11 }, // odd width: one more source column
        PieceCase { 40, -3, 9, 20, 10, 10 }, // a negative margin takes the default
        PieceCase { 40, 5, 5, 20, 14, 14 }, // the skin's own margin
        PieceCase { 3, 0, 0, 1, 0, 1 }), // tiny picture: no left cap
    [](const ::testing::TestParamInfo<PieceCase>& info) {
        return "Width" + std::to_string(info.param.imageWidth) + "Margin"
            + (info.param.leftMargin < 0 ? "Minus" + std::to_string(-info.param.leftMargin)
                                         : std::to_string(info.param.leftMargin));
    });

TEST(GlyphBuilderTest, SetGlyphCopiesEachPieceFromItsColumns)
{
    GlyphBuilder builder;
    EXPECT_FALSE(builder.hasPieces());
    builder.setGlyph(columnCoded(40, 22), 0);
    ASSERT_TRUE(builder.hasPieces());
    const struct {
        const QImage& piece;
        int width;
        int firstColumn;
    } pieces[] = {
        { builder.leftUp(), 9, 0 },
        { builder.centerUp(), 1, 9 },
        { builder.rightUp(), 10, 10 },
        { builder.leftDown(), 9, 20 },
        { builder.centerDown(), 1, 29 },
        { builder.rightDown(), 10, 30 },
    };
    for (const auto& p : pieces) {
        EXPECT_EQ(p.piece.size(), QSize(p.width, 22));
        for (int x = 0; x < p.width; ++x)
            EXPECT_EQ(sourceColumn(p.piece, x, 21), p.firstColumn + x);
        EXPECT_EQ(qGreen(p.piece.pixel(0, 21)), 21);
    }
}

TEST(GlyphBuilderTest, AMarginThePictureCannotHoldIsRefusedAndThePiecesStay)
{
    GlyphBuilder builder;
    builder.setGlyph(columnCoded(40, 22), 5);
    const struct {
        int width;
        int margin;
    } refused[] = { { 40, 20 }, { 40, 2147483647 }, { 1, 0 }, { 0, 0 } };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::to_string(r.width) + " " + std::to_string(r.margin));
        EXPECT_FALSE(GlyphBuilder::marginFits(r.width, r.margin));
        EXPECT_THROW(
            builder.setGlyph(columnCoded(std::max(r.width, 1), 22), r.margin), std::invalid_argument);
        EXPECT_EQ(builder.leftMargin(), 5);
        EXPECT_EQ(builder.rightUp().width(), 14);
    }
    // The widest cap a 40-pixel picture holds leaves an empty right cap.
    builder.setGlyph(columnCoded(40, 22), 19);
    EXPECT_EQ(builder.leftMargin(), 19);
    EXPECT_EQ(builder.rightUp().width(), 0);
}

TEST(GlyphBuilderTest, OddPictureSqueezesTheRightDownPiece)
{
    GlyphBuilder builder;
    builder.setGlyph(columnCoded(41, 22), 0);
    EXPECT_EQ(builder.rightUp().width(), 10);
    ASSERT_EQ(builder.rightDown().size(), QSize(10, 22));
    // Eleven columns (30 … 40) in ten: both ends kept, in order, one column dropped.
    EXPECT_EQ(sourceColumn(builder.rightDown(), 0), 30);
    EXPECT_EQ(sourceColumn(builder.rightDown(), 9), 40);
    for (int x = 1; x < 10; ++x)
        EXPECT_GT(sourceColumn(builder.rightDown(), x), sourceColumn(builder.rightDown(), x - 1));
}

TEST(GlyphBuilderTest, CreateButtonStretchesTheCentreInFourImages)
{
    GlyphBuilder builder;
    builder.setGlyph(columnCoded(40, 22), 0);
    QWidget owner;
    TOzSpeedButton* button = builder.createButton(&owner, 30, false);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parent(), &owner);
    EXPECT_EQ(button->size(), QSize(49, 22));
    EXPECT_FALSE(button->Transparent());
    EXPECT_EQ(button->NumGlyphs(), 4);
    const QImage& strip = button->Glyph();
    ASSERT_EQ(strip.size(), QSize(196, 22));
    // Image 1: up caps around 30 copies of the up centre column; images 2 to 4: the down picture.
    for (int k = 0; k < 4; ++k) {
        const int x0 = 49 * k;
        const int offset = k == 0 ? 0 : 20;
        EXPECT_EQ(sourceColumn(strip, x0), offset) << k;
        EXPECT_EQ(sourceColumn(strip, x0 + 8), offset + 8) << k;
        for (int x = 9; x < 39; ++x)
            ASSERT_EQ(sourceColumn(strip, x0 + x), offset + 9) << k << " " << x;
        EXPECT_EQ(sourceColumn(strip, x0 + 39), offset + 10) << k;
        EXPECT_EQ(sourceColumn(strip, x0 + 48), offset + 19) << k;
    }
}

TEST(GlyphBuilderTest, CreateGlyphWithoutPiecesOrWithNegativeCentre)
{
    GlyphBuilder builder;
    QImage strip(5, 5, QImage::Format_RGB32);
    builder.createGlyph(strip, 10);
    EXPECT_TRUE(strip.isNull());

    builder.setGlyph(columnCoded(40, 22), 0);
    builder.createGlyph(strip, -30);
    EXPECT_EQ(strip.size(), QSize(196, 22));
}

TEST(GlyphBuilderTest, SquareStripOfFiveOrMoreImagesCountsAsOne)
{
    // A 40-pixel button 20 high gets a 160 x 20 strip: a whole multiple of its height above 4,
    // so the button takes it as one image.
    GlyphBuilder builder;
    builder.setGlyph(columnCoded(40, 20), 0);
    QWidget owner;
    TOzSpeedButton* button = builder.createButton(&owner, 21, true);
    EXPECT_EQ(button->Glyph().size(), QSize(160, 20));
    EXPECT_EQ(button->NumGlyphs(), 1);
}

TEST(GlyphBuilderTest, UpdateButtonGlyphKeepsTheWidthWithTheNewSkinsPieces)
{
    GlyphBuilder first;
    first.setGlyph(columnCoded(40, 22), 0);
    QWidget owner;
    TOzSpeedButton* button = first.createButton(&owner, 30, true);

    // The next skin: caps 4 and 10 wide, its pixels told apart by their blue byte.
    QImage next = columnCoded(30, 22);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 22; ++y)
            next.setPixel(x, y, qRgb(x, y, 7));
    GlyphBuilder second;
    second.setGlyph(next, 4);
    second.updateButtonGlyph(button);

    const QImage& strip = button->Glyph();
    ASSERT_EQ(strip.size(), QSize(196, 22));
    EXPECT_EQ(button->NumGlyphs(), 4);
    EXPECT_EQ(qBlue(strip.pixel(0, 0)), 7);
    EXPECT_EQ(sourceColumn(strip, 4), 4); // the stretched centre column of the new skin
    EXPECT_EQ(sourceColumn(strip, 38), 4); // 49 − 4 − 10 = 35 centre columns
    EXPECT_EQ(sourceColumn(strip, 39), 5);
    EXPECT_EQ(sourceColumn(strip, 49), 15); // image 2 starts with the down picture
}

TEST(GlyphBuilderTest, StripArithmetic)
{
    EXPECT_EQ(GlyphBuilder::stripWidth(4, 9, 10, 30), 196);
    EXPECT_EQ(GlyphBuilder::stripWidth(1, 9, 10, -30), 49);
    EXPECT_EQ(GlyphBuilder::centerWidthOfStrip(196, 4, 9, 10), 30);
    EXPECT_EQ(GlyphBuilder::centerWidthOfStrip(196, 4, 4, 10), 35);
}

} // namespace
