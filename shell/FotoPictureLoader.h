#pragma once

#include "shell/ShellExport.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

namespace tellora {

// One picture read from a file for showing: upright (turned by its EXIF orientation mark),
// at most as large as the caller needs.
struct TELLORA_SHELL_EXPORT FotoPicture {
    QString path;
    QImage image; // null when the file could not be read as a picture, or the request was dropped
    QSize fullSize; // the upright picture's own size
    QString error; // why image is null
    bool dropped = false; // the request was dropped before its picture was read whole
};

// Reads path turned upright by its orientation mark. With a bound the picture is fitted into it
// (proportions kept, never enlarged); a JPEG is then decoded at the smallest reduced scale that
// still covers the fitted size, so a camera photo shown in a window is never decoded whole. A
// picture whose header states more pixels than photos have is not decoded at all: its error says
// so (picture_size).
//
// A picture whose decoding holds every coefficient (a progressive JPEG) costs nearly as much at a
// thumbnail's size as at a screen's: such pictures are decoded one at a time, at least at
// kSharedDecodeBound, and the next read of the same unchanged file (the thumbnail beside the
// photo, or the photo after its thumbnail) is made from that decode instead of decoding again.
// Reads of one file wait for each other.
//
// The file is read in pieces (PictureFileBytes); stopRequested, when given, is asked before each,
// and once it answers true the read ends there: the result is marked dropped. It is asked again
// as Qt's readers take the bytes, so their decode ends too; libjpeg-turbo's cannot be interrupted,
// but a picture read in part is never decoded.
TELLORA_SHELL_EXPORT FotoPicture readFotoPicture(
    const QString& path, QSize bound = {}, const std::function<bool()>& stopRequested = {});
inline constexpr QSize kSharedDecodeBound { 1920, 1200 };

// How many times a picture file has been read and decoded since the program started; for tests.
TELLORA_SHELL_EXPORT int fotoDecodeCount();

// A request under way; dropping it before a thread takes it up skips its read, dropping it while
// its file is read ends the read at the next piece.
class TELLORA_SHELL_EXPORT FotoLoadRequest {
public:
    void drop() { fDropped.store(true, std::memory_order_relaxed); }
    bool isDropped() const { return fDropped.load(std::memory_order_relaxed); }

private:
    std::atomic_bool fDropped { false };
};

// How urgent a request is: pictures for showing go ahead of thumbnails waiting for the pool.
enum class FotoLoadPriority { Thumbnail = 0, Picture = 1 };

// Reads path as readFotoPicture does on one of the few threads that decode pictures, then calls
// done with the result on context's thread, unless context has gone by then. A request dropped
// before its read starts is not read, one dropped while its file is read is read no further: done
// gets a picture marked dropped.
TELLORA_SHELL_EXPORT std::shared_ptr<FotoLoadRequest> loadFotoPictureAsync(QObject* context,
    const QString& path, QSize bound, std::function<void(const FotoPicture&)> done,
    FotoLoadPriority priority = FotoLoadPriority::Thumbnail);

// A picture of this many pixels or more leaves the allocator holding the memory its decoding
// freed; once the pictures asked for are decoded and no other request comes for
// kMemoryTrimDelayMs, that memory is given back to the system on the caller's thread (so holding
// Right through a folder never waits for it).
inline constexpr qint64 kLargeDecodePixels = 2'000'000;
inline constexpr int kMemoryTrimDelayMs = 300;

// How many times the decoding memory has been given back since the program started; for tests.
TELLORA_SHELL_EXPORT int fotoMemoryTrimCount();

// The threads that read pictures for showing: our own and only two, so that a burst of requests
// neither holds many pictures at once nor queues ahead of the work Qt's painting hands to the
// process-wide pool and waits for.
TELLORA_SHELL_EXPORT QThreadPool& fotoDecodePool();

// Called on the decoding thread with each path just before it is read; for tests that count
// reads. Empty for none.
TELLORA_SHELL_EXPORT void setFotoDecodeHook(std::function<void(const QString& path)> hook);

} // namespace tellora
