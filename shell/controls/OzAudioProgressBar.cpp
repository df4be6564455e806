#include "shell/controls/OzAudioProgressBar.h"

#include "shell/controls/ColorKey.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tellora {

namespace {

constexpr TColor kDefaultForeground = 0x676A69;
constexpr TColor kDefaultForegroundBorder = 0x668B90;
constexpr TColor kDefaultBackground = 0xA3A3A3;
constexpr TColor kDefaultBackgroundBorder = 0x91B4BA;
constexpr TColor kDefaultButtonBorder = 0x726D5F;
// The pair callers pass to ask for the default look.
constexpr TColor kDefaultPairForeground = 0x676A69;
constexpr TColor kDefaultPairBackground = 0x17D3E9;
// The record-over zone: red, its middle line pale red.
constexpr TColor kRecordOverColor = 0x0000FF;
constexpr TColor kRecordOverLineColor = 0xE8E8FF;

} // namespace

OzAudioProgressBar::OzAudioProgressBar(QWidget* owner, int aWidth, int aHeight)
    : QWidget(owner)
    , fForegroundColor(kDefaultForeground)
    , fForegroundBorderColor(kDefaultForegroundBorder)
    , fBackgroundColor(kDefaultBackground)
    , fBackgroundBorderColor(kDefaultBackgroundBorder)
    , fButtonBordercolor(kDefaultButtonBorder)
{
    resize(aWidth, aHeight);
    // The middle line stays where the first height put it.
    fCenter = (aHeight - 1) / 2;
}

OzAudioProgressBar::~OzAudioProgressBar() = default;

int OzAudioProgressBar::pixelOfPosition(double position, double duration, int max)
{
    double fraction;
    if (duration > 0)
        fraction = std::min(position / duration, 1.0);
    else
        fraction = (position - kSweepSeconds * std::trunc(position / kSweepSeconds)) / kSweepSeconds;
    const int pixel = int(std::trunc(fraction * max));
    return std::max(pixel, 0);
}

double OzAudioProgressBar::positionOfPixel(int x, double duration, int max)
{
    if (duration < 0)
        return 0;
    if (x >= max)
        return duration;
    if (max == 0)
        return 0; // a bar without length: nothing left of its start to scale
    return duration * x / max;
}

int OzAudioProgressBar::knobLeft(int boundary, int diameter)
{
    return std::max(boundary - diameter / 2 - 1, 0);
}

QImage OzAudioProgressBar::rewindOverlay()
{
    // A "back to the start" sign left of where the knob stands at the bar's end: a bar and two
    // triangles pointing left, dark red as the record-over zone it follows from.
    QImage image(31, 9, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb ink = qRgb(160, 20, 20);
    for (int y = 0; y < 9; ++y) {
        image.setPixel(0, y, ink);
        const int reach = 4 - std::abs(y - 4); // 0 at the tips' rows, 4 in the middle row
        for (int x = 0; x <= reach; ++x) {
            image.setPixel(5 - x, y, ink);
            image.setPixel(9 - x, y, ink);
        }
    }
    return image;
}

void OzAudioProgressBar::loadRewindMarkerAt(int pixel)
{
    if (pixel == Max() && fRecordOver && fRewindImage.isNull())
        fRewindImage = rewindOverlay();
}

void OzAudioProgressBar::setPosition(double value)
{
    if (fDragging)
        return;
    if (value > 0)
        fDraggedToZero = false;
    fPosition = value < 0 ? 0 : value;
    fPixelPos = pixelOfPosition(fPosition, fDuration, Max());
    loadRewindMarkerAt(fPixelPos);
    update();
}

void OzAudioProgressBar::setRecordOver(bool value)
{
    if (value == fRecordOver)
        return;
    fRecordOver = value;
    fDraggedToZero = false;
    update();
}

void OzAudioProgressBar::setColors(TColor foreground, TColor background)
{
    if (foreground == kDefaultPairForeground && background == kDefaultPairBackground) {
        fForegroundColor = kDefaultForeground;
        fForegroundBorderColor = kDefaultForegroundBorder;
        fBackgroundColor = kDefaultBackground;
        fBackgroundBorderColor = kDefaultBackgroundBorder;
        return;
    }
    fForegroundColor = foreground;
    fForegroundBorderColor = foreground;
    fBackgroundColor = background;
    fBackgroundBorderColor = background;
}

bool OzAudioProgressBar::isVoiceOver() const
{
    return fRecordOver && ((fPixelPos > 0 && fPixelPos < Max()) || (fPixelPos < 1 && fDraggedToZero));
}

void OzAudioProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int c = fCenter;
    const int barEnd = Max();
    // A part of the bar from x0 to x1 (excluded): 3 pixels high around the middle line.
    auto drawPart = [&](int x0, int x1, TColor fill, TColor line) {
        if (x1 <= x0)
            return;
        painter.fillRect(QRect(x0, c - 1, x1 - x0, 3), colorToQColor(fill));
        painter.fillRect(QRect(x0, c, x1 - x0, 1), colorToQColor(line));
    };
    int boundary = 0;
    if (fPixelPos != 0 || fDraggedToZero) {
        boundary = fPixelPos;
        drawPart(0, fPixelPos, fForegroundBorderColor, fForegroundColor);
        if (fRecordOver)
            drawPart(fPixelPos, barEnd, kRecordOverColor, kRecordOverLineColor);
        else
            drawPart(fPixelPos, barEnd, fBackgroundBorderColor, fBackgroundColor);
    } else {
        drawPart(0, barEnd, fBackgroundBorderColor, fBackgroundColor);
    }
    if (!isEnabled())
        return;

    painter.setPen(colorToQColor(fButtonBordercolor));
    painter.setBrush(colorToQColor(fForegroundColor));
    // An outline of a w x h rectangle covers w + 1 x h + 1 pixels: the knob is 11 across.
    painter.drawEllipse(
        QRect(knobLeft(boundary, fKnobDiameter), c - 5, fKnobDiameter - 1, fKnobDiameter - 1));

    if (fPixelPos == barEnd && !fRewindImage.isNull() && fRecordOver) {
        painter.drawImage(width() - fRewindImage.width(), c - 4, clearColorKey(fRewindImage, Qt::white));
    }
}

void OzAudioProgressBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && isEnabled())
        fDragging = true;
}

void OzAudioProgressBar::mouseMoveEvent(QMouseEvent* e)
{
    if (!fDragging)
        return;
    // Left of the start the knob follows the mouse; the bar's end stops it.
    const int x = std::min(int(std::floor(e->position().x())), Max());
    fPixelPos = x;
    fPosition = positionOfPixel(x, fDuration, Max());
    loadRewindMarkerAt(x);
    update();
}

void OzAudioProgressBar::mouseReleaseEvent(QMouseEvent* e)
{
    int x = int(std::floor(e->position().x()));
    if (fDragging) {
        fDragging = false;
        if (x <= 0) {
            fDraggedToZero = true;
            x = 0;
        }
        x = std::min(x, Max());
        fPixelPos = x;
    } else if (x >= 0 && x <= width()) {
        fPixelPos = x;
    }
    fPosition = positionOfPixel(x, fDuration, Max());
    update();
    emit OnChange(this, fPosition);
}

void OzAudioProgressBar::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    if (!fDragging)
        return;
    fDragging = false;
    emit OnChange(this, fPosition);
    update();
}

} // namespace tellora
