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

} // namespace
