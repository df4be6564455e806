#pragma once

#include "common/IFileInfo.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"
#include "sounds/takes/HeldCapture.h"
#include "zavrec/VoiceRecorder.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tellora {

class TakeRecord;
struct TakeNote;

// The files of the take that runs, from its start to where it ends: the name it is stored under
// (reserved at the start), its record in the take journal and the files the recorder writes,
// which live in the record's folder until the take is where it belongs. The sound manager holds
// one while a take runs, on the main thread.
//
// A take ends in one of three ways: stored (its record and working copies go), without sound or
// without a start (what it reserved or made goes too), or not stored (its record stays, unlocked,
// for the next start to recover).
class TELLORA_SOUNDS_EXPORT RunningTake {
public:
    // Starts the record of a take on sound. A new take reserves its stored name and gets its
    // working WAV in WAV mode (adjustForMode); a continued take's working WAV moves into the
    // record's folder when it can. Without a journal (neither the journal's folder nor the
    // voice-message folder takes a record) the take runs as before, its working WAV among the
    // temporary files, and the user is told that it is not protected. mayReplace: the user agreed
    // that the take replaces the sound's file, which it then does once it is complete.
    RunningTake(const ISoundTrackPtr& sound, TRecorderMode mode, bool append, bool mayReplace = false);
    ~RunningTake();
    RunningTake(const RunningTake&) = delete;
    RunningTake& operator=(const RunningTake&) = delete;

    // The files of a new take for mode: the WMA modes record into a file of the record and put it
    // in the sound's .wma file at the end, the WAV mode into a new working WAV and converts it into
    // the sound's file at the end. The stored name is reserved; a name the take reserved before
    // (another mode chosen before the take began) is given back while it is still empty.
    void adjustForMode(const ISoundTrackPtr& sound, TRecorderMode mode);
    // The file the recorder writes the take into in mode, for a take to be stored in destination:
    // in the WMA modes a file of the same name in the record (destination itself without a
    // record), in WAV mode the sound's working WAV.
    IFileInfoPtr recorderTarget(
        const ISoundTrackPtr& sound, const IFileInfoPtr& destination, TRecorderMode mode);

    // Whether the take created its stored file (so that an empty take removes it again).
    bool storedMadeByTake(const IFileInfoPtr& stored) const;
    // Where the take's working files live: the record's folder, or null without a record.
    QString recordFolder() const;
    // The WMA take the recorder wrote into the record: its finished file, else the part its writer
    // left (a full disk, a failure); null when there is none.
    IFileInfoPtr compressedInRecord() const;
    // Puts the finished WMA take of the record in its place (its reservation, or the file the
    // caller made for it); a take that lives in a document keeps its own copy in the record.
    // False with why when it cannot be put there: it then stays in the record.
    bool placeCompressed(QString& why);

    // The title the user gives the take while it runs goes into its note, for a recovery.
    void follow(const ISoundTrackPtr& sound);

    // Holds the file the recorder writes the take into (the working WAV, or the WMA being written
    // in the record) open, once the recorder has made it, so that its audio outlives its name.
    // Asked again and again while the take runs: a file the recorder made anew is held instead.
    void holdCapture(const ISoundTrackPtr& sound);
    // After the recorder has closed the take's file: when its name is gone (its record's folder
    // was removed while the take ran), the audio is copied from the held file into a new record
    // (the sound's working WAV, or the WMA the take puts in place) and the take goes on to be
    // stored as any other. True when the take's file is there to be stored, as it was or put back
    // whole; false when its audio cannot be had, and for a WMA whose writer never finished it (it
    // is then put back mended, to be rescued with the writer's failure told).
    bool restoreCapture(const ISoundTrackPtr& sound);

    // The disk the take is written to is full: when another of the journal's folders lies on a
    // file system with room, the take goes on there, in a record of its own, as its next part (a
    // new working WAV in WAV mode, else the WMA's file in that record, which recorderTarget then
    // answers). The parts recorded so far stay in their records, locked, until the take ends.
    // False, with nothing changed, when no folder has room.
    bool moveOn(const ISoundTrackPtr& sound, TRecorderMode mode);
    // Whether moveOn finds a folder with room on another disk now.
    bool canMoveOn() const;
    // Whether the take has parts recorded on another disk (its working WAV holds only the last).
    bool hasMovedOn() const { return !fEarlier.empty(); }
    // Once the recorder has closed the take's file: the parts join, in order, into one new file of
    // the last record, which becomes the take's file (the working WAV, or the WMA put in place),
    // and the earlier records go. False with why when they cannot be joined (no room on the last
    // disk): the take goes on with its last part, and the earlier records stay, unlocked, for the
    // next start to put into the voice-message folder; whereEarlier then names their folders.
    bool joinParts(const ISoundTrackPtr& sound, QString& why, QStringList& whereEarlier);

    // Why the take's audio is gone although it recorded: its record's folder, which held the
    // audio, was removed while the take ran (by another program, or by a program started on
    // another computer that shares the voice-message folder). Empty while the record is there, and
    // for a take without a record.
    QString lostBecause() const;

    // The take ended without sound, or its preparation failed: what the take reserved or wrote
    // goes, and the sound forgets its working WAV.
    void discard(const ISoundTrackPtr& sound);
    // The take is stored and checked: its record and working copies go.
    void stored(const ISoundTrackPtr& sound);
    // The take could not be stored where it belongs; its audio is in `kept`, a file of the record
    // (or outside it, without a record). The record stays for the next start, which puts the take
    // into the voice-message folder.
    void notStored(const IFileInfoPtr& kept);

private:
    void note(const ISoundTrackPtr& sound);
    // Writes the record's note; a note that cannot be written leaves the old one, which still
    // finds the take's files by its folder, and says so in the log.
    void update(const TakeNote& n);
    void releaseReservation(const IFileInfoPtr& keep);
    // The path of the file the recorder writes now: the working WAV in WAV mode; in the WMA modes
    // the working file beside the WMA's name in the record while it is written, its name after.
    QString capturePath(const ISoundTrackPtr& sound) const;

    std::unique_ptr<TakeRecord> fRecord;
    // The parts of a take that moved on, oldest first: each record with the name of its part.
    struct EarlierPart {
        std::unique_ptr<TakeRecord> record;
        QString file;
    };
    std::vector<EarlierPart> fEarlier;
    IFileInfoPtr fReserved;
    // The WMA modes: where the take goes, and the file of the record the recorder writes.
    IFileInfoPtr fCompressedDestination;
    IFileInfoPtr fCompressedInRecord;
    // The file the recorder writes, held open by the take until it is stored or handed on.
    HeldCapture fCapture;
    bool fAppend = false;
    bool fMayReplace = false;
};

} // namespace tellora
