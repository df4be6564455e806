#include "addin-pages/controls/OzCurvedSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tellora {

OzCurvedSlider::OzCurvedSlider(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(false);
}

void OzCurvedSlider::setMax(int value)
{
    fMax = value;
    update();
}

void OzCurvedSlider::setMin(int value)
{
    fMin = value;
    update();
}

void OzCurvedSlider::setPosition(int value)
{
    fPosition = std::clamp(value, std::min(fMin, fMax), std::max(fMin, fMax));
    update();
}

void OzCurvedSlider::setThumbSize(int value)
{
    fThumbSize = value;
    update();
}

void OzCurvedSlider::setThumbColor(const QColor& value)
{
    fThumbColor = value;
    update();
}

double OzCurvedSlider::multiplier() const
{
    // An empty range has no pixels per unit: the thumb stays at the left end.
    if (fMax == fMin)
        return 0;
    return double(width() - fThumbSize) / double(fMax - fMin);
}

QRect OzCurvedSlider::thumbRect() const
{
    const int x = int(std::trunc(fPosition * multiplier()));
    int y = 0;
    if (x >= 45)
        y = 0;
    else if (x >= 37)
        y = 1;
    else if (x >= 15)
        y = 2;
    else if (x >= 7)
        y = 1;
    return QRect(x, y, fThumbSize, fThumbSize);
}

int OzCurvedSlider::positionFromX(int x) const
{
    const int half = fThumbSize / 2;
    if (x <= half)
        return fMin;
    if (x >= width())
        return fMax;
    const double perUnit = multiplier();
    if (perUnit <= 0)
        return fMin;
    return std::clamp(int(std::trunc((x + 1 - half) / perUnit)), std::min(fMin, fMax), std::max(fMin, fMax));
}

void OzCurvedSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(fPenColor);
    painter.setBrush(fThumbColor);
    // The rectangle's right and bottom edges lie outside the ellipse, as the thumb was designed.
    painter.drawEllipse(QRectF(thumbRect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void OzCurvedSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isEnabled() && thumbRect().contains(event->position().toPoint()))
        fDragging = true;
}

void OzCurvedSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!fDragging)
        return;
    setPosition(positionFromX(event->position().toPoint().x()));
    emit OnChange();
    update();
}

void OzCurvedSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!fDragging)
        return;
    // The window system holds the mouse for the slider while the button is down, so a release
    // outside it is where the drag leaves the slider: that is its last change.
    endDrag(!rect().contains(event->position().toPoint()));
}

void OzCurvedSlider::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (fDragging)
        endDrag(true);
}

void OzCurvedSlider::endDrag(bool fireChange)
{
    fDragging = false;
    if (fireChange)
        emit OnChange();
    update();
}

} // namespace tellora
