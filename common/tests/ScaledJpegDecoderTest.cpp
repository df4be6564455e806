#include <gtest/gtest.h>

#include "common/ScaledJpegDecoder.h"
#include "common/tests/JpegFixtures.h"

#include <QColor>
#include <QImage>

namespace {

using namespace tellora;

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
        && std::abs(a.blue() - b.blue()) < 24;
}

// The decoder picks the smallest of libjpeg-turbo's eighths that covers what is wanted, and what
// it decodes at each of them is the picture (a green top-left quarter on grey), upright.
TEST(ScaledJpegDecoder, DecodesAtTheSmallestEighthThatCoversTheWantedSize)
{
    struct Case {
        const char* what;
        quint16 orientation;
        QSize cover;
        QSize decoded;
    };
    const Case cases[] = {
        { "an eighth covers it", 1, QSize(100, 75), QSize(100, 75) },
        { "a pixel over an eighth", 1, QSize(101, 75), QSize(200, 150) },
        { "three eighths, not a half", 1, QSize(290, 215), QSize(300, 225) },
        { "the height decides", 1, QSize(100, 300), QSize(400, 300) },
        { "seven eighths", 1, QSize(700, 525), QSize(700, 525) },
        { "over seven eighths: whole", 1, QSize(701, 525), QSize(800, 600) },
        { "nothing wanted: whole", 1, QSize(), QSize(800, 600) },
        { "sideways: wanted upright", 6, QSize(215, 290), QSize(225, 300) },
    };
    const QByteArray jpeg = jpeg_fixtures::jpegOf(jpeg_fixtures::markedCorner(800, 600));
    ASSERT_FALSE(jpeg.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray data = jpeg_fixtures::markedWith(jpeg, c.orientation);
        const auto image = scaled_jpeg::decode(data, c.cover, true);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), c.decoded);
        // The green quarter stands where the orientation mark puts it.
        const bool sideways = c.orientation == 6;
        const QPoint green = sideways ? QPoint(image->width() - 1 - image->width() / 16, image->height() / 16)
                                      : QPoint(image->width() / 16, image->height() / 16);
        EXPECT_TRUE(near(image->pixelColor(green), Qt::green))
            << image->pixelColor(green).name().toStdString();
        EXPECT_TRUE(near(image->pixelColor(image->width() / 2, image->height() / 2), QColor(128, 128, 128)));
    }
}

// A picture decoded straight to the size it is shown at, a band of rows at a time, is the picture
// the whole decode at the reduced scale gives once scaled smoothly to that size: upright by its
// mark, the same colours, as sharp. At a size the reduced scale gives itself, it is that decode.
TEST(ScaledJpegDecoder, DecodesStraightToTheShownSizeAsTheWholeDecodeScaled)
{
    struct Case {
        const char* what;
        quint16 orientation;
        bool grey;
        QSize fitted; // upright
        bool averaged;
    };
    const Case cases[] = {
        { "a photo in a window", 1, false, QSize(1027, 770), true },
        { "a thumbnail", 1, false, QSize(100, 75), true },
        { "turned right by its mark", 6, false, QSize(577, 770), true },
        { "upside down by its mark", 3, false, QSize(640, 480), true },
        { "turned left by its mark", 8, false, QSize(300, 400), false },
        { "grey", 1, true, QSize(333, 250), true },
        { "an eighth exactly", 1, false, QSize(200, 150), false },
    };
    const QImage picture = jpeg_fixtures::photoLike(1600, 1200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage stored = c.grey ? picture.convertToFormat(QImage::Format_Grayscale8) : picture;
        const QByteArray data = jpeg_fixtures::markedWith(jpeg_fixtures::jpegOf(stored), c.orientation);
        bool averaged = !c.averaged;
        const auto banded = scaled_jpeg::decodeFitted(data, c.fitted, true, &averaged);
        ASSERT_TRUE(banded.has_value());
        EXPECT_EQ(banded->size(), c.fitted);
        EXPECT_EQ(averaged, c.averaged);
        const auto whole = scaled_jpeg::decode(data, c.fitted, true);
        ASSERT_TRUE(whole.has_value());
        const QImage scaled = whole->size() == c.fitted
            ? *whole
            : whole->scaled(c.fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (c.averaged)
            EXPECT_GE(jpeg_fixtures::psnr(*banded, scaled), 40.0);
        else
            EXPECT_EQ(*banded, scaled);
    }
}

// What is not read in rows is left to the whole decode, and what is no picture gives none; a
// picture cut short is read as far as it goes, the rest grey, as the whole decode reads it.
TEST(ScaledJpegDecoder, LeavesWhatIsNotReadInRowsToTheWholeDecode)
{
    const QImage picture = jpeg_fixtures::markedCorner(800, 600);
    const QByteArray baseline = jpeg_fixtures::jpegOf(picture);
    struct Case {
        const char* what;
        QByteArray data;
        bool pictured;
    };
    const Case cases[] = {
        { "progressive", jpeg_fixtures::jpegOf(picture, true), false },
        { "cut short", baseline.left(baseline.size() / 2), true },
        { "no picture", QByteArray("not a picture at all"), false },
        { "empty", QByteArray(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto banded = scaled_jpeg::decodeFitted(c.data, QSize(100, 75), true);
        ASSERT_EQ(banded.has_value(), c.pictured);
        if (banded) {
            EXPECT_EQ(banded->size(), QSize(100, 75));
            EXPECT_TRUE(near(banded->pixelColor(6, 4), Qt::green));
        }
    }
}

} // namespace
