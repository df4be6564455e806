#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace tellora {

// What a take's note says: enough for a later start to find the take's audio and to know where
// it was to go.
struct TELLORA_SOUNDS_EXPORT TakeNote {
    // How far the take came: it runs (or its program ended while it ran), it ended but could not
    // be stored where it belongs, or it was stored into a document that will not be saved.
    enum class State { Running, NotStored, InUnsavedDocument };

    State state = State::Running;
    // The program that made the take (its settings module).
    QString program;
    // Where the finished take was to be stored.
    QString stored;
    // The take created the stored file as its reservation: an empty file of that name is the
    // take's own, never the user's.
    bool storedMadeByTake = false;
    // The PCM file the take records into (WAV mode, and every continued take); empty in the WMA
    // modes, whose file is written beside `stored`.
    QString capture;
    // A finished take's file kept for the next start (NotStored, InUnsavedDocument).
    QString kept;
    QString title;
    QDateTime started;

    QByteArray toJson() const;
    static std::optional<TakeNote> fromJson(const QByteArray& bytes);
};

// One take's folder in the take journal (TakeJournal::takesFolder()): its note, locked by this
// process while the record lives, and the take's working files. Made on the main thread when a
// take starts; the sound manager holds it until the take has ended one way or the other.
class TELLORA_SOUNDS_EXPORT TakeRecord {
public:
    // A new folder with its note, locked. Throws EInOutError when the journal cannot be written
    // (a read-only or full home): the take then runs without a record.
    static std::unique_ptr<TakeRecord> begin(const TakeNote& note);
    // Takes over the folder of a record whose program is gone; null while a live process holds
    // it, or when its note cannot be read.
    static std::unique_ptr<TakeRecord> adopt(const QString& folder);

    // Unlocks without removing anything: a record neither finished nor kept is found by the
    // next start as a take that did not end.
    ~TakeRecord();
    TakeRecord(const TakeRecord&) = delete;
    TakeRecord& operator=(const TakeRecord&) = delete;

    const QString& folder() const { return fFolder; }
    const TakeNote& note() const { return fNote; }
    // Writes the note anew (through a temporary file and a rename); false when that failed,
    // the old note then stands.
    bool update(const TakeNote& note);
    // A file of the take's own in its folder, named after stem (made empty, exclusively).
    IFileInfoPtr newWorkingFile(const QString& stem, const QString& extension);
    // Whether file lies in this record's folder.
    bool holds(const IFileInfoPtr& file) const;

    // The take is where it belongs: the folder goes with everything in it.
    void finish();

private:
    TakeRecord(QString folder, int lockFd, TakeNote note);

    QString fFolder;
    int fLock = -1;
    TakeNote fNote;
};

} // namespace tellora
