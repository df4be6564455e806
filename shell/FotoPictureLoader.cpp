#include "shell/FotoPictureLoader.h"

#include "common/DeliveredTask.h"
#include "common/Exception.h"
#include "common/FileStamp.h"
#include "common/JpegLayout.h"
#include "common/PictureFileBytes.h"
#include "common/PictureReadStopped.h"
#include "common/PictureSizeLimit.h"
#include "common/ScaledJpegDecoder.h"
#include "common/Translation.h"
#include "common/TwoColourShrink.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <deque>
#include <malloc.h>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <utility>
#include <vector>

namespace tellora {

namespace {

QMutex gHookMutex;
std::function<void(const QString&)> gDecodeHook;
std::function<void(const QString&)> gDecodeTurnHook;
std::atomic_int gWaitingForTurn { 0 };
std::atomic_int gDecodes { 0 };
std::atomic_int gScales { 0 };
std::atomic_int gTrims { 0 };

// Calls the test hook held in which, if any, outside the lock.
void callHook(const std::function<void(const QString&)>& which, const QString& path)
{
    std::function<void(const QString&)> hook;
    {
        const QMutexLocker lock(&gHookMutex);
        hook = which;
    }
    if (hook)
        hook(path);
}

void callDecodeHook(const QString& path)
{
    callHook(gDecodeHook, path);
}

void callDecodeTurnHook(const QString& path)
{
    callHook(gDecodeTurnHook, path);
}

// The size picture gets in bound: fitted keeping proportions when larger, else its own.
QSize fittedInto(QSize picture, QSize bound)
{
    if (bound.isEmpty() || (picture.width() <= bound.width() && picture.height() <= bound.height()))
        return picture;
    return picture.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Whether a picture read for bound covers what a request for wanted needs.
bool covers(QSize bound, QSize wanted)
{
    if (bound.isEmpty())
        return true;
    return !wanted.isEmpty() && bound.width() >= wanted.width() && bound.height() >= wanted.height();
}

QSize covering(QSize a, QSize b)
{
    return a.isEmpty() || b.isEmpty() ? QSize() : a.expandedTo(b);
}

// What a decode gives: the picture fitted into its bound, or as decoded at the reduced scale that
// covers it (for requests to come, each fitted from it once). IntoBoundByBands fits a JPEG into
// its bound a band of rows at a time where it can (scaled_jpeg::decodeFitted): a little slower, but
// the picture at the reduced scale is never held whole; for pictures nobody waits for yet (those
// read ahead, thumbnails), which are read beside the photos shown.
enum class Fitting { IntoBound, IntoBoundByBands, CoveringBound };

// JPEG pictures that libjpeg-turbo takes, decoded at a reduced scale; false for others.
bool readScaledJpeg(const QByteArray& data, const jpeg_layout::Layout* layout, QSize bound,
    FotoPicture& result, Fitting fitting = Fitting::IntoBound)
{
    const auto full = scaled_jpeg::size(data, true);
    if (!full)
        return false;
    const QSize fitted = fittedInto(*full, bound);
    // A picture nobody waits for yet goes straight to its size, a band of rows at a time: a photo
    // read ahead never holds its reduced-scale decode whole beside the photos shown.
    if (fitting == Fitting::IntoBoundByBands && fitted != *full && layout
        && !layout->holdsEveryCoefficient()) {
        picture_size::check(*full);
        bool averaged = false;
        if (auto image = scaled_jpeg::decodeFitted(data, fitted, true, &averaged)) {
            if (averaged)
                ++gScales;
            result.fullSize = *full;
            result.image = std::move(*image);
            return true;
        }
    }
    const auto image = scaled_jpeg::decode(data, fitted == *full ? QSize() : fitted, true, layout);
    if (!image || image->isNull())
        return false;
    result.fullSize = *full;
    result.image = image->size() == fitted || fitting == Fitting::CoveringBound
        ? *image
        : scaledFotoPicture(*image, fitted);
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

// Why Qt's readers give no picture of data, in one sentence that names the file: an empty file and
// one that holds no kind of picture (a text named .jpg) are told as such, not as a format.
QString unreadableText(const QString& path, const QByteArray& data, const QImageReader& reader)
{
    if (data.isEmpty())
        return translate("The file %1 is empty: it holds no picture.").arg(path);
    if (reader.format().isEmpty())
        return translate("The file %1 holds no picture: its content is no kind of picture that can be shown.")
            .arg(path);
    return translate("The picture %1 cannot be read: %2.").arg(path, reader.errorString());
}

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
        if (fitted != result.fullSize && scalesWhileReading(reader)) {
            reader.setScaledSize(sideways ? fitted.transposed() : fitted);
            ++gScales;
        } else if (fitted != result.fullSize) {
            shrinkAfterwards = fitted;
        }
    }
    result.image = reader.read();
    if (buffer.stopped()) {
        result.image = QImage();
        result.dropped = true;
        return;
    }
    if (result.image.isNull()) {
        result.error = unreadableText(result.path, data, reader);
        return;
    }
    if (!shrinkAfterwards.isEmpty()) {
        ++gScales;
        result.image = shrinkTwoColour(result.image, shrinkAfterwards);
        if (result.image.isNull())
            throw std::bad_alloc();
    }
    if (!result.fullSize.isValid())
        result.fullSize = result.image.size();
}

// Reads of one file take turns, so that the second finds what the first decoded. A read that
// finds its file's turn taken either waits for it (readFotoPicture, on its caller's thread) or is
// parked and started again once the turn is free (the decoding threads, which never wait).
class FileTurns {
public:
    void enter(const QString& path)
    {
        QMutexLocker lock(&fMutex);
        while (fBusy.contains(path))
            fFreed.wait(&fMutex);
        fBusy.insert(path);
    }
    bool tryEnter(const QString& path, std::function<void()> whenFree)
    {
        const QMutexLocker lock(&fMutex);
        if (fBusy.contains(path)) {
            fParked[path].push_back(std::move(whenFree));
            return false;
        }
        fBusy.insert(path);
        return true;
    }
    void leave(const QString& path)
    {
        std::vector<std::function<void()>> parked;
        {
            const QMutexLocker lock(&fMutex);
            fBusy.remove(path);
            parked = fParked.take(path);
        }
        fFreed.wakeAll();
        for (const auto& again : parked)
            again();
    }

private:
    QMutex fMutex;
    QWaitCondition fFreed;
    QSet<QString> fBusy;
    QHash<QString, std::vector<std::function<void()>>> fParked;
};

// Never destroyed: a decoding thread may still be reading as the program ends.
FileTurns& fileTurns()
{
    static auto* turns = new FileTurns;
    return *turns;
}

constexpr int kThumbnailSide = 256;

bool largerThanThumbnail(QSize bound)
{
    return bound.isEmpty() || bound.width() > kThumbnailSide || bound.height() > kThumbnailSide;
}

// The last few pictures decoded, each until another read of the same unchanged file takes it:
// the thumbnail of the photo just shown, the photo a thumbnail was decoded large for. Most are
// shared with the view that shows them, so they cost little more. Costly decodes run one at a
// time (decoding): two at once would hold two pictures' coefficients, or two photos' pixels.
struct RecentDecode {
    FileStamp stamp;
    FotoPicture picture;
};
struct RecentDecodes {
    static constexpr size_t kKept = 3;
    QMutex decoding;
    QMutex mutex;
    std::deque<RecentDecode> pictures; // newest first
};
// Never destroyed, as fileTurns.
RecentDecodes& recentDecodes()
{
    static auto* decodes = new RecentDecodes;
    return *decodes;
}

// The picture for bound made from decoded, when that covers it.
std::optional<FotoPicture> fittedFrom(FotoPicture decoded, QSize bound)
{
    const QSize fitted = fittedInto(decoded.fullSize, bound);
    if (fitted.width() > decoded.image.width() || fitted.height() > decoded.image.height())
        return std::nullopt;
    if (fitted != decoded.image.size())
        decoded.image = scaledFotoPicture(decoded.image, fitted);
    return decoded;
}

void keepRecent(const FileStamp& stamp, const FotoPicture& picture);

// The picture for bound made from a recent decode of path when one covers it. What is made in
// its place serves the next read, as a decode would (the photo read ahead at start, then shown,
// then its thumbnail).
std::optional<FotoPicture> takeRecent(const QString& path, QSize bound)
{
    RecentDecodes& recent = recentDecodes();
    std::optional<FotoPicture> picture;
    FileStamp stamp;
    {
        const QMutexLocker lock(&recent.mutex);
        for (auto it = recent.pictures.begin(); it != recent.pictures.end(); ++it) {
            if (it->picture.path != path)
                continue;
            if (it->stamp != FileStamp::of(path))
                continue;
            picture = fittedFrom(it->picture, bound);
            if (!picture)
                return std::nullopt;
            stamp = it->stamp;
            recent.pictures.erase(it);
            break;
        }
    }
    if (picture)
        keepRecent(stamp, *picture);
    return picture;
}

void keepRecent(const FileStamp& stamp, const FotoPicture& picture)
{
    // A thumbnail serves no other read: every other one wants it larger.
    if (picture.image.width() <= kThumbnailSide && picture.image.height() <= kThumbnailSide)
        return;
    RecentDecodes& recent = recentDecodes();
    const QMutexLocker lock(&recent.mutex);
    for (auto it = recent.pictures.begin(); it != recent.pictures.end(); ++it)
        if (it->picture.path == picture.path) {
            recent.pictures.erase(it);
            break;
        }
    recent.pictures.push_front(RecentDecode { stamp, picture });
    if (recent.pictures.size() > RecentDecodes::kKept)
        recent.pictures.pop_back();
}

// The bytes of a picture file as read for showing: of a JPEG only the picture.
struct PictureBytes {
    QString path;
    FileStamp stamp;
    QByteArray bytes;
    std::optional<jpeg_layout::Layout> layout;
};

// The stamp of the version read goes into result first, so that a read that fails says which
// version failed.
PictureBytes readPictureBytes(
    const QString& path, const std::function<bool()>& stopRequested, FotoPicture& result)
{
    PictureBytes read;
    read.path = path;
    read.stamp = result.stamp = FileStamp::of(path);
    PictureFileBytes file(path, stopRequested, PictureFileBytes::Extent::Picture);
    read.bytes = file.bytes();
    read.layout = file.layout();
    ++gDecodes;
    return read;
}

// Decodes what was read, fitted into bound (a JPEG covering it, as fitting says); throws as the
// readers do.
void decodePicture(PictureBytes& read, QSize bound, const std::function<bool()>& stopRequested,
    FotoPicture& result, Fitting fitting = Fitting::IntoBound)
{
    result.stamp = read.stamp;
    if (scaled_jpeg::isJpeg(read.bytes)) {
        if (!read.layout)
            read.layout = jpeg_layout::read(read.bytes);
        const jpeg_layout::Layout* layout = read.layout ? &*read.layout : nullptr;
        // Before either road: Qt's reader holds what libjpeg-turbo's would.
        if (layout)
            picture_size::checkJpeg(*layout, read.bytes.size(), picture_size::JpegRead::Decode);
        const bool everyCoefficient = layout && layout->holdsEveryCoefficient();
        // A decode that holds every coefficient, and one of a picture larger than a thumbnail,
        // take turns: two at once would hold two photos' worth of memory.
        std::optional<QMutexLocker<QMutex>> oneAtATime;
        if (everyCoefficient || largerThanThumbnail(bound)) {
            ++gWaitingForTurn;
            oneAtATime.emplace(&recentDecodes().decoding);
            --gWaitingForTurn;
            // A photo passed over while it waited (Right held) is not decoded: the one the user
            // stops on would wait behind it.
            if (stopRequested && stopRequested())
                throw PictureReadStopped(QStringLiteral("passed over before its decode"));
            callDecodeTurnHook(read.path);
        }
        const QSize decoded
            = everyCoefficient && !bound.isEmpty() ? bound.expandedTo(kSharedDecodeBound) : bound;
        if (readScaledJpeg(read.bytes, layout, decoded, result, fitting)) {
            keepRecent(read.stamp, result);
            if (decoded != bound && fitting != Fitting::CoveringBound)
                result = fittedFrom(result, bound).value_or(result);
            return;
        }
    }
    // Other pictures, and JPEG pictures libjpeg-turbo does not take (CMYK), through Qt, which
    // stops decoding once the picture is no longer wanted.
    readWithQt(read.bytes, bound, result, stopRequested);
    if (!result.image.isNull())
        keepRecent(read.stamp, result);
}

// Runs reading, turning what it throws into the picture's error (or its drop).
template <class Read> FotoPicture catchingFailures(const QString& path, Read read)
{
    FotoPicture result;
    result.path = path;
    try {
        read(result);
    } catch (const PictureReadStopped&) {
        result = FotoPicture();
        result.path = path;
        result.dropped = true;
    } catch (const Exception& e) {
        result.image = QImage();
        result.error = e.message();
    } catch (const std::bad_alloc&) {
        result.image = QImage();
        result.error = QStringLiteral("not enough memory for the picture");
    }
    return result;
}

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

// Threads of our own; never destroyed, as reads may still run as the program ends.
QThreadPool* newPool(int threads, const QString& name)
{
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(threads);
    pool->setObjectName(name);
    return pool;
}

// The threads that read files which may keep their reader waiting; a few, so that several slow
// files do not hold many pictures at once.
QThreadPool& slowReadPool()
{
    static QThreadPool* pool = newPool(4, QStringLiteral("slow picture reads"));
    return *pool;
}

// One read of a file for all the requests that want its picture.
struct Follower {
    std::shared_ptr<FotoLoadRequest> request;
    QSize bound;
    std::shared_ptr<QPromise<FotoPicture>> delivery;
};
struct Job {
    QString path;
    QSize bound; // what the requests want together: grows until the read starts
    int priority = 0;
    bool started = false;
    bool turnTaken = false; // the read holds its file's turn
    bool finished = false;
    std::vector<Follower> followers;
};

class Jobs {
public:
    void request(const QString& path, Follower follower, int priority);

private:
    void submit(const std::shared_ptr<Job>& job, int priority);
    void run(const std::shared_ptr<Job>& job);
    // The job's file as read on the caller's thread; nullopt, the job finished, when it cannot be.
    std::optional<PictureBytes> readFor(const std::shared_ptr<Job>& job);
    void decodeAndFinish(const std::shared_ptr<Job>& job, QSize bound, PictureBytes read);
    void finish(const std::shared_ptr<Job>& job, const FotoPicture& picture);
    bool wanted(const Job& job) const; // under fMutex
    QSize wantedBound(const Job& job) const; // under fMutex
    bool stillWanted(const std::shared_ptr<Job>& job);

