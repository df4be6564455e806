#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"
#include "sounds/takes/TakeNote.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace tellora {

// One take's folder in the user's private take journal (TakeJournal): its note, its lock, its
// origin and every file of the take that is not yet where it belongs (the working WAV, the WMA
// being recorded, the take converted into its format, a copy kept for a next start). The folder's
// lock is held by the process that owns the record; nobody touches a record's files without
// holding it. Made on the main thread when a take starts; the sound manager holds it until the
// take has ended one way or the other.
class TELLORA_SOUNDS_EXPORT TakeRecord {
public:
    // A new folder with its note, locked, in root (the journal's folder): made hidden, given its
    // origin and note, then named, and root synced. Throws EInOutError naming the folder and the
    // reason when root takes none (a read-only or full home, a link where the journal's folder
    // should be, a file system that loses a renamed folder's files and keeps losing them): the take
    // then runs without a record.
    static std::unique_ptr<TakeRecord> begin(const TakeNote& note, const QString& root);
    // Takes over the folder of a record whose program is gone; null while a live process holds
    // it, and for anything that is no record the journal made on this machine (a link, a file,
    // another user's folder, a folder without the origin every record is made with, a record of
    // another machine's). A record an earlier build left, made before records had an origin, is
    // adopted too when it is exactly as such a build left it: a folder of the user's only (no
    // access for others) holding its lock and a note that reads, and no origin. A note that cannot
    // be read (cut short, damaged, missing, no regular file) leaves an empty note: the take's files
    // are still found by the folder.
    //
    // anotherMachineQuietFor: a record the journal made on another machine (a home copied to this
    // computer, the system installed anew with a new machine id) is taken over too, when nothing in
    // it changed for that long and its lock is free: no program anywhere writes it any more (a
    // shared home's take on another machine holds its lock and grows). Never without it.
    static std::unique_ptr<TakeRecord> adopt(
        const QString& folder, std::optional<std::chrono::seconds> anotherMachineQuietFor = std::nullopt);
    // Whether folder is a record the journal made on another machine (its origin names one).
    static bool isAnotherMachines(const QString& folder);
    // What a record's origin names this machine by: an id made for the suite from its machine id
    // (never the machine id itself), else its host name.
    static QByteArray thisMachine();
    // Whether a record's origin names this machine: its id for the suite, or the raw machine id an
    // earlier build wrote.
    static bool isThisMachine(const std::optional<QByteArray>& origin);
    // Whether root is a folder the journal may hold records in: a real folder of this user's (no
    // link), as is the journal's own folder above it.
    static bool isJournalRoot(const QString& root);
    // Makes root (and the journal's own folder above it) where missing, never through a link (a
    // link in their place leads into a folder of the user's, where nothing of the journal is ever
    // written); whether root is then a folder the journal may hold records in.
    static bool makeJournalRoot(const QString& root);
    // What the note of a record says, read without taking the record (a look at a live take's
    // record): nothing when it cannot be read.
    static std::optional<TakeNote> peekNote(const QString& folder);

    // Unlocks without removing anything: a record neither finished nor kept is found by the
    // next start as a take that did not end.
    ~TakeRecord();
    TakeRecord(const TakeRecord&) = delete;
    TakeRecord& operator=(const TakeRecord&) = delete;

    const QString& folder() const { return fFolder; }
    const TakeNote& note() const { return fNote; }
    // Whether the note could be read when the record was adopted.
    bool noteWasRead() const { return fNoteWasRead; }
    // The error that kept a note that is there from being read (0: none); such a record is left
    // as it is for a later start.
    int noteError() const { return fNoteError; }
    // Writes the note anew (through a temporary file, synced, and a rename); false when that
    // failed, the old note then stands.
    bool update(const TakeNote& note);
    // A file of the take's own in its folder, named after stem (made empty, exclusively, mode 0600).
    // With opened, the file made is left open for reading and writing, its descriptor put there.
    IFileInfoPtr newWorkingFile(const QString& stem, const QString& extension, int* opened = nullptr);
    // Whether file lies in this record's folder.
    bool holds(const IFileInfoPtr& file) const;
    // The path of a file of the record, by its name.
    QString pathOf(const QString& name) const { return fFolder + u'/' + name; }
    // The names of the record's own files that may hold the take's sound: regular files (never
    // a link) that are not empty, the note, the lock and the note's working copies left out. None
    // where the folder cannot be read, with the error in unread (0 when it was read).
    QStringList soundFiles(int* unread = nullptr) const;

    // The take is where it belongs: the folder goes with everything in it (first renamed out of
    // sight, so no other start adopts what is being removed).
    void finish();
    // Whether this is a record whose removal began (its take in place, or none): a start that
    // adopts it finishes removing it and never takes what is left in it for a take.
    bool isBeingRemoved() const;
    // A record whose removal was cut short after its last file went (an empty folder under the
    // name of a record being removed) is removed; whether it was.
    static bool removeIfEmptyAndLeaving(const QString& folder);

private:
    TakeRecord(QString folder, int lockFd, TakeNote note, bool noteWasRead);

    QString fFolder;
    int fLock = -1;
    TakeNote fNote;
    bool fNoteWasRead = true;
    int fNoteError = 0;
};

} // namespace tellora
