#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include "testing/Screenshots.h"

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

// A skin-like up/down button picture: a light rounded button on the left, the same pressed
// (darker, inset) on the right, on a transparent background.
inline QImage skinButton(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int half = width / 2;
    for (int pressed = 0; pressed < 2; ++pressed) {
        const QRectF r(half * pressed + 0.5, 0.5, half - 1, height - 1);
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, pressed ? QColor(150, 170, 200) : QColor(250, 252, 255));
        gradient.setColorAt(1, pressed ? QColor(190, 205, 230) : QColor(190, 205, 230));
        painter.setBrush(gradient);
        painter.setPen(QColor(70, 90, 130));
        painter.drawRoundedRect(r, 5, 5);
    }
    return image;
}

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
