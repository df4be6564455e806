#include "shell/FotoImageView.h"

#include "shell/FotoPictureLoader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <utility>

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
    for (const auto& read : std::as_const(fReads))
        read->drop();
}

void FotoImageView::setBackground(const QColor& value)
{
    fBackground = value;
    update();
}

void FotoImageView::setFit(Fit value)
{
    fFit = value;
    fScaled = QImage();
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
    fFileName = path;
    fError.clear();
    if (path.isEmpty()) {
        fLoading = false;
        fReadAhead.clear();
        showImage(QImage(), QSize());
        scheduleReads();
        return;
    }
    fReadAhead.removeAll(path);
    if (const Cached* hit = cached(path); hit && sharpEnough(hit->image, hit->fullSize)) {
        fLoading = false;
        showImage(hit->image, hit->fullSize);
        fAheadWaitsForPaint = isVisible();
        checkStamp(path);
        scheduleReads();
        emit pictureLoaded(path);
        return;
    }
    if (const auto failed = fFailed.constFind(path); failed != fFailed.constEnd()) {
        fLoading = false;
        fError = failed->error;
        showImage(QImage(), QSize());
        checkStamp(path);
        scheduleReads();
        emit pictureFailed(path, fError);
        return;
    }
    fLoading = true;
    fWantedBound = steppedBound();
    scheduleReads();
}

void FotoImageView::reload()
{
    const QString path = fFileName;
    fCache.remove(path);
    fCacheOrder.removeAll(path);
    fFailed.remove(path);
    fFailedOrder.removeAll(path);
    // A read of the old file still under way would serve the new request with the old picture.
    dropRead(path);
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
        if (path.isEmpty() || path == fFileName || fReadAhead.contains(path) || fFailed.contains(path))
            continue;
        if (const Cached* hit = cached(path); hit && sharpEnough(hit->image, hit->fullSize))
            continue;
        fReadAhead << path;
    }
    scheduleReads();
}

qint64 FotoImageView::cacheBytes() const
{
    qint64 bytes = 0;
    for (const Cached& entry : fCache)
        bytes += entry.image.sizeInBytes();
    return bytes;
}

void FotoImageView::dropRead(const QString& path)
{
    if (const auto it = fReads.constFind(path); it != fReads.constEnd()) {
        (*it)->drop();
        fReads.erase(it);
    }
}

void FotoImageView::scheduleReads()
{
    if (fReadsScheduled)
        return;
    fReadsScheduled = true;
    QTimer::singleShot(0, this, [this] {
        fReadsScheduled = false;
        startReads();
    });
}

void FotoImageView::startReads()
{
    const QSize bound = readBound();
    QStringList wanted;
    if (fLoading && !fFileName.isEmpty())
        wanted << fFileName;
    // Pictures are read ahead once the one asked for shows, painted: beside it they would slow it
    // down and add their memory to its.
    const bool waiting = (fLoading && !fFileName.isEmpty()) || fAheadWaitsForPaint;
    for (const QString& path : std::as_const(fReadAhead))
        if (const Cached* hit = cached(path);
            !fFailed.contains(path) && (!hit || !sharpEnough(hit->image, hit->fullSize)))
            if (!waiting || fReads.contains(path))
                wanted << path;
    // Reads no longer wanted end at their next piece; nobody waits for them. One under way for a
    // smaller view goes on (a slow file would have to come again): the picture is read sharper
    // once it is in, if need be.
    for (const QString& path : fReads.keys())
        if (!wanted.contains(path))
            dropRead(path);
    // A view shown in a window the window system has not put on the screen yet does not have its
    // own size yet: its reads start once the window is on the screen (while it paints), at the
    // size the view is drawn at.
    fReadsWaitForWindow = waitsForItsWindow();
    if (fReadsWaitForWindow) {
        window()->windowHandle()->installEventFilter(this);
        return;
    }
    for (const QString& path : std::as_const(wanted)) {
        if (fReads.contains(path))
            continue;
        auto request = std::make_shared<std::shared_ptr<FotoLoadRequest>>();
        *request = loadFotoPictureAsync(
            this, path, bound, [this, request](const FotoPicture& picture) { arrived(picture, *request); },
            path == fFileName ? FotoLoadPriority::Picture : FotoLoadPriority::ReadAhead);
        fReads.insert(path, *request);
    }
}

void FotoImageView::arrived(const FotoPicture& picture, const std::shared_ptr<FotoLoadRequest>& request)
{
    const auto it = fReads.constFind(picture.path);
    // A read dropped meanwhile: nobody waits for it.
    if (it == fReads.constEnd() || *it != request)
        return;
    fReads.erase(it);
    if (picture.dropped)
        return;
    handle(picture);
    // At once, before what the picture's arrival starts elsewhere (the thumbnails of a folder)
    // asks for the same files: those requests then share these reads.
    startReads();
    sharpenIfNeeded();
}

void FotoImageView::handle(const FotoPicture& picture)
{
    if (picture.image.isNull())
        rememberFailure(picture);
    else
        remember(picture);
    // A read ahead of another picture: only the cache keeps it.
    if (!fLoading || picture.path != fFileName)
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
    // The first paint of a photo is what the user waits for: reads ahead start after it.
    fAheadWaitsForPaint = isVisible();
    emit pictureLoaded(picture.path);
}

