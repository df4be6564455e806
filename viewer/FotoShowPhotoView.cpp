#include "viewer/FotoShowPhotoView.h"

#include <QPainter>

namespace tellora {

FotoShowPhotoView::FotoShowPhotoView(QWidget* parent)
    : FotoImageView(parent)
{
    setMinimumHeight(100);
    connect(this, &FotoImageView::released, this, [this](QPoint pos, Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            emit leftButtonReleased(pos);
    });
}

void FotoShowPhotoView::setItems(const QStringList& files)
{
    fItems = files;
    if (fCurrent >= fItems.size())
        fCurrent = -1;
    setCurrentIndex(fCurrent);
}

void FotoShowPhotoView::setCurrentIndex(int index)
{
    fCurrent = index >= 0 && index < fItems.size() ? index : -1;
    const QString file = fCurrent >= 0 ? fItems[fCurrent] : QString();
    if (file != fileName())
        loadAsync(file);
    // The next two photos wait in the cache, so stepping on shows them at once.
    preload(fItems.mid(fCurrent + 1, fCurrent >= 0 ? 2 : 0));
}

void FotoShowPhotoView::setDrawCross(bool value)
{
    fDrawCross = value;
    update();
}

void FotoShowPhotoView::drawOverlay(QPainter& painter)
{
    // A photo that cannot be shown: the view itself says why, in one sentence.
    if (failed())
        return;
    const QRect drawn = pictureRect();
    if (!hasPicture() || drawn.isEmpty())
        return;
    if (fAfterDraw)
        fAfterDraw(drawn);
    if (fDrawCross)
        drawRedCross(painter, drawn);
}

void FotoShowPhotoView::resizeEvent(QResizeEvent* event)
{
    FotoImageView::resizeEvent(event);
    emit resized();
}

} // namespace tellora