    QMutex fMutex;
    QHash<QString, std::vector<std::shared_ptr<Job>>> fJobs;
};

// Never destroyed: jobs may still run as the program ends.
Jobs& jobs()
{
    static auto* all = new Jobs;
    return *all;
}

bool Jobs::wanted(const Job& job) const
{
    for (const Follower& follower : job.followers)
        if (!follower.request->isDropped())
            return true;
    return false;
}

QSize Jobs::wantedBound(const Job& job) const
{
    std::optional<QSize> bound;
    for (const Follower& follower : job.followers)
        if (!follower.request->isDropped())
            bound = bound ? covering(*bound, follower.bound) : follower.bound;
    return bound.value_or(job.bound);
}

bool Jobs::stillWanted(const std::shared_ptr<Job>& job)
{
    const QMutexLocker lock(&fMutex);
    return wanted(*job);
}

void Jobs::request(const QString& path, Follower follower, int priority)
{
    std::shared_ptr<Job> job;
    {
        const QMutexLocker lock(&fMutex);
        for (const std::shared_ptr<Job>& candidate : fJobs.value(path)) {
            if (candidate->finished)
                continue;
            if (!candidate->started) {
                candidate->bound = covering(candidate->bound, follower.bound);
                candidate->followers.push_back(std::move(follower));
                // The queue keeps its order: a more urgent request gives the read a second start.
                if (priority > candidate->priority) {
                    candidate->priority = priority;
                    job = candidate;
                    break;
                }
                return;
            }
            if (covers(candidate->bound, follower.bound) && wanted(*candidate)) {
                candidate->followers.push_back(std::move(follower));
                return;
            }
        }
        if (!job) {
            job = std::make_shared<Job>();
            job->path = path;
            job->bound = follower.bound;
            job->priority = priority;
            job->followers.push_back(std::move(follower));
            fJobs[path].push_back(job);
        }
    }
    submit(job, priority);
}

void Jobs::submit(const std::shared_ptr<Job>& job, int priority)
{
    fotoDecodePool().start([this, job] { run(job); }, priority);
}

void Jobs::run(const std::shared_ptr<Job>& job)
{
    QSize bound;
    bool wantedNow = false;
    {
        const QMutexLocker lock(&fMutex);
        if (job->started || job->finished)
            return;
        wantedNow = wanted(*job);
        // Another read of the file under way: this one starts again once it is done, and holds
        // no thread meanwhile.
        if (wantedNow && !fileTurns().tryEnter(job->path, [this, job, priority = job->priority] {
                submit(job, priority);
            }))
            return;
        job->started = true;
        job->turnTaken = wantedNow;
        // A request dropped before the read starts no longer makes it larger: a photo passed
        // over whose thumbnail is still wanted is read at the thumbnail's size.
        bound = job->bound = wantedBound(*job);
    }
    if (!wantedNow) {
        FotoPicture dropped;
        dropped.path = job->path;
        dropped.dropped = true;
        finish(job, dropped);
        return;
    }
    if (auto shared = takeRecent(job->path, bound)) {
        finish(job, *shared);
        return;
    }
    if (!mayKeepAReaderWaiting(job->path)) {
        if (auto read = readFor(job))
            decodeAndFinish(job, bound, std::move(*read));
        return;
    }
    // Off the decoding threads while the file keeps its reader waiting; back for the decode.
    slowReadPool().start([this, job, bound] {
        if (auto read = readFor(job)) {
            auto bytes = std::make_shared<PictureBytes>(std::move(*read));
            fotoDecodePool().start(
                [this, job, bound, bytes] { decodeAndFinish(job, bound, std::move(*bytes)); }, job->priority);
        }
    });
}

std::optional<PictureBytes> Jobs::readFor(const std::shared_ptr<Job>& job)
{
    callDecodeHook(job->path);
    std::optional<PictureBytes> read;
    const FotoPicture failed = catchingFailures(job->path, [&](FotoPicture& result) {
        read = readPictureBytes(
            job->path, [this, job] { return !stillWanted(job); }, result);
    });
    if (!read)
        finish(job, failed);
    return read;
}

void Jobs::decodeAndFinish(const std::shared_ptr<Job>& job, QSize bound, PictureBytes read)
{
    const auto stopRequested = [this, job] { return !stillWanted(job); };
    bool waitedFor = false;
    {
        const QMutexLocker lock(&fMutex);
        waitedFor = job->priority >= int(FotoLoadPriority::Picture);
    }
    finish(job, catchingFailures(job->path, [&](FotoPicture& result) {
        decodePicture(
            read, bound, stopRequested, result, waitedFor ? Fitting::IntoBound : Fitting::IntoBoundByBands);
    }));
}

void Jobs::finish(const std::shared_ptr<Job>& job, const FotoPicture& picture)
{
    std::vector<Follower> followers;
    bool turnTaken = false;
    {
        const QMutexLocker lock(&fMutex);
        turnTaken = std::exchange(job->turnTaken, false);
        job->finished = true;
        followers = std::move(job->followers);
        auto& ofPath = fJobs[job->path];
        ofPath.erase(std::remove(ofPath.begin(), ofPath.end(), job), ofPath.end());
        if (ofPath.empty())
            fJobs.remove(job->path);
    }
    if (turnTaken)
        fileTurns().leave(job->path);
    for (Follower& follower : followers) {
        FotoPicture own = picture;
        if (follower.request->isDropped()) {
            own = FotoPicture();
            own.path = picture.path;
            own.dropped = true;
        } else if (picture.dropped) {
            // Came while the read was being stopped: read again for it.
            request(picture.path, std::move(follower), job->priority);
            continue;
        } else if (!picture.image.isNull()) {
            own = fittedFrom(picture, follower.bound).value_or(picture);
        }
        follower.delivery->addResult(own);
        follower.delivery->finish();
    }
}

} // namespace

QImage scaledFotoPicture(const QImage& image, QSize size)
{
    ++gScales;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int fotoScaleCount()
{
    return gScales.load();
}

void decodeFromOneAllocationArena()
{
    ::mallopt(M_ARENA_MAX, 1);
}

int fotoMemoryTrimCount()
{
    return gTrims.load();
}

int fotoDecodeCount()
{
    return gDecodes.load();
}

bool mayKeepAReaderWaiting(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st { };
    if (::stat(name.constData(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode))
        return true;
    struct statfs fs { };
    if (::statfs(name.constData(), &fs) != 0)
        return false;
    // The file systems whose reads go over a network or through a process of their own.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969: // NFS
    case 0x517B: // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x65735546: // FUSE (sshfs, gvfs, cloud folders)
    case 0x5346414F: // AFS
    case 0x73757245: // Coda
    case 0x564C: // NCP
    case 0x00C36400: // Ceph
    case 0x01021997: // 9P
        return true;
    default:
        return false;
    }
}

FotoPicture readFotoPicture(const QString& path, QSize bound, const std::function<bool()>& stopRequested)
{
    struct Turn {
        explicit Turn(const QString& path)
            : fPath(path)
        {
            fileTurns().enter(fPath);
        }
        ~Turn() { fileTurns().leave(fPath); }
        QString fPath;
    };
    const Turn turn(path);
    if (auto shared = takeRecent(path, bound))
        return *shared;
    return catchingFailures(path, [&](FotoPicture& result) {
        PictureBytes read = readPictureBytes(path, stopRequested, result);
        decodePicture(read, bound, stopRequested, result);
    });
}

void readFotoPictureAhead(const QString& path, QSize cover)
{
    fotoDecodePool().start(
        [path, cover] {
            // A file that may keep its reader waiting would hold a decoding thread: it is read
            // when shown. Asked here, as its stat may wait too.
            if (mayKeepAReaderWaiting(path))
                return;
            // A read of the file under way makes this one needless.
            if (!fileTurns().tryEnter(path, [] {}))
                return;
            callDecodeHook(path);
            catchingFailures(path, [&](FotoPicture& result) {
                PictureBytes read = readPictureBytes(path, {}, result);
                decodePicture(read, cover, {}, result, Fitting::CoveringBound);
            });
            fileTurns().leave(path);
        },
        static_cast<int>(FotoLoadPriority::Picture));
}

void fotoFileStampAsync(QObject* context, const QString& path, std::function<void(const FileStamp&)> done)
{
    // A few threads of their own: stamps waiting on a share that stopped answering hold neither
    // the decodes nor the slow reads.
    static QThreadPool* pool = newPool(4, QStringLiteral("picture file stamps"));
    runAndDeliver<FileStamp>(
        *pool, context, [path] { return FileStamp::of(path); }, std::move(done));
}

QThreadPool& fotoDecodePool()
{
    static QThreadPool* pool = newPool(2, QStringLiteral("picture decoding"));
    return *pool;
}

void setFotoDecodeHook(std::function<void(const QString&)> hook)
{
    const QMutexLocker lock(&gHookMutex);
    gDecodeHook = std::move(hook);
}

void setFotoDecodeTurnHook(std::function<void(const QString&)> hook)
{
    const QMutexLocker lock(&gHookMutex);
    gDecodeTurnHook = std::move(hook);
}

int fotoDecodesWaitingForTheirTurn()
{
    return gWaitingForTurn.load();
}

std::shared_ptr<FotoLoadRequest> loadFotoPictureAsync(QObject* context, const QString& path, QSize bound,
    std::function<void(const FotoPicture&)> done, FotoLoadPriority priority)
{
    auto request = std::make_shared<FotoLoadRequest>();
    auto delivery = deliveryTo<FotoPicture>(context, [done = std::move(done)](const FotoPicture& picture) {
        const qint64 pixels = qint64(picture.fullSize.width()) * picture.fullSize.height();
        done(picture);
        if (pixels >= kLargeDecodePixels && QCoreApplication::instance())
            trimMemoryWhenIdle();
    });
    jobs().request(path, Follower { request, bound, std::move(delivery) }, static_cast<int>(priority));
    return request;
}

} // namespace tellora