void FotoImageView::showImage(const QImage& image, QSize fullSize)
{
    fPicture = image;
    fFullSize = fullSize;
    fScaled = QImage();
    update();
}

void FotoImageView::remember(const FotoPicture& picture)
{
    const QString& path = picture.path;
    fFailed.remove(path);
    fFailedOrder.removeAll(path);
    fCache.insert(path, Cached { picture.image, picture.fullSize, picture.stamp });
    fCacheOrder.removeAll(path);
    fCacheOrder << path;
    while (fCacheOrder.size() > fCacheSize + 1)
        fCache.remove(fCacheOrder.takeFirst());
}

void FotoImageView::rememberFailure(const FotoPicture& picture)
{
    // Asked for again at once, a file that cannot be read would be read for ever.
    static constexpr int kFailuresKept = 64;
    const QString& path = picture.path;
    fCache.remove(path);
    fCacheOrder.removeAll(path);
    fFailed.insert(path,
        Failed {
            picture.error.isEmpty() ? QStringLiteral("unreadable picture") : picture.error, picture.stamp });
    fFailedOrder.removeAll(path);
    fFailedOrder << path;
    while (fFailedOrder.size() > kFailuresKept)
        fFailed.remove(fFailedOrder.takeFirst());
}

const FotoImageView::Cached* FotoImageView::cached(const QString& path) const
{
    const auto it = fCache.constFind(path);
    return it == fCache.constEnd() ? nullptr : &*it;
}

void FotoImageView::checkStamp(const QString& path)
{
    // One under way may have been taken before the file changed: one more follows it.
    if (const auto pending = fStampChecks.find(path); pending != fStampChecks.end()) {
        *pending = true;
        return;
    }
    fStampChecks.insert(path, false);
    fotoFileStampAsync(this, path, [this, path](const FileStamp& stamp) { stampArrived(path, stamp); });
}

void FotoImageView::stampArrived(const QString& path, const FileStamp& stamp)
{
    if (fStampChecks.take(path))
        checkStamp(path);
    bool changed = false;
    if (const auto hit = fCache.constFind(path); hit != fCache.constEnd() && hit->stamp != stamp) {
        fCache.erase(hit);
        fCacheOrder.removeAll(path);
        changed = true;
    }
    if (const auto failed = fFailed.constFind(path); failed != fFailed.constEnd() && failed->stamp != stamp) {
        fFailed.erase(failed);
        fFailedOrder.removeAll(path);
        changed = true;
    }
    // The picture shown stays until the file's new version is in.
    if (changed && path == fFileName && !fLoading)
        readShownAgain();
}

void FotoImageView::readShownAgain()
{
    fLoading = true;
    fWantedBound = steppedBound();
    scheduleReads();
}

bool FotoImageView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && fReadsWaitForWindow && !waitsForItsWindow()) {
        fReadsWaitForWindow = false;
        startReads();
    }
    return QWidget::eventFilter(watched, event);
}

bool FotoImageView::waitsForItsWindow() const
{
    if (!isVisible())
        return false;
    const QWindow* shownIn = window()->windowHandle();
    return shownIn && !shownIn->isExposed();
}

QSize FotoImageView::readBound() const
{
    return (size() * devicePixelRatioF()).expandedTo(QSize(1, 1));
}

QSize FotoImageView::steppedBound() const
{
    static constexpr int kStep = 256;
    const QSize device = readBound();
    const auto roundUp = [](int length) { return std::max(kStep, (length + kStep - 1) / kStep * kStep); };
    return QSize(roundUp(device.width()), roundUp(device.height()));
}

bool FotoImageView::sharpEnough(const QImage& image, QSize fullSize) const
{
    if (image.size() == fullSize)
        return true;
    const QSize bound = readBound();
    const QSize wanted = fullSize.width() <= bound.width() && fullSize.height() <= bound.height()
        ? fullSize
        : fullSize.scaled(bound, Qt::KeepAspectRatio);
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
    // old one meanwhile. Only once for each step of size, whatever the read gives.
    if (fLoading || !hasPicture() || fFileName.isEmpty() || sharpEnough(fPicture, fFullSize)
        || steppedBound() == fWantedBound)
        return;
    readShownAgain();
}

void FotoImageView::paintEvent(QPaintEvent*)
{
    // Painted before its window told it is on the screen, or the picture just in painted: the
    // reads held back start once this paint is on its way.
    if (std::exchange(fReadsWaitForWindow, false) | std::exchange(fAheadWaitsForPaint, false))
        scheduleReads();
    QPainter painter(this);
    painter.fillRect(rect(), fBackground);
    const QRect target = pictureRect();
    if (!target.isEmpty()) {
        const QSize device = target.size() * devicePixelRatioF();
        // A picture read at the size it is drawn at is drawn as it is, no copy of it made.
        if (fScaled.isNull() || fScaled.size() != device) {
            fScaled = fPicture.size() == device ? fPicture : scaledFotoPicture(fPicture, device);
        }
        // Into target as laid out: one device pixel for each of the picture's.
        painter.drawImage(target, fScaled);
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
