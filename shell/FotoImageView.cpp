#include "shell/FotoImageView.h"

#include "shell/FotoPictureLoader.h"

#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <sys/stat.h>

namespace tellora {

FotoImageView::FotoImageView(QWidget* parent)
    : QWidget(parent)
    , fBackground(palette().color(QPalette::Window))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

FotoImageView::~FotoImageView() = default;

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
    const quint64 serial = ++fSerial;
    fFileName = path;
    fError.clear();
    if (path.isEmpty()) {
        fLoading = false;
        showImage(QImage(), QSize());
        return;
    }
    if (const Cached* hit = cached(path)) {
        fLoading = false;
        showImage(hit->image, hit->fullSize);
        emit pictureLoaded(path);
        return;
    }
    fLoading = true;
    request(path, serial);
}

void FotoImageView::reload()
{
    const QString path = fFileName;
    fCache.remove(path);
    fCacheOrder.removeAll(path);
    loadAsync(path);
}

void FotoImageView::clear()
{
    loadAsync(QString());
}

void FotoImageView::preload(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (path.isEmpty() || path == fFileName || cached(path) || fPreloading.contains(path))
            continue;
        fPreloading << path;
        request(path, 0);
    }
}

void FotoImageView::request(const QString& path, quint64 serial)
{
    loadFotoPictureAsync(
        this, path, decodeBound(), [this, serial](const FotoPicture& picture) { arrived(picture, serial); });
}

void FotoImageView::arrived(const FotoPicture& picture, quint64 serial)
{
    if (serial == 0)
        fPreloading.removeAll(picture.path);
    if (!picture.image.isNull())
        remember(picture.path, picture.image, picture.fullSize);
    // An older request, or a preload of another picture: only the cache keeps it.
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
    fCache.insert(path, Cached { image, fullSize, stampOf(path) });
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
    if (stampOf(path) != it->stamp)
        return nullptr;
    return &*it;
}

FotoImageView::FileStamp FotoImageView::stampOf(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec };
}

QSize FotoImageView::decodeBound() const
{
    // Large enough for any window on the largest screen; a photo of a camera is decoded smaller.
    QSize largest(2048, 2048);
    for (const QScreen* screen : QGuiApplication::screens())
        largest = largest.expandedTo(screen->size() * screen->devicePixelRatio());
    return largest;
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
