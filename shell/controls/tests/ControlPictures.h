#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include "testing/Screenshots.h"
#include "testing/SkinFixtures.h"

// Pictures the control tests draw for themselves, and where window tests leave their grabs.
namespace control_pictures {

// An up/down picture whose red byte is the column and green byte the row, so every pixel of a
// cut piece tells where it came from.
inline QImage columnCoded(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x, y, 200));
    return image;
}

// A skin-like up/down button picture, as the skin archives of tests carry it.
using skin_fixtures::skinButton;

// Saves what a widget shows as screenshots/<name>.png of the build folder; a picture that cannot
// be written fails the test.
inline void saveGrab(QWidget& widget, const QString& name)
{
    EXPECT_TRUE(testing_support::saveScreenshot(widget.grab().toImage(), name)) << name.toStdString();
}

// The bounding box of the pixels of one exact colour, empty when there are none.
inline QRect boxOfColor(const QImage& image, QRgb color)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (color & 0xffffff))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

} // namespace control_pictures
