#include "shell/FotoPictureLoader.h"

#include "common/DeliveredTask.h"
#include "common/Exception.h"
#include "common/PictureFileBytes.h"
#include "common/PictureSizeLimit.h"
#include "common/ScaledJpegDecoder.h"
#include "common/TwoColourShrink.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutex>
#include <QThreadPool>
#include <new>

namespace tellora {

namespace {

QMutex gHookMutex;
std::function<void(const QString&)> gDecodeHook;

// The size picture gets in bound: fitted keeping proportions when larger, else its own.
QSize fittedInto(QSize picture, QSize bound)
{
    if (bound.isEmpty() || (picture.width() <= bound.width() && picture.height() <= bound.height()))
        return picture;
    return picture.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// JPEG pictures that libjpeg-turbo takes, decoded at a reduced scale; false for others.
bool readScaledJpeg(const QByteArray& data, QSize bound, FotoPicture& result)
{
    if (!scaled_jpeg::isJpeg(data))
        return false;
    const auto full = scaled_jpeg::size(data, true);
    if (!full)
        return false;
    const QSize fitted = fittedInto(*full, bound);
    const auto image = scaled_jpeg::decode(data, fitted == *full ? QSize() : fitted, true);
    if (!image || image->isNull())
        return false;
    result.fullSize = *full;
    result.image = image->size() == fitted
        ? *image
        : image->scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return true;
}

// Qt's PNG reader makes noise of a picture of one bit a pixel when asked for it smaller, and
// leaves its two colours behind: such pictures are read whole (an eighth of a byte a pixel) and
// shrunk afterwards.
bool scalesWhileReading(const QImageReader& reader)
{
    const QImage::Format format = reader.imageFormat();
    return format != QImage::Format_Mono && format != QImage::Format_MonoLSB;
}

void readWithQt(const QByteArray& data, QSize bound, FotoPicture& result)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const bool sideways = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    QSize shrinkAfterwards;
    if (stored.isValid()) {
        if (picture_size::tooLarge(stored)) {
            result.error = picture_size::tooLargeText(stored);
            return;
        }
        result.fullSize = sideways ? stored.transposed() : stored;
        const QSize fitted = fittedInto(result.fullSize, bound);
        // The reader scales before it turns: the wanted size in the stored picture's axes.
        if (fitted != result.fullSize && scalesWhileReading(reader))
            reader.setScaledSize(sideways ? fitted.transposed() : fitted);
        else if (fitted != result.fullSize)
            shrinkAfterwards = fitted;
    }
    result.image = reader.read();
    if (result.image.isNull()) {
        result.error = reader.errorString();
        return;
    }
    if (!shrinkAfterwards.isEmpty()) {
        result.image = shrinkTwoColour(result.image, shrinkAfterwards);
        if (result.image.isNull())
            throw std::bad_alloc();
    }
    if (!result.fullSize.isValid())
        result.fullSize = result.image.size();
}

} // namespace

FotoPicture readFotoPicture(const QString& path, QSize bound)
{
    FotoPicture result;
    result.path = path;
    try {
        // Read once, by both roads.
        const PictureFileBytes file(path);
        // Before either road: Qt's reader holds what libjpeg-turbo's would.
        if (scaled_jpeg::isJpeg(file.bytes()))
            picture_size::checkJpeg(file.bytes(), picture_size::JpegRead::Decode);
        if (readScaledJpeg(file.bytes(), bound, result))
            return result;
        // Other pictures, and JPEG pictures libjpeg-turbo does not take (CMYK), through Qt.
        readWithQt(file.bytes(), bound, result);
    } catch (const Exception& e) {
        result.error = e.message();
    } catch (const std::bad_alloc&) {
        result.image = QImage();
        result.error = QStringLiteral("not enough memory for the picture");
    }
    return result;
}

QThreadPool& fotoDecodePool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setObjectName(QStringLiteral("picture decoding"));
        return p;
    }();
    return *pool;
}

void setFotoDecodeHook(std::function<void(const QString&)> hook)
{
    const QMutexLocker lock(&gHookMutex);
    gDecodeHook = std::move(hook);
}

std::shared_ptr<FotoLoadRequest> loadFotoPictureAsync(QObject* context, const QString& path, QSize bound,
    std::function<void(const FotoPicture&)> done, FotoLoadPriority priority)
{
    auto request = std::make_shared<FotoLoadRequest>();
    runAndDeliver<FotoPicture>(
        fotoDecodePool(), context,
        [request, path, bound] {
            FotoPicture picture;
            if (request->isDropped()) {
                picture.path = path;
                picture.dropped = true;
                return picture;
            }
            std::function<void(const QString&)> hook;
            {
                const QMutexLocker lock(&gHookMutex);
                hook = gDecodeHook;
            }
            if (hook)
                hook(path);
            return readFotoPicture(path, bound);
        },
        std::move(done), static_cast<int>(priority));
    return request;
}

} // namespace tellora
