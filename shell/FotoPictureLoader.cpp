#include "shell/FotoPictureLoader.h"

#include "common/DeliveredTask.h"
#include "common/Exception.h"
#include "common/FileStamp.h"
#include "common/JpegLayout.h"
#include "common/PictureFileBytes.h"
#include "common/PictureReadStopped.h"
#include "common/PictureSizeLimit.h"
#include "common/ScaledJpegDecoder.h"
#include "common/TwoColourShrink.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>
#include <atomic>
#include <malloc.h>
#include <new>
#include <optional>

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

// The bytes of a picture for Qt's readers, which take them in small reads as they decode: once the
// picture is not wanted any more the next read fails, and the decode ends there.
class StoppableBuffer : public QBuffer {
public:
    explicit StoppableBuffer(const std::function<bool()>& stopRequested)
        : fStopRequested(stopRequested)
    {
    }
    bool stopped() const { return fStopped; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (fStopped || (fStopRequested && fStopRequested())) {
            fStopped = true;
            return -1;
        }
        return QBuffer::readData(data, maxSize);
    }

private:
    const std::function<bool()>& fStopRequested;
    bool fStopped = false;
};

void readWithQt(
    const QByteArray& data, QSize bound, FotoPicture& result, const std::function<bool()>& stopRequested)
{
    StoppableBuffer buffer(stopRequested);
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
    if (buffer.stopped()) {
        result.image = QImage();
        result.dropped = true;
        return;
    }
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

// Reads of one file take turns, so that the second finds what the first decoded.
class FileTurns {
public:
    void enter(const QString& path)
    {
        QMutexLocker lock(&fMutex);
        while (fBusy.contains(path))
            fFreed.wait(&fMutex);
        fBusy.insert(path);
    }
    void leave(const QString& path)
    {
        {
            const QMutexLocker lock(&fMutex);
            fBusy.remove(path);
        }
        fFreed.wakeAll();
    }

private:
    QMutex fMutex;
    QWaitCondition fFreed;
    QSet<QString> fBusy;
};

// Never destroyed: a decoding thread may still be reading as the program ends.
FileTurns& fileTurns()
{
    static auto* turns = new FileTurns;
    return *turns;
}

class FileTurn {
public:
    explicit FileTurn(const QString& path)
        : fPath(path)
    {
        fileTurns().enter(fPath);
    }
    ~FileTurn() { fileTurns().leave(fPath); }
    FileTurn(const FileTurn&) = delete;
    FileTurn& operator=(const FileTurn&) = delete;

private:
    QString fPath;
};

// The last costly picture decoded, until another read of the same file takes it. Costly decodes
// run one at a time (gCostlyDecode): two at once would hold two pictures' coefficients.
struct LastCostly {
    FileStamp stamp;
    FotoPicture picture;
};
struct CostlyDecodes {
    QMutex decoding;
    QMutex lastMutex;
    std::optional<LastCostly> last;
};
// Never destroyed, as fileTurns.
CostlyDecodes& costlyDecodes()
{
    static auto* decodes = new CostlyDecodes;
    return *decodes;
}
std::atomic_int gDecodes { 0 };

// The picture for bound made from decoded, when that covers it.
std::optional<FotoPicture> fittedFrom(FotoPicture decoded, QSize bound)
{
    const QSize fitted = fittedInto(decoded.fullSize, bound);
    if (fitted.width() > decoded.image.width() || fitted.height() > decoded.image.height())
        return std::nullopt;
    if (fitted != decoded.image.size())
        decoded.image = decoded.image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return decoded;
}

// The picture for bound made from the last costly decode of path when that covers it.
std::optional<FotoPicture> takeLastCostly(const QString& path, QSize bound)
{
    CostlyDecodes& costly = costlyDecodes();
    const QMutexLocker lock(&costly.lastMutex);
    if (!costly.last || costly.last->picture.path != path || costly.last->stamp != FileStamp::of(path))
        return std::nullopt;
    auto picture = fittedFrom(costly.last->picture, bound);
    if (picture)
        costly.last.reset();
    return picture;
}

bool holdsEveryCoefficient(const QByteArray& data)
{
    const auto layout = jpeg_layout::read(data);
    return layout && layout->holdsEveryCoefficient();
}

} // namespace

namespace {

std::atomic_int gTrims { 0 };

// Gives the memory freed by decoding back once the decoding threads are idle; called on the GUI
// thread after each large decode, so a run of photos trims once, after the last.
void trimMemoryWhenIdle()
{
    static QTimer* timer = [] {
        auto* t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        t->setInterval(kMemoryTrimDelayMs);
        QObject::connect(t, &QTimer::timeout, t, [t] {
            if (fotoDecodePool().activeThreadCount() > 0) {
                t->start();
                return;
            }
            ::malloc_trim(0);
            ++gTrims;
        });
        return t;
    }();
    timer->start();
}

} // namespace

int fotoMemoryTrimCount()
{
    return gTrims.load();
}

int fotoDecodeCount()
{
    return gDecodes.load();
}

FotoPicture readFotoPicture(const QString& path, QSize bound, const std::function<bool()>& stopRequested)
{
    FotoPicture result;
    result.path = path;
    try {
        const FileTurn turn(path);
        if (auto shared = takeLastCostly(path, bound))
            return *shared;
        const FileStamp stamp = FileStamp::of(path);
        // Read once, by both roads.
        const PictureFileBytes file(path, stopRequested);
        ++gDecodes;
        // Before either road: Qt's reader holds what libjpeg-turbo's would.
        if (scaled_jpeg::isJpeg(file.bytes())) {
            picture_size::checkJpeg(file.bytes(), picture_size::JpegRead::Decode);
            if (holdsEveryCoefficient(file.bytes())) {
                CostlyDecodes& costly = costlyDecodes();
                const QMutexLocker decoding(&costly.decoding);
                const QSize decoded = bound.isEmpty() ? bound : bound.expandedTo(kSharedDecodeBound);
                if (readScaledJpeg(file.bytes(), decoded, result)) {
                    {
                        const QMutexLocker lock(&costly.lastMutex);
                        costly.last = LastCostly { stamp, result };
                    }
                    return fittedFrom(result, bound).value_or(result);
                }
            } else if (readScaledJpeg(file.bytes(), bound, result)) {
                return result;
            }
        }
        // Other pictures, and JPEG pictures libjpeg-turbo does not take (CMYK), through Qt, which
        // stops decoding once the picture is no longer wanted.
        readWithQt(file.bytes(), bound, result, stopRequested);
    } catch (const PictureReadStopped&) {
        result.dropped = true;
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
            return readFotoPicture(path, bound, [request] { return request->isDropped(); });
        },
        [done = std::move(done)](const FotoPicture& picture) {
            const qint64 pixels = qint64(picture.fullSize.width()) * picture.fullSize.height();
            done(picture);
            if (pixels >= kLargeDecodePixels && QCoreApplication::instance())
                trimMemoryWhenIdle();
        },
        static_cast<int>(priority));
    return request;
}

} // namespace tellora
