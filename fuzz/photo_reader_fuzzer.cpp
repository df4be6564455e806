// Photos as cameras, editors and senders leave them: the EXIF walk stays inside the file and gives
// an orientation of 1 to 8; a picture is decoded (at a reduced scale, turned upright) only when its
// header states no more pixels than photos have and its reading costs no more than a photo's
// (scans, and the coefficients a progressive picture holds), and then no larger than it states;
// the viewer's reader and the shrinker give a picture that fits what was asked for or say why not;
// the lossless turn gives a JPEG of the turned size, every pixel kept, marked upright, followed by
// what followed the picture, or says why not. Every input
// stays within a bound of processor time and memory: a header may claim 65,500 x 65,500 pixels in
// a few hundred bytes, and a progressive one 120 megapixels of coefficients.
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/ImageShrinker.h"
#include "common/JpegLayout.h"
#include "common/LosslessJpegRotation.h"
#include "common/PictureSizeLimit.h"
#include "common/ScaledJpegDecoder.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/InputBudget.h"
#include "fuzz/QtApplication.h"
#include "fuzz/ScratchFiles.h"
#include "shell/FotoPictureLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

using namespace tellora;

namespace {

const QSize kView(256, 256);

bool fitsIn(QSize picture, QSize box)
{
    return picture.width() > 0 && picture.height() > 0 && picture.width() <= box.width()
        && picture.height() <= box.height();
}

void checkExifWalk(const QByteArray& bytes)
{
    bool little = false;
    const qsizetype at = scaled_jpeg::exifOrientationOffset(bytes, &little);
    TELLORA_FUZZ_REQUIRE(at == -1 || (at > 0 && at + 2 <= bytes.size()));
    const int orientation = scaled_jpeg::exifOrientation(bytes);
    TELLORA_FUZZ_REQUIRE(orientation >= 1 && orientation <= 8);
}

// Whether reading the JPEG that way costs more than a photo's reading does.
bool costsTooMuch(const QByteArray& bytes, picture_size::JpegRead read)
{
    try {
        picture_size::checkJpeg(bytes, read);
        return false;
    } catch (const Exception&) {
        return true;
    }
}

void checkScaledDecode(const QByteArray& bytes)
{
    const auto stated = scaled_jpeg::size(bytes, true);
    try {
        const auto image = scaled_jpeg::decode(bytes, kView, true);
        if (image && !image->isNull()) {
            TELLORA_FUZZ_REQUIRE(stated && !picture_size::tooLarge(*stated));
            TELLORA_FUZZ_REQUIRE(!costsTooMuch(bytes, picture_size::JpegRead::Decode));
            TELLORA_FUZZ_REQUIRE(image->width() <= stated->width() && image->height() <= stated->height());
        }
    } catch (const Exception&) {
        TELLORA_FUZZ_REQUIRE(stated
            && (picture_size::tooLarge(*stated) || costsTooMuch(bytes, picture_size::JpegRead::Decode)));
    } catch (const std::bad_alloc&) {
    }
}

void checkViewer(const QString& file)
{
    const FotoPicture picture = readFotoPicture(file, kView);
    if (picture.image.isNull()) {
        TELLORA_FUZZ_REQUIRE(!picture.error.isEmpty());
        return;
    }
    TELLORA_FUZZ_REQUIRE(fitsIn(picture.image.size(), kView));
    TELLORA_FUZZ_REQUIRE(!picture_size::tooLarge(picture.fullSize));
}

void checkShrinker(const QString& file)
{
    ImageShrinker shrinker;
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    try {
        shrinker.shrinkToStreamAsJpeg(FileInfo::create(file), stream);
    } catch (const Exception&) {
        return;
    }
    const auto written = scaled_jpeg::size(stream.data(), false);
    TELLORA_FUZZ_REQUIRE(written && fitsIn(*written, shrinker.Dimensions()));
}

void checkTurn(const QByteArray& bytes)
{
    QString error;
    const QByteArray turned = lossless_jpeg::rotateJpegData(bytes, true, &error);
    if (turned.isEmpty()) {
        TELLORA_FUZZ_REQUIRE(!error.isEmpty());
        return;
    }
    // What the user sees turns a quarter and keeps every pixel, and what followed the picture
    // follows the turned one.
    const auto before = scaled_jpeg::size(bytes, true);
    const auto after = scaled_jpeg::size(turned, true);
    TELLORA_FUZZ_REQUIRE(before && after);
    TELLORA_FUZZ_REQUIRE(!picture_size::tooLarge(*before));
    TELLORA_FUZZ_REQUIRE(!costsTooMuch(bytes, picture_size::JpegRead::Turn));
    TELLORA_FUZZ_REQUIRE(after->width() == before->height() && after->height() == before->width());
    // Turned by its blocks, the mark is upright; turned by the mark, the stored pixels are not
    // touched.
    if (scaled_jpeg::exifOrientation(turned) != 1)
        TELLORA_FUZZ_REQUIRE(scaled_jpeg::size(turned, false) == scaled_jpeg::size(bytes, false));
    const auto layout = jpeg_layout::read(bytes);
    TELLORA_FUZZ_REQUIRE(layout && layout->end > 0);
    TELLORA_FUZZ_REQUIRE(turned.endsWith(bytes.mid(qsizetype(layout->end))));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tellora::fuzz::ensureGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A header may claim up to the photo limit (120 megapixels) in a few hundred bytes, and such a
    // picture is read: the lossless turn holds all its blocks, the readers make up its picture.
    // Under the sanitizers that takes up to several seconds; a claim past the limit costs nothing.
    const tellora::fuzz::InputBudget budget(12.0, 768);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    checkExifWalk(bytes);
    checkScaledDecode(bytes);
    const QString file
        = QString::fromStdString(tellora::fuzz::writeScratchFile("photo.jpg", data, size).string());
    checkViewer(file);
    checkShrinker(file);
    checkTurn(bytes);
    return 0;
}
