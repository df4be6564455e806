/*
 * Cuts a picture holding a button's two looks side by side into six pieces and assembles these
 * into strips of images for buttons of other widths. setGlyph fills the pieces; createButton and
 * updateButtonGlyph both draw through createGlyph, which only reads them. A new picture therefore
 * reaches an existing button only when updateButtonGlyph is called for it.
 */
#include "shell/controls/GlyphBuilder.h"

#include <QPainter>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "shell/controls/TOzSpeedButton.h"

namespace tellora {

bool GlyphBuilder::marginFits(int imageWidth, int leftMargin)
{
    // Halving the width instead of doubling the margin keeps a huge margin from overflowing. At a
    // width of 10 the half is 5, so margins up to 4 pass, 4 leaving a right cap without columns.
    return imageWidth >= 2 && (leftMargin <= 0 || leftMargin < imageWidth / 2);
}

GlyphPieceColumns GlyphBuilder::pieceColumns(int imageWidth, int leftMargin)
{
    // Width 11 and margin 0 give half 5, margin 2 and rightWidth 2: the up pieces are [0, 2), [2,
    // 3), [3, 5), the down pieces [5, 7), [7, 8), [8, 11).
    GlyphPieceColumns c;
    c.half = imageWidth / 2;
    const int l = leftMargin <= 0 ? (c.half - 1) / 2 : leftMargin;
    c.leftMargin = l;
    c.rightWidth = c.half - l - 1;
    c.leftUp = { 0, l };
    c.centerUp = { l, l + 1 };
    c.rightUp = { l + 1, c.half };
    c.leftDown = { c.half, c.half + l };
    c.centerDown = { c.half + l, c.half + l + 1 };
    c.rightDown = { c.half + l + 1, imageWidth };
    return c;
}

int GlyphBuilder::stripWidth(int imageCount, int leftWidth, int rightWidth, int centerWidth)
{
    return imageCount * (leftWidth + rightWidth + std::abs(centerWidth));
}

int GlyphBuilder::centerWidthOfStrip(int stripWidth, int imageCount, int leftMargin, int rightWidth)
{
    // Inverse of stripWidth, so imageCount must not be 0: a strip of 96 with 4 images and caps of
    // 2 and 2 gives 96 / 4 - 2 - 2 = 20.
    return stripWidth / imageCount - leftMargin - rightWidth;
}

namespace {

QImage columnsOf(const QImage& image, GlyphColumns columns)
{
    return image.copy(columns.begin, 0, columns.width(), image.height());
}

} // namespace

void GlyphBuilder::setGlyph(const QImage& upDown, int leftMargin)
{
    // Checked before the first field is assigned, so a throw leaves the earlier pieces whole.
    if (!marginFits(upDown.width(), leftMargin))
        throw std::invalid_argument("a button picture " + std::to_string(upDown.width())
            + " pixels wide cannot be cut with a left margin of " + std::to_string(leftMargin));
    const QImage work = upDown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const GlyphPieceColumns c = pieceColumns(work.width(), leftMargin);
    // The resolved margin is kept, not the argument, because updateButtonGlyph subtracts it as the
    // real width of the left cap.
    fLeftMargin = c.leftMargin;
    fLeftUp = columnsOf(work, c.leftUp);
    fCenterUp = columnsOf(work, c.centerUp);
    fRightUp = columnsOf(work, c.rightUp);
    fLeftDown = columnsOf(work, c.leftDown);
    fCenterDown = columnsOf(work, c.centerDown);
    fRightDown = columnsOf(work, c.rightDown);
    if (fRightDown.width() != c.rightWidth && c.rightWidth > 0)
        fRightDown
            = fRightDown.scaled(c.rightWidth, work.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void GlyphBuilder::createGlyph(QImage& bm, int centerWidth) const
{
    if (!hasPieces()) {
        bm = QImage();
        return;
    }
    const int count = fLeftDown.isNull() ? 1 : 4;
    // Made positive before the offsets below are computed, so that they agree with stripWidth,
    // which takes the absolute value itself.
    centerWidth = std::abs(centerWidth);
    const int leftWidth = fLeftUp.width();
    const int rightWidth = fRightUp.width();
    const int imageWidth = leftWidth + centerWidth + rightWidth;
    const int height = fLeftUp.height();
    bm = QImage(
        stripWidth(count, leftWidth, rightWidth, centerWidth), height, QImage::Format_ARGB32_Premultiplied);
    bm.fill(Qt::transparent);
    QPainter painter(&bm);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int k = 0; k < count; ++k) {
        const bool up = k == 0;
        const int x = imageWidth * k;
        painter.drawImage(x, 0, up ? fLeftUp : fLeftDown);
        // The target rectangle stretches the one-column centre to centerWidth; the caps are drawn
        // at their own size.
        painter.drawImage(QRect(x + leftWidth, 0, centerWidth, height), up ? fCenterUp : fCenterDown);
        painter.drawImage(x + leftWidth + centerWidth, 0, up ? fRightUp : fRightDown);
    }
}

TOzSpeedButton* GlyphBuilder::createButton(QWidget* owner, int centerWidth, bool makeTransparent) const
{
    auto* button = new TOzSpeedButton(owner);
    // A button of a page: Tab reaches it like any other control.
    button->setFocusPolicy(Qt::TabFocus);
    button->setTransparent(makeTransparent);
    button->resize(centerWidth + fLeftUp.width() + fRightUp.width(), fLeftUp.height());
    button->setNumGlyphs(fLeftDown.isNull() ? 1 : 4);
    QImage strip;
    createGlyph(strip, centerWidth);
    button->setGlyph(strip);
    return button;
}

void GlyphBuilder::updateButtonGlyph(TOzSpeedButton* btn) const
{
    // The total width stays while the caps may change: 96 pixels in 4 images with new caps of 3
    // and 3 give a centre of 18, and each image is still 24 wide. Without pieces the button
    // receives a null glyph.
    const int centerWidth
        = centerWidthOfStrip(btn->Glyph().width(), btn->NumGlyphs(), fLeftMargin, fRightUp.width());
    QImage strip;
    createGlyph(strip, centerWidth);
    btn->setGlyph(strip);
}

} // namespace tellora
