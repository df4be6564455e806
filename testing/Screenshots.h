#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

// Window tests save what they show in one folder of the build, screenshots/, for a person to look
// at. Every test program gets the folder as TELLORA_SCREENSHOT_DIR (cmake/TelloraTests.cmake).
#ifndef TELLORA_SCREENSHOT_DIR
#error                                                                                                       \
    "TELLORA_SCREENSHOT_DIR is not defined: make the test with tellora_add_test or tellora_test_screenshots"
#endif

namespace testing_support {

// Saves image as <name>.png in the screenshots folder; false when the file could not be written.
inline bool saveScreenshot(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(TELLORA_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Saves what the widget shows as <name>.png in the screenshots folder and returns it, so that the
// test can look at the same pixels.
inline QImage saveGrab(QWidget& widget, const QString& name)
{
    const QImage image = widget.grab().toImage();
    saveScreenshot(image, name);
    return image;
}

} // namespace testing_support
