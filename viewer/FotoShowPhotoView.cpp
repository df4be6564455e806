#include "viewer/FotoShowPhotoView.h"

#include "common/Translation.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace tellora {

FotoShowPhotoView::FotoShowPhotoView(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    setMinimumHeight(100);
}

void FotoShowPhotoView::setBackgroundColour(const QColor& colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
}

void FotoShowPhotoView::setItems(const QStringList& files)
{
    const QString shown = fCurrent >= 0 && fCurrent < fItems.size() ? fItems[fCurrent] : QString();
    fItems = files;
    if (fCurrent >= fItems.size())
        fCurrent = -1;
    if (fCurrent < 0 || fItems[fCurrent] != shown)
        load();
}

void FotoShowPhotoView::setCurrentIndex(int index)
{
    if (index >= fItems.size())
        index = -1;
    if (index == fCurrent && !fImage.isNull())
        return;
    fCurrent = index;
    load();
}

void FotoShowPhotoView::reload() { load(); }

void FotoShowPhotoView::setDrawCross(bool value)
{
    fDrawCross = value;
    update();
}

void FotoShowPhotoView::load()
{
    fImage = QImage();
    fFailed = false;
    if (fCurrent >= 0) {
        QImageReader reader(fItems[fCurrent]);
        reader.setAutoTransform(true);
        fImage = reader.read();
        fFailed = fImage.isNull();
    }
    update();
}

QRect FotoShowPhotoView::imageRect() const
{
    if (fImage.isNull())
        return {};
    QSize size = fImage.size();
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void FotoShowPhotoView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (fFailed) {
        p.setPen(QColor(90, 90, 90));
        p.drawText(rect(), Qt::AlignCenter, translate("This picture cannot be shown."));
        return;
    }
    const QRect drawn = imageRect();
    if (drawn.isEmpty())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(drawn, fImage);
    if (fAfterDraw)
        fAfterDraw(drawn);
    if (fDrawCross) {
        // The remove mark: a red cross in the corner square a click there hits.
        const int s = 14;
        const QRect box(drawn.x() + drawn.width() - s - 4, drawn.y() + 4, s, s);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::red, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.bottomLeft(), box.topRight());
    }
}

void FotoShowPhotoView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit leftButtonReleased(event->position().toPoint());
    QWidget::mouseReleaseEvent(event);
}

void FotoShowPhotoView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}

} // namespace tellora
