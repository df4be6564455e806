#pragma once

#include "common/IFileInfo.h"
#include "photos/PhotosExport.h"
#include "sounds/ISoundTrack.h"

#include <QString>
#include <vector>

namespace tellora {

// A photo show written as a .zav archive that carries its photos and comments, so that it names
// no file outside itself: what a show received as an archive is saved as, since the folder it was
// unpacked into goes when it closes.
//
// The archive is written into a working file of the suite's beside the target (hidden, marked as
// the suite's) and renamed over the target once whole and on the disk, so a failure, a full disk
// or a kill leaves an existing archive as it was, and a kill leaves only a working file that a
// later start knows for the suite's and sweeps. Photos and comments are stored as they are
// (comments not converted). Whatever else the archive the show came from held besides its
// photos and comments (a movie, thumbnails, an introduction, other elements of its document) is
// carried over as it was; entries of it that cannot be read are left out.
//
// Main thread, like the show.
class TELLORA_PHOTOS_EXPORT ShowArchive {
public:
    // The most the entries carried over from the earlier archive may hold together, as much as
    // the show's own files may unpack to (UnpackedShow::kMaxBytes).
    static const qint64 kMaxCarriedBytes;

    // Why target cannot take a new archive (its folder takes no new file, or the file itself is
    // protected against writing), in the system's words; empty when it can.
    static QString whyNotWritable(const IFileInfoPtr& target);

    // Writes the show of entries (each a photo in its attachment with its comment, if any) into
    // target, carrying over the rest of carriedFrom (null, or a file that is no readable archive:
    // nothing). Throws EInOutError ("Cannot write the file <target>: <reason>") when target
    // cannot be written, a photo or comment cannot be read, or the entries carried over would
    // pass kMaxCarriedBytes; target is then as it was.
    static void write(const std::vector<ISoundTrackPtr>& entries, const IFileInfoPtr& carriedFrom,
        const IFileInfoPtr& target);
};

} // namespace tellora
