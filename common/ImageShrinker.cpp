#include "common/ImageShrinker.h"

#include "common/EInOutError.h"
#include "common/EOutOfResources.h"
#include "common/Exception.h"
#include "common/File2.h"
#include "common/IDirectoryInfo.h"
#include "common/Translation.h"

#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QThread>
#include <new>

namespace tellora {

namespace {

const QByteArray kJpeg = QByteArrayLiteral("jpeg");

// The writer's format for a file extension (".JPG" gives "jpeg"). Exception when Qt cannot
// write that format: retrying would not help.
QByteArray formatForExtension(const QString& extension)
{
    const QByteArray suffix = extension.mid(1).toLower().toLatin1();
    if (suffix == "jpg" || suffix == "jpeg" || suffix == "jpe")
        return kJpeg;
    if (!suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix))
        return suffix;
    throw Exception(translate("Pictures cannot be written as \"%1\" files").arg(extension));
}

// JPEG has no transparency: transparent parts become white, as on a page, not black.
QImage withoutAlpha(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        throw EOutOfResources(translate("Not enough memory for a picture of %1 x %2 pixels")
                                  .arg(image.width())
                                  .arg(image.height()));
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

} // namespace

QImage ImageShrinker::ImageIo::read(const QString& path, bool autoRotate)
{
    QImageReader reader(path);
    reader.setAutoTransform(autoRotate);
    QImage image;
    try {
        if (reader.read(&image))
            return image;
    } catch (const std::bad_alloc&) {
        throw EOutOfResources(translate("Not enough memory to read the picture %1").arg(path));
    }
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
    case QImageReader::DeviceError:
        throw EInOutError(translate("Cannot read the picture %1: %2").arg(path, reader.errorString()));
    default:
        throw Exception(translate("Cannot read the picture %1: %2").arg(path, reader.errorString()));
    }
}

void ImageShrinker::ImageIo::write(const QImage& image, QIODevice& device, const QByteArray& format, int quality)
{
    QImageWriter writer(&device, format);
    writer.setQuality(quality);
    if (!writer.write(format == kJpeg ? withoutAlpha(image) : image))
        throw EInOutError(translate("Cannot write the picture: %1").arg(writer.errorString()));
}

ImageShrinker::ImageShrinker(std::shared_ptr<ImageIo> io)
    : fIo(io ? std::move(io) : std::make_shared<ImageIo>())
{
}

QSize ImageShrinker::fitInto(QSize picture, QSize box)
{
    const int w = picture.width();
    const int h = picture.height();
    if (w <= 0 || h <= 0)
        return picture;
    const double rx = static_cast<double>(box.width()) / w;
    const double ry = static_cast<double>(box.height()) / h;
    QSize fitted;
    double ratio = 0.0;
    if (rx > ry) {
        fitted = QSize(static_cast<int>(ry * w), box.height());
        ratio = ry;
    } else {
        fitted = QSize(box.width(), static_cast<int>(rx * h));
        ratio = rx;
    }
    return ratio >= 1.0 ? picture : fitted;
}

QImage ImageShrinker::loadFitted(const IFileInfoPtr& src)
{
    if (!src)
        throw EInOutError(translate("No picture given"));
    const QImage image = fIo->read(src->FullName(), fAutoRotate);
    const QSize fitted = fitInto(image.size(), fDimensions);
    if (fitted == image.size())
        return image;
    QImage scaled = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        throw EOutOfResources(translate("Not enough memory to scale the picture %1").arg(src->FullName()));
    return scaled;
}

QPoint ImageShrinker::writeShrunk(const IFileInfoPtr& src, const IFileInfoPtr& work, const QByteArray& format)
{
    const QImage image = loadFitted(src);
    QSaveFile file(work->FullName());
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(translate("Cannot write the picture %1: %2").arg(work->FullName(), file.errorString()));
    fIo->write(image, file, format, format == kJpeg ? fQuality : -1);
    if (!file.commit())
        throw EInOutError(translate("Cannot write the picture %1: %2").arg(work->FullName(), file.errorString()));
    return QPoint(image.width(), image.height());
}

QPoint ImageShrinker::shrink(const IFileInfoPtr& src, const IFileInfoPtr& target)
{
    if (!src || !target)
        throw EInOutError(translate("No picture given"));
    const QByteArray format = formatForExtension(target->Extension());
    const bool sameFile = src->equals(target);
    const IFileInfoPtr work = sameFile
        ? target->Directory()->uniqueFileName(target->nameWithoutZavExtension(), target->Extension())
        : target;
    const auto dropWorkFile = [&] {
        if (sameFile)
            work->deleteFile();
    };
    for (int attempt = 1;; ++attempt) {
        try {
            const QPoint size = writeShrunk(src, work, format);
            if (sameFile) {
                File2::copy(work->FullName(), target->FullName(), false);
                work->deleteFile();
            }
            return size;
        } catch (const EOutOfResources&) {
            if (attempt >= kAttempts) {
                dropWorkFile();
                throw;
            }
        } catch (const EInOutError&) {
            if (attempt >= kAttempts) {
                dropWorkFile();
                throw;
            }
            QThread::msleep(kInOutRetryDelayMs);
        } catch (...) {
            dropWorkFile();
            throw;
        }
    }
}

void ImageShrinker::shrinkToStreamAsJpeg(const IFileInfoPtr& src, QIODevice& stream)
{
    fIo->write(loadFitted(src), stream, kJpeg, fQuality);
}

} // namespace tellora
