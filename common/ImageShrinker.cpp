/*
 * Reads a picture, scales it to fit a box and writes it out again. ImageIo does the decoding and
 * encoding, fitInto works out the target size, and loadFitted joins the two for both the file and
 * the stream output. Writing to a file goes through shrink, which repeats writeShrunk after errors
 * that may pass. The type of the exception decides this, so code below shrink must throw
 * EInOutError or EOutOfResources only where another attempt makes sense.
 */
#include "common/ImageShrinker.h"

#include "common/CubicResampler.h"
#include "common/EInOutError.h"
#include "common/EOutOfResources.h"
#include "common/Exception.h"
#include "common/IDirectoryInfo.h"
#include "common/PictureFileBytes.h"
#include "common/PictureSizeLimit.h"
#include "common/PosixFiles.h"
#include "common/ScaledJpegDecoder.h"
#include "common/Translation.h"
#include "platform/files/WholeFileCommit.h"

#include <QBuffer>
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
    // Drops the leading dot. An empty extension gives an empty suffix and ends in the exception
    // below.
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
    // QImage reports a failed allocation as a null image, not as an exception, so it has to be
    // tested before painting.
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

ImageShrinker::ImageIo::Picture ImageShrinker::ImageIo::read(const QString& path, bool autoRotate, QSize box)
{
    const PictureFileBytes file(path);
    const QByteArray& data = file.bytes();
    try {
        if (scaled_jpeg::isJpeg(data)) {
            // Before either road: Qt's reader holds what libjpeg-turbo's would.
            picture_size::checkJpeg(data, picture_size::JpegRead::Decode);
            if (const auto full = scaled_jpeg::size(data, autoRotate)) {
                // Example: 4000 x 3000 in a box of 800 x 800 must cover 800 x 600. A quarter scale
                // gives 1000 x 750, which is enough; an eighth gives 500 x 375, which is not.
                // loadFitted does the remaining step.
                const QSize cover = box.isEmpty() ? QSize() : fitInto(*full, box);
                if (auto image = scaled_jpeg::decode(data, cover, autoRotate); image && !image->isNull())
                    return { *image, *full };
            }
        }
        // Other pictures, and JPEG pictures libjpeg-turbo does not take (CMYK), through Qt.
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(autoRotate);
        // The size is taken before read decodes the pixels, so an oversized picture is refused
        // before memory is spent on it.
        picture_size::check(reader.size());
        QImage image;
        // Qt decodes at full size here and has already applied the rotation, so the image's own
        // size serves as fullSize.
        if (reader.read(&image))
            return { image, image.size() };
        throw Exception(translate("Cannot read the picture %1: %2").arg(path, reader.errorString()));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources(translate("Not enough memory to read the picture %1").arg(path));
    }
}

