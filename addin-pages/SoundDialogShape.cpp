#include "addin-pages/SoundDialogShape.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <algorithm>

namespace tellora::sound_dialog_shape {

namespace {

// Rectangles given as left, top, right, bottom, the right and bottom edges outside.
QRect fromEdges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

QRegion closedRegion()
{
    return QRegion(fromEdges(0, 0, 363, 362), QRegion::Ellipse)
        .united(QRegion(fromEdges(76, 186, 290, 404), QRegion::Ellipse));
}

QRegion openRegion(int width, int height)
{
    QRegion tray;
    const QRect trayRect = fromEdges(32, 30, width, height);
    if (trayRect.isValid()) {
        // Corner ellipses of 120 x 120 are quarter circles of radius 60.
        QPainterPath path;
        path.addRoundedRect(QRectF(trayRect), 60, 60);
        tray = QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
        tray -= QRegion(fromEdges(30, 30, 80, 80));
    }
    return closedRegion().united(tray);
}

QRect fitToWorkArea(const QRect& window, const QRect& workArea)
{
    QRect result(window.topLeft(), window.size().boundedTo(workArea.size()));
    const int rightLimit = workArea.x() + workArea.width();
    const int bottomLimit = workArea.y() + workArea.height();
    if (result.x() + result.width() > rightLimit)
        result.moveLeft(std::max(rightLimit - result.width(), workArea.x()));
    if (result.y() + result.height() > bottomLimit)
        result.moveTop(std::max(bottomLimit - result.height(), workArea.y()));
    if (result.y() < workArea.y())
        result.moveTop(workArea.y());
    return result;
}

void paintHead(QPainter& painter, const QColor& face)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shade(QPointF(150, 130), 260);
    shade.setColorAt(0, face.lighter(125));
    shade.setColorAt(1, face.darker(130));
    painter.setPen(QPen(face.darker(170), 2));
    painter.setBrush(shade);
    painter.drawEllipse(QRectF(1, 1, 360, 359));
    painter.drawEllipse(QRectF(77, 187, 212, 215));
    painter.setPen(Qt::NoPen);
    // The module's title at the head's top is written in the skin's lightest colour: it stands
    // on a dark band, cut to the head's edge.
    painter.save();
    QPainterPath edge;
    edge.addEllipse(QRectF(2, 2, 358, 357));
    painter.setClipPath(edge);
    painter.setBrush(face.darker(300));
    painter.drawRoundedRect(QRectF(104, 5, 153, 24), 12, 12);
    painter.restore();
    painter.setBrush(face.lighter(140));
    painter.drawRoundedRect(QRectF(92, 100, 178, 72), 8, 8);
    // The volume slider's track: the thumb's centre on its shallow curve.
    QPainterPath track;
    track.moveTo(157.5, 219.5);
    track.quadTo(180.5, 223.5, 203.5, 219.5);
    painter.setPen(QPen(face.darker(150), 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(track);
    painter.restore();
}

std::vector<TrayPiece> trayPieces(QSize window)
{
    const int dw = window.width() - kHeadSize.width();
    const int dh = window.height() - kHeadSize.height();
    return {
        { "TRAY_EDGE_TOPRIGHT", { 302 + dw, 30, 60, 62 } },
        { "TRAY_EDGE_BOTTOMRIGHT", { 302 + dw, 344 + dh, 60, 60 } },
        { "TRAY_EDGE_BOTTOMLEFT", { 32, 344 + dh, 59, 60 } },
        { "TRAY_BORDER_TOP", { 250, 30, 52 + dw, 34 } },
        { "TRAY_BORDER_RIGHT", { 327 + dw, 92, 35, window.height() - 152 } },
        { "TRAY_BORDER_BOTTOM", { 91, 369 + dh, window.width() - 151, 35 } },
        { "TRAY_BORDER_LEFT", { 32, 164, 33, 180 + dh } },
    };
}

QRect trayInside(QSize window)
{
    return fromEdges(65, 63, window.width() - 33, window.height() - 33);
}

QRect trayClosePlace(QSize window)
{
    return QRect(280 + window.width() - kHeadSize.width(), 36, 24, 24);
}

QRect trayMaximizePlace(QSize window)
{
    return QRect(250 + window.width() - kHeadSize.width(), 36, 24, 24);
}

QRect besideHead(const QRect& window, const QRect& head, const QRect& workArea)
{
    if (!window.intersects(head))
        return window;
    constexpr int kGap = 10;
    // QRect's right() is one short of the edge: the edges here are left + width.
    const int headRight = head.left() + head.width();
    const int workRight = workArea.left() + workArea.width();
    QRect placed = window;
    if (headRight + kGap + window.width() <= workRight)
        placed.moveLeft(headRight + kGap);
    else if (head.left() - kGap - window.width() >= workArea.left())
        placed.moveLeft(head.left() - kGap - window.width());
    else {
        // Room on neither side at full width: the wider side, narrower. Over the head it would
        // hide the transport, which matters more than the help's width.
        const int rightRoom = workRight - headRight - kGap;
        const int leftRoom = head.left() - kGap - workArea.left();
        if (rightRoom >= leftRoom) {
            placed.moveLeft(headRight + kGap);
            placed.setWidth(std::max(rightRoom, 1));
        } else {
            placed.moveLeft(workArea.left());
            placed.setWidth(std::max(leftRoom, 1));
        }
    }
    return placed;
}

} // namespace tellora::sound_dialog_shape
