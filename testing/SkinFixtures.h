#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <stdexcept>

#include "testing/ZipBuilder.h"

// Skin archives made by the tests: every picture a small flat image, so a test changes only
// the entries it is about.
namespace skin_fixtures {

inline QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw std::runtime_error("cannot encode a fixture picture");
    return bytes;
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

inline QImage flat(QColor color, int width = 8, int height = 8)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A JPEG whose header claims width x height while its data is an 8 x 8 picture.
inline QByteArray jpegClaiming(int width, int height)
{
    QByteArray bytes = encode(flat(Qt::gray), "JPEG");
    const qsizetype sof = bytes.indexOf("\xFF\xC0");
    if (sof < 0)
        throw std::runtime_error("no SOF0 marker in the fixture JPEG");
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    return bytes;
}

inline const char* const kRequiredPictures[] = {
    "imgShort.jpg",
    "imgLongUpper.jpg",
    "imgLongMedium.png",
    "imgLongLower.jpg",
    "TrayButtonUp.jpg",
    "TrayButtonDown.jpg",
    "btnPlay.jpg",
    "btnPausePlay.jpg",
    "btnRecord.jpg",
    "btnPauseRec.jpg",
    "btnDelete.jpg",
    "btnNext.jpg",
    "btnPrevious.jpg",
    "btnStop.jpg",
    "btnClose.jpg",
};

// The entries of a complete skin; a test replaces or removes some before writing.
struct SkinEntries {
    QMap<QString, QByteArray> entries;

    explicit SkinEntries(const QByteArray& properties = "title=Test skin\r\nauthor=Tests\r\nversion=1.0\r\n")
    {
        int shade = 40;
        for (const char* name : kRequiredPictures) {
            const QString entry = QString::fromLatin1(name);
            entries[entry]
                = encode(flat(QColor(shade, 120, 200 - shade / 2)), entry.endsWith(".png") ? "PNG" : "JPEG");
            shade += 12;
        }
        entries["skin.properties"] = properties;
        entries["SkinnedButton.png"] = encode(skinButton(60, 24), "PNG");
        entries["Preview.png"] = encode(flat(QColor(200, 60, 60), 48, 32), "PNG");
    }
    SkinEntries& set(const QString& name, const QByteArray& data)
    {
        entries[name] = data;
        return *this;
    }
    SkinEntries& remove(const QString& name)
    {
        entries.remove(name);
        return *this;
    }
    void write(const QString& path) const
    {
        testing_support::ZipBuilder zip;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            zip.add(it.key(), it.value());
        zip.write(path);
    }
};

} // namespace skin_fixtures
