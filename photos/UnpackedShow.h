#pragma once

#include "common/IDirectoryInfo.h"
#include "common/IFileInfo.h"
#include "photos/PhotosExport.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QObject;

namespace tellora {

class ZavArchive;

// The show of a .zav archive unpacked for showing: a folder of its own ("fotoarc_<n>" of the
// working folder) holding the show's document and the files it names, and nothing else of the
// archive. The folder goes, with everything in it, when the last holder lets go of it (the show
// that closes, an unpacking that was stopped).
//
// Made on the main thread; the unpacking runs on a thread of its own.
class TELLORA_PHOTOS_EXPORT UnpackedShow {
public:
    // The most the files of one show may unpack to together. Shows are photos shrunk for mail and
    // comments as WMA or MP3, a few hundred kilobytes each.
    static constexpr qint64 kMaxBytes = qint64(256) << 20;

    // Judges what the show of archive (an opened zip) names before anything is made: a name that
    // is no plain name, a missing entry, a link, or more than kMaxBytes in all throw EInOutError
    // ("Error reading archive file." with the reason on the next line). Then makes the folder.
    // Nothing is inflated.
    explicit UnpackedShow(ZavArchive& archive);
    ~UnpackedShow();
    UnpackedShow(const UnpackedShow&) = delete;
    UnpackedShow& operator=(const UnpackedShow&) = delete;

    IDirectoryInfoPtr folder() const { return fFolder; }
    // The show's document in the folder, there once the show is unpacked.
    IFileInfoPtr document() const;

    // Unpacks the judged entries into the folder, judging them again, on the calling thread.
    // Throws EInOutError as the constructor does, and when the archive cannot be read or the
    // unpacking was stopped.
    void unpack() const;
    // Unpacks show on a thread of its own, then calls done on context's thread with an empty text,
    // or with what went wrong; nothing when context has gone by then.
    static void unpackAsync(const std::shared_ptr<UnpackedShow>& show, QObject* context,
        std::function<void(const QString& error)> done);
    // Ends an unpacking under way at its next piece of data.
    void stop() { fStop.store(true); }

private:
    QString fArchive;
    QStringList fEntries;
    IDirectoryInfoPtr fFolder;
    std::atomic_bool fStop { false };
};

} // namespace tellora