QSize ImageShrinker::ImageIo::dimensions(const QString& path, bool autoRotate)
{
    const PictureFileBytes file(path);
    const QByteArray& data = file.bytes();
    if (scaled_jpeg::isJpeg(data)) {
        if (const auto full = scaled_jpeg::size(data, autoRotate))
            return *full;
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(autoRotate);
    QSize size = reader.size();
    if (!size.isValid()) {
        // Some formats tell their size only when read whole.
        const QImage image = reader.read();
        if (image.isNull())
            throw Exception(translate("Cannot read the picture %1: %2").arg(path, reader.errorString()));
        return image.size();
    }
    // The reader's size is the stored one, before any turning. The Rotate90 bit is also set in the
    // 270 degree and the mirrored quarter turns, so this one test finds each case where width and
    // height swap; a half turn leaves them alone.
    if (autoRotate && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

void ImageShrinker::ImageIo::write(
    const QImage& image, QIODevice& device, const QByteArray& format, int quality)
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

// The smaller of the two ratios limits the result. 1000 x 333 in 800 x 800 has rx 0.8 and ry about
// 2.4, so the width becomes 800 and the height 266 (from 266.4). 400 x 300 has a smaller ratio of
// 2 and is returned unchanged. A picture without width or height is returned first, which keeps
// the divisions from a zero divisor.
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
    const ImageIo::Picture picture = fIo->read(src->FullName(), fAutoRotate, fDimensions);
    // Fitted from the full size, not from the decoded image, which may be reduced already and
    // would bring its own rounding into the proportions.
    const QSize fitted = fitInto(picture.fullSize, fDimensions);
    if (fitted == picture.image.size())
        return picture.image;
    QImage scaled = resampleBicubic(picture.image, fitted);
    if (scaled.isNull())
        throw EOutOfResources(translate("Not enough memory to scale the picture %1").arg(src->FullName()));
    return scaled;
}

// bm is assigned only at the very end, so an exception on the way leaves the caller's picture as
// it was.
void ImageShrinker::shrinkToScreen(QImage& bm, const QColor& background)
{
    const QSize box = fDimensions;
    const QSize fitted = fitInto(bm.size(), box);
    QImage picture = bm;
    if (fitted != bm.size()) {
        picture = resampleBicubic(bm, fitted);
        if (picture.isNull())
            throw EOutOfResources(translate("Not enough memory to scale a picture of %1 x %2 pixels")
                                      .arg(bm.width())
                                      .arg(bm.height()));
    }
    QImage screen(box, QImage::Format_RGB32);
    if (screen.isNull())
        throw EOutOfResources(translate("Not enough memory for a picture of %1 x %2 pixels")
                                  .arg(box.width())
                                  .arg(box.height()));
    screen.fill(background);
    // Starts as the whole box and is narrowed on a side where the picture is smaller. 800 x 600 in
    // 800 x 800 gets top 100 and height 600. setLeft and setTop keep the opposite edge and so
    // change the size, which is why setWidth and setHeight must follow them.
    QRect target(QPoint(0, 0), box);
    if (picture.width() < box.width())
        target.setLeft((box.width() - picture.width()) / 2), target.setWidth(picture.width());
    if (picture.height() < box.height())
        target.setTop((box.height() - picture.height()) / 2), target.setHeight(picture.height());
    QPainter painter(&screen);
    painter.drawImage(target, picture);
    painter.end();
    bm = screen;
}

QPoint ImageShrinker::getDimensions(const IFileInfoPtr& src)
{
    if (!src)
        throw EInOutError(translate("No picture given"));
    // Being static, this uses a plain ImageIo and turns the picture upright, whatever io or
    // AutoRotate setting a shrinker has.
    const QSize size = ImageIo().dimensions(src->FullName(), true);
    return QPoint(size.width(), size.height());
}

QPoint ImageShrinker::writeShrunk(const IFileInfoPtr& src, const IFileInfoPtr& work, const QByteArray& format)
{
    const QImage image = loadFitted(src);
    // QSaveFile collects the data in a temporary file. An exception before the commit discards it,
    // and the file named by work stays untouched.
    QSaveFile file(work->FullName());
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(
            translate("Cannot write the picture %1: %2").arg(work->FullName(), file.errorString()));
    // Quality applies to JPEG only; other formats get -1, their own default.
    fIo->write(image, file, format, format == kJpeg ? fQuality : -1);
    QString reason;
    if (!platform::files::commitWhole(file, &reason))
        throw EInOutError(translate("Cannot write the picture %1: %2").arg(work->FullName(), reason));
    return QPoint(image.width(), image.height());
}

QPoint ImageShrinker::shrink(const IFileInfoPtr& src, const IFileInfoPtr& target)
{
    if (!src || !target)
        throw EInOutError(translate("No picture given"));
    // Settled before the loop, so an extension that cannot be written fails before the source is
    // read or a file is made.
    const QByteArray format = formatForExtension(target->Extension());
    const bool sameFile = src->equals(target);
    const IFileInfoPtr work = sameFile
        ? target->Directory()->uniqueFileName(target->nameWithoutZavExtension(), target->Extension())
        : target;
    // Deletes only the extra file. When the names differ, work is the target itself and must
    // survive a failure.
    const auto dropWorkFile = [&] {
        if (sameFile)
            work->deleteFile();
    };
    for (int attempt = 1;; ++attempt) {
        try {
            // Each attempt reads src afresh. That also holds when src is the target, because the
            // photo is replaced only by the last step.
            const QPoint size = writeShrunk(src, work, format);
            // Renamed over the photo, so that the photo is either the old or the new picture.
            if (sameFile && !posix_files::moveFile(work->FullName(), target->FullName(), true))
                throw EInOutError(translate("Cannot replace the picture %1").arg(target->FullName()));
            return size;
        } catch (const EOutOfResources&) {
            if (attempt >= kAttempts) {
                dropWorkFile();
                throw;
            }
        } catch (const EInOutError&) {
            // The last attempt throws without waiting, so lasting input/output errors cost three
            // pauses, 1050 ms in all.
            if (attempt >= kAttempts) {
                dropWorkFile();
                throw;
            }
            QThread::msleep(kInOutRetryDelayMs);
        } catch (...) {
            // Other errors, such as content that is no picture, would come back on each attempt.
            dropWorkFile();
            throw;
        }
    }
}

void ImageShrinker::shrinkToStreamAsJpeg(const IFileInfoPtr& src, QIODevice& stream)
{
    // The picture is loaded completely before the first byte is written, so a failed read leaves
    // the stream as it was. A failure while writing may leave part of a JPEG in it, as there is no
    // temporary file here.
    fIo->write(loadFitted(src), stream, kJpeg, fQuality);
}

} // namespace tellora
