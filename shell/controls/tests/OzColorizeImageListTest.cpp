/*
 * Checks a list of equally sized masks kept in one tall bitmap, below three rows that belong to
 * the colours. Adding a mask makes the bitmap one mask height taller and returns the index that
 * draw later takes. Drawing paints the black part of a mask in the colour of the requested state
 * and leaves the canvas as it is under the white part.
 */
#include <QPainter>
#include <gtest/gtest.h>

#include "common/Exception.h"
#include "shell/controls/OzColorizeImageList.h"

using namespace tellora;

namespace {

// A 16 x 16 mask: black left half, white right half, one grey pixel at (12, 0).
QImage halfBlackMask()
{
    QImage mask(16, 16, QImage::Format_RGB32);
    mask.fill(Qt::white);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            mask.setPixel(x, y, qRgb(0, 0, 0));
    mask.setPixel(12, 0, qRgb(0x80, 0x80, 0x80));
    return mask;
}

TEST(OzColorizeImageListTest, AddAppendsMasksBelowTheThreeColourRows)
{
    OzColorizeImageList list(16, 16);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.Bitmap().size(), QSize(16, 48));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.add(halfBlackMask()), i);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.Bitmap().size(), QSize(16, 112));
    // Mask n starts at row 48 + 16 n, so mask 3 starts at row 96, and four masks make 48 + 64 =
    // 112 rows.
    EXPECT_EQ(list.Bitmap().pixel(0, 3 * 16 + 3 * 16), qRgb(0, 0, 0)); // mask 3's first pixel

    QImage temp;
    // The second argument receives a picture as tall as the list with the new mask in it: 48 + 5 *
    // 16 = 128.
    list.add(halfBlackMask(), &temp);
    EXPECT_EQ(temp.size(), QSize(16, 128));
}

TEST(OzColorizeImageListTest, AddOfAWrongSizeRaisesAndChangesNothing)
{
    // One row short, one column short, and a null image.
    for (QSize size : { QSize(16, 15), QSize(15, 16), QSize(0, 0) }) {
        OzColorizeImageList list(16, 16);
        list.add(halfBlackMask());
        // QImage copies share their pixels until one is written to, so this copy keeps the old
        // content even if add were to draw into the list's bitmap.
        const QImage before = list.Bitmap();
        QImage wrong(size, QImage::Format_RGB32);
        try {
            list.add(wrong);
            ADD_FAILURE() << "no exception for " << size.width() << "x" << size.height();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "Height or width mismatch in OzMaskList");
        }
        EXPECT_EQ(list.count(), 1);
        EXPECT_EQ(list.Bitmap(), before);
    }
}

TEST(OzColorizeImageListTest, DrawColoursTheBlackMaskPixelsInTheStatesColour)
{
    const QRgb red = qRgb(255, 0, 0);
    const struct {
        int state;
        QRgb colour;
    } cases[] = {
        { ssNormal, qRgb(10, 20, 30) }, { ssSelected, qRgb(0, 128, 255) },
        { ssDisabled, qRgb(160, 160, 160) }, { 7, qRgb(10, 20, 30) }, // any other value: the normal colour
    };
    for (const auto& c : cases) {
        OzColorizeImageList list(16, 16);
        // In TColor order 0x1E140A is red 10, green 20, blue 30, and 0xFF8000 is red 0, green 128,
        // blue 255.
        list.setForegroundColor(0x1E140A);
        list.setSelectedColor(0xFF8000);
        list.setDisabledColor(0xA0A0A0);
        list.add(QImage(16, 16, QImage::Format_RGB32)); // mask 0, unused
        list.add(halfBlackMask());

        QImage canvas(20, 20, QImage::Format_RGB32);
        canvas.fill(red);
        {
            // The painter lives in its own block so that it has finished with the canvas before
            // the pixels are read.
            QPainter painter(&canvas);
            // Mask 1 lands on x 2 to 17 and y 3 to 18. Its black half ends at x 9, and its grey
            // pixel (12, 0) falls on (14, 3).
            list.draw(painter, 2, 3, 1, TSelectionState(c.state));
            // A caller goes on using its painter after draw, so the composition mode must be back
            // at its default.
            EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
        }
        EXPECT_EQ(canvas.pixel(2, 3), c.colour) << c.state;
        EXPECT_EQ(canvas.pixel(9, 18), c.colour) << c.state;
        EXPECT_EQ(canvas.pixel(10, 3), red) << c.state;
        EXPECT_EQ(canvas.pixel(17, 18), red) << c.state;
        EXPECT_EQ(canvas.pixel(1, 3), red) << c.state; // outside the target
        // Grey mixes bit by bit: ((D xor C) and M) xor C, channel by channel.
        const auto mix = [](int d, int col) { return ((d ^ col) & 0x80) ^ col; };
        // Over red with the normal colour: red is ((255 xor 10) and 0x80) xor 10 = 138, while
        // green 20 and blue 30 come out unchanged because the mask bit is 0 in both operands.
        EXPECT_EQ(canvas.pixel(14, 3),
            qRgb(mix(255, qRed(c.colour)), mix(0, qGreen(c.colour)), mix(0, qBlue(c.colour))))
            << c.state;
    }
}

} // namespace
