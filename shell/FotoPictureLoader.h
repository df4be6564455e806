#pragma once

#include "shell/ShellExport.h"

#include "common/FileStamp.h"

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
    // The version of the file read (taken on the reading thread); a missing file's stamp when
    // none was read.
    FileStamp stamp;
};

// Reads path turned upright by its orientation mark. With a bound the picture is fitted into it
// (proportions kept, never enlarged); a JPEG is then decoded at the smallest reduced scale that
// still covers the fitted size and scaled once to it, so a camera photo shown in a window is never
// decoded whole. A picture whose header states more pixels than photos have is not decoded at
// all: its error says so (picture_size). Of a JPEG file only the picture is read (what a camera
// appends after it, a motion photo's video, stays unread), and its markers are walked once.
//
// A picture whose decoding holds every coefficient (a progressive JPEG) costs nearly as much at a
// thumbnail's size as at a screen's: such pictures are decoded one at a time, at least at
// kSharedDecodeBound. JPEG pictures read larger than thumbnails take the same turns: a photo's
// decode is never beside another's. The last few pictures decoded larger than thumbnails wait for
// the next read of the same unchanged file (the thumbnail after the photo it shows): that read is
// made from them instead of decoding again. Reads of one file take turns. A decode whose picture
// nobody wants any more by its turn (a photo passed over) gives its turn up undecoded.
//
// The file is read in pieces (PictureFileBytes); stopRequested, when given, is asked before each,
// and once it answers true the read ends there: the result is marked dropped. It is asked again
// as Qt's readers take the bytes, so their decode ends too; libjpeg-turbo's cannot be interrupted,
// but a picture read in part is never decoded.
TELLORA_SHELL_EXPORT FotoPicture readFotoPicture(
    const QString& path, QSize bound = {}, const std::function<bool()>& stopRequested = {});
inline constexpr QSize kSharedDecodeBound { 1920, 1200 };

// image scaled smoothly to size for showing; every scaling of a picture read for showing goes
// through here and is counted (fotoScaleCount).
TELLORA_SHELL_EXPORT QImage scaledFotoPicture(const QImage& image, QSize size);

// How many times a picture read for showing has been scaled since the program started; for tests.
TELLORA_SHELL_EXPORT int fotoScaleCount();

// How many times a picture file has been read and decoded since the program started; for tests.
TELLORA_SHELL_EXPORT int fotoDecodeCount();

// A request under way; dropping it before a thread takes it up skips its read, dropping it while
// its file is read ends the read at the next piece (unless another request shares the read).
class TELLORA_SHELL_EXPORT FotoLoadRequest {
public:
    void drop() { fDropped.store(true, std::memory_order_relaxed); }
    bool isDropped() const { return fDropped.load(std::memory_order_relaxed); }

private:
    std::atomic_bool fDropped { false };
};

// How urgent a request is: the picture a view shows goes first, then the pictures it reads ahead,
// then thumbnails.
enum class FotoLoadPriority { Thumbnail = 0, ReadAhead = 1, Picture = 2 };

// Reads path as readFotoPicture does on one of the few threads that decode pictures, then calls
// done with the result on context's thread, unless context has gone by then. A request dropped
// before its read starts is not read, one dropped while its file is read is read no further: done
// gets a picture marked dropped.
//
// Requests for the same file share one read while they can: one that comes while another waits
// for a thread makes it read for the larger of the two, one that comes while the file is read at a
// size that covers it takes that picture. Every requester gets the picture fitted to its own
// bound. A read waiting for another read of its file holds no thread meanwhile.
//
// A file that may keep its reader waiting (a pipe, a file on a network or user-space file system)
// is read on threads of its own and only decoded on the decoding threads: a slow one delays only
// the requests for it, never the other pictures and thumbnails.
TELLORA_SHELL_EXPORT std::shared_ptr<FotoLoadRequest> loadFotoPictureAsync(QObject* context,
    const QString& path, QSize bound, std::function<void(const FotoPicture&)> done,
    FotoLoadPriority priority = FotoLoadPriority::Thumbnail);

// Starts reading path on a decoding thread at the smallest reduced scale that covers cover, for
// the next request of the unchanged file, which is made from it (the picture a program's window
// will show, read while the window is built). A picture nobody asks for goes with later decodes.
// Nothing for a file that may keep its reader waiting (mayKeepAReaderWaiting).
TELLORA_SHELL_EXPORT void readFotoPictureAhead(const QString& path, QSize cover);

// True for a file whose reads may keep the reader waiting for long: anything but a regular file
// (a pipe, a device), and files on network or user-space file systems (NFS, SMB, FUSE, ...).
TELLORA_SHELL_EXPORT bool mayKeepAReaderWaiting(const QString& path);

// A picture of this many pixels or more leaves the allocator holding the memory its decoding
// freed; once the pictures asked for are decoded and no other request comes for
// kMemoryTrimDelayMs, that memory is given back to the system on the caller's thread (so holding
// Right through a folder never waits for it).
inline constexpr qint64 kLargeDecodePixels = 2'000'000;
inline constexpr int kMemoryTrimDelayMs = 300;

// Makes every thread of the process allocate from one arena, so that the memory a photo's decode
// frees serves the next decode whichever thread makes it, instead of each decoding thread holding
// its own until the trim. For programs that mainly show photos; called first thing in main,
// before any thread starts.
TELLORA_SHELL_EXPORT void decodeFromOneAllocationArena();

// How many times the decoding memory has been given back since the program started; for tests.
TELLORA_SHELL_EXPORT int fotoMemoryTrimCount();

// Takes path's stamp (FileStamp::of) on a thread of its own, then calls done with it on context's
// thread, unless context has gone by then: a file on a share that stopped answering keeps only
// this request waiting, never the caller's thread.
TELLORA_SHELL_EXPORT void fotoFileStampAsync(
    QObject* context, const QString& path, std::function<void(const FileStamp&)> done);

// The threads that read pictures for showing: our own and only two, so that a burst of requests
// neither holds many pictures at once nor queues ahead of the work Qt's painting hands to the
// process-wide pool and waits for.
TELLORA_SHELL_EXPORT QThreadPool& fotoDecodePool();

// Called on the thread that reads each path just before it is read; for tests that count reads.
// Empty for none.
TELLORA_SHELL_EXPORT void setFotoDecodeHook(std::function<void(const QString& path)> hook);

// Called on the decoding thread as a decode that takes turns (see readFotoPicture) begins its
// turn, holding it; for tests that see in which order photos are decoded. Empty for none.
TELLORA_SHELL_EXPORT void setFotoDecodeTurnHook(std::function<void(const QString& path)> hook);

// How many decodes wait for their turn now; for tests.
TELLORA_SHELL_EXPORT int fotoDecodesWaitingForTheirTurn();

} // namespace tellora
