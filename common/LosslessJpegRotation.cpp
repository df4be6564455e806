#include "common/LosslessJpegRotation.h"

#include "common/Exception.h"
#include "common/JpegDataEnd.h"
#include "common/PictureSizeLimit.h"
#include "common/PosixFiles.h"
#include "common/ScaledJpegDecoder.h"
#include "common/Translation.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <memory>
#include <turbojpeg.h>

namespace tellora::lossless_jpeg {

namespace posix_files = tellora::posix_files;

namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
struct BufferFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// The eight ways a picture can lie, as what each does to a point (x right, y down, around the
// centre): {xx, xy, yx, yy} with x' = xx*x + xy*y, y' = yx*x + yy*y.
using Matrix = std::array<int, 4>;

struct Op {
    int tjOp;
    Matrix m;
};

constexpr std::array<Op, 8> kOps { {
    { TJXOP_NONE, { 1, 0, 0, 1 } },
    { TJXOP_HFLIP, { -1, 0, 0, 1 } },
    { TJXOP_VFLIP, { 1, 0, 0, -1 } },
    { TJXOP_TRANSPOSE, { 0, 1, 1, 0 } },
    { TJXOP_TRANSVERSE, { 0, -1, -1, 0 } },
    { TJXOP_ROT90, { 0, -1, 1, 0 } },
    { TJXOP_ROT180, { -1, 0, 0, -1 } },
    { TJXOP_ROT270, { 0, 1, -1, 0 } },
} };

Matrix matrixOf(int tjOp)
{
    for (const Op& op : kOps)
        if (op.tjOp == tjOp)
            return op.m;
    return kOps[0].m;
}

// What the EXIF orientation mark asks a viewer to do to the stored pixels.
int opOfOrientation(int orientation)
{
    switch (orientation) {
    case 2:
        return TJXOP_HFLIP;
    case 3:
        return TJXOP_ROT180;
    case 4:
        return TJXOP_VFLIP;
    case 5:
        return TJXOP_TRANSPOSE;
    case 6:
        return TJXOP_ROT90;
    case 7:
        return TJXOP_TRANSVERSE;
    case 8:
        return TJXOP_ROT270;
    default:
        return TJXOP_NONE;
    }
}

// First the orientation's own turn, then the quarter the user asked for: one operation.
int combinedOp(int orientation, bool clockwise)
{
    const Matrix a = matrixOf(opOfOrientation(orientation));
    const Matrix b = matrixOf(clockwise ? TJXOP_ROT90 : TJXOP_ROT270);
    const Matrix m { b[0] * a[0] + b[1] * a[2], b[0] * a[1] + b[1] * a[3], b[2] * a[0] + b[3] * a[2],
        b[2] * a[1] + b[3] * a[3] };
    for (const Op& op : kOps)
        if (op.m == m)
            return op.tjOp;
    return TJXOP_NONE; // unreachable: the eight form a group
}

// The pixels now stand as the user sees them: the mark says so.
void markUpright(QByteArray& jpeg)
{
    bool little = false;
    const qsizetype at = scaled_jpeg::exifOrientationOffset(jpeg, &little);
    if (at < 0)
        return;
    jpeg[at] = little ? char(1) : char(0);
    jpeg[at + 1] = little ? char(0) : char(1);
}

} // namespace

bool isRotatableName(const QString& path)
{
    return path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
}

QByteArray rotateJpegData(const QByteArray& jpeg, bool clockwise, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    if (!scaled_jpeg::isJpeg(jpeg))
        return fail(QStringLiteral("not a JPEG picture"));
    // The turn holds every block of the picture at once.
    if (const auto size = scaled_jpeg::size(jpeg, false); size && picture_size::tooLarge(*size))
        return fail(picture_size::tooLargeText(*size));
    try {
        picture_size::checkJpeg(jpeg, picture_size::JpegRead::Turn);
    } catch (const Exception& e) {
        return fail(e.message());
    }
    // The decoder of arithmetic-coded data makes up the rows after the end of the data without a
    // word; the turn would write them over the photo as if they were its own.
    if (jpeg_data_end::arithmeticDataEndsEarly(jpeg))
        return fail(translate("The picture may be damaged: its picture data ends before its last rows "
                              "(cut short, or its last rows are of one flat colour, which cannot be told "
                              "apart); it was not turned, so that nothing of it is lost"));
    std::unique_ptr<void, HandleCloser> handle(tjInitTransform());
    if (!handle)
        return fail(QString::fromLocal8Bit(tjGetErrorStr2(nullptr)));
    tjtransform transform {};
    transform.op = combinedOp(scaled_jpeg::exifOrientation(jpeg), clockwise);
    transform.options = TJXOPT_TRIM;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // A warning is a failure too: for a damaged photo (premature end of data) libjpeg-turbo goes
    // on and stores grey where the picture was missing, which the turn would make permanent.
    const int result = tjTransform(handle.get(), reinterpret_cast<const unsigned char*>(jpeg.constData()),
        static_cast<unsigned long>(jpeg.size()), 1, &out, &outSize, &transform,
        TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS);
    std::unique_ptr<unsigned char, BufferFree> owned(out);
    if (result != 0)
        return fail(QString::fromLocal8Bit(tjGetErrorStr2(handle.get())));
    if (!out || outSize == 0)
        return fail(QStringLiteral("the turned picture is empty"));
    QByteArray turned(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
    markUpright(turned);
    return turned;
}

QString rotateJpegFile(const QString& path, bool clockwise)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    const QByteArray original = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return in.errorString();
    in.close();
    QString error;
    const QByteArray turned = rotateJpegData(original, clockwise, &error);
    if (turned.isEmpty())
        return error;
    // Beside the photo and renamed over it when complete; a linked photo is turned where it lies.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!posix_files::replaceContent(canonical.isEmpty() ? path : canonical, turned, &error))
        return error;
    return {};
}

} // namespace tellora::lossless_jpeg
