/*
 * Shows a level as a row of bars. onLevelData reduces each level to a count of lit bars, and
 * paintEvent draws from that count, the waiting flag and the bar measures. The measures are kept
 * as width and pitch, so the space between bars is their difference.
 */
#include "shell/controls/VuMeter.h"

#include <QPainter>

#include <array>

namespace tellora {

namespace {

// About 12 dB apart up to 2743.33, then two steps near full scale.
constexpr std::array<double, 8> kThresholds { 2.74, 10.92, 43.48, 173.11, 692.17, 2743.33, 5666, 9734.66 };

} // namespace

VuMeter::VuMeter(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

int VuMeter::barsFor(double value)
{
    int n = 0;
    for (double threshold : kThresholds)
        if (value > threshold)
            ++n;
    return n;
}

void VuMeter::onLevelData(double value, bool waiting)
{
    const int n = barsFor(value);
    if (n == fLevel && waiting == fWaiting)
        return;
    fLevel = n;
    fWaiting = waiting;
    update();
}

void VuMeter::setBarColor(const QColor& value)
{
    fBrushNormal.setColor(value);
    // Lines share one pen colour with setLineColor, so whichever setter was called last decides
    // it.
    fPenColor = value;
    update();
}

void VuMeter::setBarWidth(int value)
{
    // Must run before fBarWidth is overwritten, since it needs the old space: width 3 and pitch 5
    // with a new width of 6 give pitch 8.
    fBarWidthEx = value + fBarWidthEx - fBarWidth;
    fBarWidth = value;
    updateGeometry();
    update();
}

void VuMeter::setBarSpace(int value)
{
    fBarWidthEx = value + fBarWidth;
    updateGeometry();
    update();
}

void VuMeter::setBarHeight(int value)
{
    fBarHeight = value;
    updateGeometry();
    update();
}

void VuMeter::setLineColor(const QColor& value)
{
    fLineColor = value;
    fPenColor = value;
    update();
}

void VuMeter::setDrawOutline(bool value)
{
    fDrawOutline = value;
    update();
}

QSize VuMeter::sizeHint() const
{
    // One extra pitch covers the empty one left of bar 1: the default measures give 9 * 5 = 45 by
    // 8.
    return QSize((kBars + 1) * fBarWidthEx, fBarHeight);
}

void VuMeter::paintEvent(QPaintEvent*)
{
    if (fWaiting)
        return;
    QPainter painter(this);
    painter.setPen(fPenColor);
    const auto drawBar = [&](int i, bool lit, const QBrush& brush) {
        const int left = i * fBarWidthEx;
        // right and bottom lie one past the last pixel, hence the - 1 below: with the default
        // measures bar 1 covers x 5 to 7.
        const int right = left + fBarWidth;
        const int bottom = fBarHeight;
        if (lit) {
            if (i >= 3)
                painter.fillRect(QRect(left, 0, fBarWidth, fBarHeight), brush);
            if (i <= 2 || fDrawOutline) {
                const QPoint corners[] = { { left, 0 }, { right - 1, 0 }, { right - 1, bottom - 1 },
                    { left, bottom - 1 }, { left, 0 } };
                painter.drawPolyline(corners, 5);
            }
        } else if (fDrawOutline) {
            // A two-pixel stub at the foot of the bar.
            painter.setBrush(brush);
            // A one-pixel pen makes drawRect cover one pixel more than the given size each way, so
            // this is fBarWidth wide and two high.
            painter.drawRect(QRect(left, bottom - 2, fBarWidth - 1, 1));
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.drawLine(left, bottom - 1, right - 1, bottom - 1);
        }
    };
    // With all eight bars lit, only the last takes the clipping brush.
    if (fLevel == kBars) {
        drawBar(kBars, true, fBrushClipping);
        for (int i = 1; i < kBars; ++i)
            drawBar(i, true, fBrushNormal);
        return;
    }
    for (int i = 1; i <= kBars; ++i)
        drawBar(i, i <= fLevel, fBrushNormal);
}

} // namespace tellora
