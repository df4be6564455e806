#include "viewer/FotoShowPhotoView.h"

#include <QPainter>

#include <utility>

namespace tellora {

FotoShowPhotoView::FotoShowPhotoView(QWidget* parent)
    : FotoImageView(parent)
{
    setMinimumHeight(100);
    connect(this, &FotoImageView::released, this, [this](QPoint pos, Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            emit leftButtonReleased(pos);
    });
    // A first photo that cannot be had holds back no read ahead.
    connect(this, &FotoImageView::pictureFailed, this, [this] { readAheadAfterFirst(); });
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
    // The next two photos wait in the cache, so stepping on shows them at once. The first photo
    // comes alone: its read and decode share neither the disk nor the memory with theirs.
    const QStringList next = fItems.mid(fCurrent + 1, fCurrent >= 0 ? 2 : 0);
    if (!fFirstShown)
        fReadAheadAfterFirst = next;
    else
        preload(next);
}

void FotoShowPhotoView::readAheadAfterFirst()
{
    if (std::exchange(fFirstShown, true))
        return;
    preload(std::exchange(fReadAheadAfterFirst, {}));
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
    // The first photo is on the screen: the photos after it may be read now.
    if (!fFirstShown)
        QMetaObject::invokeMethod(
            this, [this] { readAheadAfterFirst(); }, Qt::QueuedConnection);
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
