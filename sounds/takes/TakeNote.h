#pragma once

#include "common/FileStamp.h"
#include "sounds/SoundsExport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tellora {

// What a take's note says: where the take was to be stored, which of the record's own files
// hold its audio, its title, and how far it came. The note is written by the program that runs
// the take and read back by a later start, which takes it as outside input: a stale, damaged or
// planted note must not make it write or delete anywhere but where this system keeps takes.
struct TELLORA_SOUNDS_EXPORT TakeNote {
    // How far the take came: it runs (or its program ended while it ran), it ended but could not
    // be stored where it belongs, it was stored into a document that may not be saved, or it is
    // stored (the record goes next).
    enum class State { Running, NotStored, InUnsavedDocument, Stored };

    State state = State::Running;
    // The program that made the take (its settings module).
    QString program;
    // Where the finished take was to be stored: an absolute path.
    QString stored;
    // The names, inside the record's folder, of the file the take records into (the working WAV
    // of WAV mode, the WMA of the WMA modes) and of a finished take's file kept for a next start,
    // each with the identity of the file it named when it was written down.
    QString capture;
    FileIdentity captureIdentity;
    QString kept;
    FileIdentity keptIdentity;
    QString title;
    QDateTime started;
    // The file the take was put in as: where, and which file (its identity, and where no birth
    // time is kept its size and the digest of its bytes). Written down before the file gets that
    // name, so that a start after a kill tells a take that is in place from one that is not.
    QString published;
    FileIdentity publishedIdentity;
    qint64 publishedSize = -1;
    QByteArray publishedDigest;
    // The hidden working file the take's bytes were being written into beside its name, with the
    // identity it had: written down before the first byte, so that a start after a kill removes it
    // on the note's word where the file system keeps no birth time and no mark.
    QString working;
    FileIdentity workingIdentity;

    // Written by earlier builds, read only:
    // The empty file the take created at `stored` as its reservation.
    FileIdentity reservation;
    // The records that hold the take's earlier parts, oldest first (their folders): a take whose
    // disk filled went on in a record on another disk, and its parts are put in as one.
    QStringList earlier;

    QByteArray toJson() const;
    // Reads what a note says, keeping only what is well-formed: an absolute path without NUL
    // characters for `stored` and `published`, a plain file name (no folder, no "..") for
    // `capture` and `kept` (a path naming a file in recordFolder, as older notes wrote them,
    // counts as that file's name), at most a few absolute paths for `earlier`, a digest of hex
    // digits. Nothing when the bytes are no note at all.
    static std::optional<TakeNote> fromJson(const QByteArray& bytes, const QString& recordFolder = {});
};

} // namespace tellora
