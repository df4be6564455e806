#include "shell/FotoImageView.h"

#include "shell/FotoPictureLoader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tellora {

FotoImageView::FotoImageView(QWidget* parent)
    : QWidget(parent)
    , fBackground(palette().color(QPalette::Window))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

FotoImageView::~FotoImageView()
{
    // A closing window does not wait for a large picture's read: it ends at its next piece.
    if (fReading)
        fReading->drop();
}

void FotoImageView::setBackground(const QColor& value)
{
    fBackground = value;
    update();
}

void FotoImageView::setFit(Fit value)
{
    fFit = value;
    fScaled = QPixmap();
    update();
}

QRect FotoImageView::fitRect(QSize picture, const QRect& area, Fit fit)
{
    if (picture.isEmpty() || area.isEmpty())
        return {};
    QSize size = picture;
    if (fit == Fit::Fit || size.width() > area.width() || size.height() > area.height())
        size = picture.scaled(area.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return QRect(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
        size.width(), size.height());
}

QRect FotoImageView::pictureRect() const
{
    return hasPicture() ? fitRect(fFullSize, rect(), fFit) : QRect();
}

void FotoImageView::drawRedCross(QPainter& painter, const QRect& pictureRect)
{
    if (pictureRect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A bold cross of 12 pixels with a white edge, so it shows on dark and red photos alike.
    const QRectF box(pictureRect.right() + 1 - 16, pictureRect.top() + 3, 12, 12);
    QPainterPath cross;
    cross.moveTo(box.topLeft());
    cross.lineTo(box.bottomRight());
    cross.moveTo(box.topRight());
    cross.lineTo(box.bottomLeft());
    painter.strokePath(cross, QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    painter.strokePath(cross, QPen(Qt::red, 3, Qt::SolidLine, Qt::RoundCap));
    painter.restore();
}

bool FotoImageView::hitsRedCross(const QRect& pictureRect, QPoint point)
{
    if (pictureRect.isEmpty())
        return false;
    const int right = pictureRect.right() + 1;
    const int top = pictureRect.top();
    return point.x() > right - 20 && point.x() <= right && point.y() > top && point.y() <= top + 20;
}

void FotoImageView::loadAsync(const QString& path)
{
    ++fSerial;
    fFileName = path;
    fError.clear();
    fWantedWaiting = false;
    // A read of another picture asked for before is not wanted any more; one reading this very
    // picture ahead goes on and serves it.
    if (fReading && !(readingAhead(path) && !path.isEmpty()))
        fReading->drop();
    if (path.isEmpty()) {
        fLoading = false;
        fReadAhead.clear();
        showImage(QImage(), QSize());
        return;
    }
    if (const Cached* hit = cached(path); hit && sharpEnough(hit->image, hit->fullSize)) {
        fLoading = false;
        showImage(hit->image, hit->fullSize);
        emit pictureLoaded(path);
        return;
    }
    fLoading = true;
    fReadAhead.removeAll(path);
    fWantedWaiting = !readingAhead(path);
    startNextRead();
}

void FotoImageView::reload()
{
    const QString path = fFileName;
    fCache.remove(path);
    fCacheOrder.removeAll(path);
    // A read of the old file still under way would serve the new request with the old picture.
    if (fReading && fReadingPath == path)
        fReading->drop();
    loadAsync(path);
}

void FotoImageView::clear()
{
    loadAsync(QString());
}

void FotoImageView::preload(const QStringList& paths)
{
    fReadAhead.clear();
    for (const QString& path : paths) {
        if (path.isEmpty() || path == fFileName || fReadAhead.contains(path))
            continue;
        if (const Cached* hit = cached(path); hit && sharpEnough(hit->image, hit->fullSize))
            continue;
        if (readingAhead(path))
            continue;
        fReadAhead << path;
    }
    // Reading ahead a picture no longer next is not worth finishing.
    if (fReading && fReadingSerial == 0 && fReadingPath != fFileName && !paths.contains(fReadingPath))
        fReading->drop();
    startNextRead();
}

bool FotoImageView::readingAhead(const QString& path) const
{
    return fReading && !fReading->isDropped() && fReadingSerial == 0 && fReadingPath == path;
}

qint64 FotoImageView::cacheBytes() const
{
    qint64 bytes = 0;
    for (const Cached& entry : fCache)
        bytes += entry.image.sizeInBytes();
    return bytes;
}

void FotoImageView::startNextRead()
{
    if (fReading)
        return;
    QString path;
    quint64 serial = 0;
    if (fWantedWaiting) {
        fWantedWaiting = false;
        path = fFileName;
        serial = fSerial;
        fWantedBound = decodeBound();
    } else if (!fReadAhead.isEmpty()) {
        path = fReadAhead.takeFirst();
    } else {
        return;
    }
    fReadingPath = path;
    fReadingSerial = serial;
    fReading = loadFotoPictureAsync(
        this, path, decodeBound(), [this, serial](const FotoPicture& picture) { arrived(picture, serial); },
        FotoLoadPriority::Picture);
}

void FotoImageView::arrived(const FotoPicture& picture, quint64 serial)
{
    fReading.reset();
    fReadingPath.clear();
    if (!picture.dropped)
        handle(picture, serial);
    sharpenIfNeeded();
    startNextRead();
}

void FotoImageView::handle(const FotoPicture& picture, quint64 serial)
{
    if (!picture.image.isNull())
        remember(picture.path, picture.image, picture.fullSize);
    // An older request, or a read ahead of another picture: only the cache keeps it.
    if (serial != fSerial && !(serial == 0 && fLoading && picture.path == fFileName))
        return;
    fLoading = false;
    if (picture.image.isNull()) {
        fError = picture.error.isEmpty() ? QStringLiteral("unreadable picture") : picture.error;
        showImage(QImage(), QSize());
        emit pictureFailed(picture.path, fError);
        return;
    }
    fError.clear();
    showImage(picture.image, picture.fullSize);
    emit pictureLoaded(picture.path);
}

void FotoImageView::showImage(const QImage& image, QSize fullSize)
{
    fPicture = image;
    fFullSize = fullSize;
    fScaled = QPixmap();
    update();
}

void FotoImageView::remember(const QString& path, const QImage& image, QSize fullSize)
{
    fCache.insert(path, Cached { image, fullSize, FileStamp::of(path) });
    fCacheOrder.removeAll(path);
    fCacheOrder << path;
    while (fCacheOrder.size() > fCacheSize + 1)
        fCache.remove(fCacheOrder.takeFirst());
}

const FotoImageView::Cached* FotoImageView::cached(const QString& path) const
{
    const auto it = fCache.constFind(path);
    if (it == fCache.constEnd())
        return nullptr;
    // A file changed since it was read (a turned photo) is read again.
    if (FileStamp::of(path) != it->stamp)
        return nullptr;
    return &*it;
}

QSize FotoImageView::decodeBound() const
{
    // The view's size in device pixels, rounded up to whole steps so that dragging the window's
    // edge does not read the picture again at every pixel.
    static constexpr int kStep = 256;
    const QSize device = size() * devicePixelRatioF();
    const auto roundUp = [](int length) { return std::max(kStep, (length + kStep - 1) / kStep * kStep); };
    return QSize(roundUp(device.width()), roundUp(device.height()));
}

bool FotoImageView::sharpEnough(const QImage& image, QSize fullSize) const
{
    if (image.size() == fullSize)
        return true;
    const QSize wanted = fullSize.scaled(decodeBound(), Qt::KeepAspectRatio);
    return image.width() + 1 >= wanted.width() && image.height() + 1 >= wanted.height();
}

void FotoImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    sharpenIfNeeded();
}

void FotoImageView::sharpenIfNeeded()
{
    // Grown past what the shown picture was read for: read it again at the new size, showing the
    // old one meanwhile. Only once for each size, whatever the read gives.
    if (fLoading || !hasPicture() || fFileName.isEmpty() || sharpEnough(fPicture, fFullSize)
        || decodeBound() == fWantedBound)
        return;
    fLoading = true;
    fWantedWaiting = true;
    startNextRead();
}

void FotoImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), fBackground);
    const QRect target = pictureRect();
    if (!target.isEmpty()) {
        const QSize device = target.size() * devicePixelRatioF();
        if (fScaled.isNull() || fScaled.size() != device) {
            fScaled = QPixmap::fromImage(fPicture.size() == device
                    ? fPicture
                    : fPicture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            fScaled.setDevicePixelRatio(devicePixelRatioF());
        }
        painter.drawPixmap(target.topLeft(), fScaled);
    } else if (!fError.isEmpty()) {
        // The user asked for this picture: the view says why it shows none.
        painter.setPen(qGray(fBackground.rgb()) < 128 ? Qt::white : Qt::black);
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, fError);
    }
    drawOverlay(painter);
}

void FotoImageView::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    emit released(event->position().toPoint(), event->button());
}

void FotoImageView::drawOverlay(QPainter&) { }

} // namespace tellora
