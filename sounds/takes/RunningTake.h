#pragma once

#include "common/FileStamp.h"
#include "common/IFileInfo.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"
#include "sounds/takes/HeldCapture.h"
#include "sounds/takes/HiddenTakes.h"
#include "sounds/takes/TakeOutcome.h"
#include "zavrec/VoiceRecorder.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace tellora {

class TakeRecord;
struct TakeNote;
namespace TakePublication {
struct Published;
struct Result;
}

// The take that runs, from Record to its file: the one owner of a take's life
// (sounds/takes/TakeLife.h). The sound manager holds one while a take runs, on the main thread,
// calls it at each step and shows what it answers.
//
// The take's files live in one place until the take is whole: a record of the private journal, or
// hidden beside the name it is to be stored under when the journal has no room. The name it is to
// be stored under is only a name until then; nothing is made there before the take is whole.
class TELLORA_SOUNDS_EXPORT RunningTake {
public:
    // Record: the take's place is made (a record of the journal, else the take is unprotected and
    // the user is told so once). mayReplace: the user agreed that the take replaces the sound's
    // file (a photo's comment recorded again), which it then does once it is whole; a continued
    // take (append) replaces the sound's file as well.
    RunningTake(const ISoundTrackPtr& sound, TRecorderMode mode, bool append, bool mayReplace = false);
    ~RunningTake();
    RunningTake(const RunningTake&) = delete;
    RunningTake& operator=(const RunningTake&) = delete;

    // The files of a new take for mode: the name it is to be stored under takes the mode's
    // extension (the WMA modes store a .wma), and WAV mode records into a new working WAV of the
    // take's place, held from now on. Called again when the mode changes before the take begins.
    void adjustForMode(const ISoundTrackPtr& sound, TRecorderMode mode);
    // The file the recorder writes the take into in mode, for a take to be stored in destination:
    // the working WAV in WAV mode, else a file of the take's place.
    IFileInfoPtr recorderTarget(
        const ISoundTrackPtr& sound, const IFileInfoPtr& destination, TRecorderMode mode);
    // The recorder has made the take's file (it is prepared, or records): the take holds it from
    // now on, the very file made (a working WAV the take made itself is held already; the WMA
    // writer hands over the file it makes). Asked again until it is held once; never holds
    // another file after that.
    void holdCapture(const ISoundTrackPtr& sound);
    // The title the user gives the take while it runs goes into its note, for a recovery.
    void follow(const ISoundTrackPtr& sound);

    // WAV mode, once the recorder has closed the working WAV (and before the take is reviewed): the
    // sound's working WAV is the take's audio: when its name no longer denotes the file the take
    // holds, the audio is copied from the held file into a new working WAV of the take's place,
    // which the sound then has. False when the audio cannot be had.
    bool captured(const ISoundTrackPtr& sound);
    // WAV mode, once the recorder has closed the working WAV: the take's end begins. Its audio is
    // had (captured), the sound's length read from it, and its conversion into its format started
    // into a file of its place (beside the name the take is stored under when the place's disk is
    // full, the take ended there). From here on the take's audio is read only through the file
    // the take holds, never by its name: a file put under the name meanwhile (an older copy a sync
    // tool puts back) is neither measured, converted nor stored. Throws what the conversion's
    // start throws.
    enum class Converting { NoSound, Started, Failed };
    Converting convert(const ISoundTrackPtr& sound, bool placeIsFull);

    // The take ended (the recorder closed its file; in WAV mode the conversion has ended): its
    // audio is taken from the held file where need be, its title written into its file in its
    // place, and the file put where the take belongs (sounds/takes/TakeLife.h, 3 and 4). The sound
    // then has the stored file. A take that cannot be put there waits whole in its record for the
    // next start. The held file is let go only then (stored, or the take waits): until then it is
    // what the take's audio is read from. Answers where the take is and what the user reads of it.
    TakeOutcome finish(const ISoundTrackPtr& sound, const TakeOutcome::Cause& cause);

    // How the take's run ended, as the sound manager saw it on its way back to Idle: after Stop
    // (the take finished, or it held no sound), or before it began (its preparation failed).
    enum class Ended { Stopped, NeverStarted };
    // What the sound manager tells once the take is settled.
    struct Settled {
        // The take held no sound: nothing of it was kept.
        bool nothingRecorded = false;
        // The store refused the take (a document that takes no comment, a mail closed meanwhile):
        // what it threw, told as the take's error. Where the take then waits for the next start,
        // the words say so.
        std::exception_ptr refused;
    };
    // The manager is idle again after the take: its last steps, in their order. A take that never
    // began or holds no sound leaves nothing: what it made goes, and the sound forgets its working
    // WAV. A finished take is handed to its store (inside an office program the store takes it
    // into the document or mail), and then its record and working files go; inside an office
    // program the record keeps a copy for as long as the document may not be saved. A take its
    // store refused and left in the office program's working folder, which goes when the program
    // ends, is in nothing the user keeps: its record keeps it for the next start.
    Settled settle(const ISoundTrackPtr& sound, Ended how);

    // A continued take that records on in its record: the sound's working WAV, which the
    // recorder's preparation copies into the take's file (its target) before the take goes on
    // there. Empty for any other take.
    QString continuedFrom() const;

    // The folder the user knows the disk of the take's files by: the journal's folder, or the
    // voice folder the unprotected take is written in.
    QString diskFolder() const;
    // The disk of the take's files has no room left for more of it (a disk that cannot tell its
    // room is not full). The recorder tells a full disk in other words too: a writer whose file was
    // removed meets the full disk as a failure to finish that file.
    bool diskIsFull() const;
    // Where the take's files live: the record's folder, or the folder beside whose name they are.
    QString placeFolder() const;

private:
    // The take ended without sound, or its preparation failed: what the take made goes, and the
    // sound forgets its working WAV.
    void discard(const ISoundTrackPtr& sound);
    // The take is stored and its store has saved it: its record and working files go (inside an
    // office program the record keeps a copy for as long as the document may not be saved).
    void stored(const ISoundTrackPtr& sound);
    // Its store refused the take and left it where only the office program's working folder holds
    // it: the record keeps a copy and waits for the next start. What the user is told instead of
    // refusal (which says why), with where the take waits.
    std::exception_ptr keepRefused(const ISoundTrackPtr& sound, const std::exception& refusal);
    // Inside an office program: the take's stored file copied into its record (else the working
    // WAV the record holds), named in the note as the take's kept file, and the sound's working
    // WAV let go. The name of the kept file in the record; empty when none could be kept.
    QString keepInRecord(const ISoundTrackPtr& sound, const IFileInfoPtr& storedFile, TakeNote& n);
    // WAV mode: the file the take's conversion into its format writes, in the take's place; beside
    // the name the take is stored under when placeIsFull.
    IFileInfoPtr conversionTarget(const ISoundTrackPtr& sound, bool placeIsFull);
    // The take's audio for readers that go by a name: the held file, through the descriptor the
    // take holds; the working WAV by its name only where the take never held it.
    IFileInfoPtr heldAudio(const ISoundTrackPtr& sound) const;
    // The file the take's audio waits in for the next start: file, unless it is the name of the
    // held file and denotes another file now; then a copy of the held file, made before the take
    // lets it go.
    IFileInfoPtr keptAudio(const IFileInfoPtr& file);
    // A new file of the take's place, named after stem: in the record, or (beside) hidden beside
    // the name the take is stored under.
    // With opened, the file made is left open for reading and writing, its descriptor put there.
    IFileInfoPtr newFile(
        const QString& stem, const QString& extension, bool beside = false, int* opened = nullptr);
    // The working WAV the recorder writes, made in the take's place and held from that moment; the
    // recorder's writer is handed that very file. Throws when the place cannot take it.
    IFileInfoPtr newCapture(const QString& stem);
    bool inPlace(const IFileInfoPtr& file) const;
    // A new file of the take's place holding what held holds: in the record, else (its disk full,
    // the record gone) hidden beside the name the take is stored under, where the voice folder
    // may well have room. Null with why when neither can take it.
    // besideToo false: in the take's place alone (its record; beside the name only where it has
    // none).
    IFileInfoPtr copyOfHeld(const HeldCapture& held, const QString& stem, const QString& extension,
        QString& why, bool besideToo = true);
    // The WMA modes: holds the file the recorder's writer made for the take's WMA, as the writer
    // handed it over (never found by its name). False when there is none yet or one is held.
    bool holdMadeCapture();
    // The record's folder went while the take ran (removed by another program): the take goes on
    // in a record of its own again, else beside its name. False when it has no place at all.
    bool placeIsThere();
    // The WMA the take recorded, read through the file the take holds: a copy of the writer's
    // finished file in the record, or (throughHold) the held file itself, to be stored by its bytes;
    // or what the held file holds, mended (cutShort). whole false when it could not be mended now.
    // Null when it holds no sound.
    IFileInfoPtr compressedTake(bool& cutShort, bool& whole, bool& throughHold, QString& why);
    // Whether the WMA at path is finished: its header's size is its own.
    static bool writerFinished(const QString& wma);
    void note(const ISoundTrackPtr& sound);
    // Writes the note; false when it stays as it was (told once until it can be written again).
    bool update(const TakeNote& n);
    // The journal has more room than when its note last could not be written.
    bool roomCame() const;
    // The take's file was rewritten with its tags once it had its name (its own place had no room
    // for the tag editor's copy): the note says which file the take now is.
    void notePublishedAgain(const QString& path);
    // Waits for the conversion the take started; false when it did not write its file.
    bool conversionEnded();
    // The steps of the end after the conversion: the take's file stored, or kept for the next start.
    TakeOutcome store(const ISoundTrackPtr& sound, const TakeOutcome::Cause& cause);
    // What a take's end has found out so far, handed from each of its steps to the next (finish
    // runs them in their order).
    struct Ending;
    // The name the take is stored under.
    QString storedName(const ISoundTrackPtr& sound) const;
    // WAV mode: the take's audio is its converted file; where that could not be made, the PCM it
    // recorded, read through the file the take holds.
    void takeRecordedAudio(const ISoundTrackPtr& sound, const TakeOutcome::Cause& cause, Ending& end);
    // The WMA modes: the take's audio is its WMA (compressedTake); false when what it holds could
    // not be made whole now.
    bool takeCompressedAudio(Ending& end);
    // The title goes into the take's file in its place.
    void tagInPlace(const ISoundTrackPtr& sound, Ending& end);
    // Where the take may be stored, the folder it was meant for first.
    QStringList storeFolders() const;
    // The take's file put into the first of folders that takes it (TakePublication), the note
    // saying which file the take becomes before it gets its name.
    TakePublication::Result publish(const QStringList& folders, Ending& end);
    bool notePublished(const TakePublication::Published& what);
    void noteWorkingFile(const TakePublication::Published& working);
    // What the user reads of a take that waits in its record for the next start.
    TakeOutcome waitingOutcome(const TakeOutcome::Cause& cause, const Ending& end) const;
    // The take is stored as the file stored: the sound has it, and the user reads what to know.
    TakeOutcome storedOutcome(const ISoundTrackPtr& sound, const TakeOutcome::Cause& cause, const Ending& end,
        const QString& stored, const QString& meantFolder);
    // The take could not be put where it belongs: its audio, in file of the record, waits there
    // for the next start.
    void leaveForNextStart(const ISoundTrackPtr& sound, const IFileInfoPtr& file);
    // A continued take: the sound's working WAV is to be copied into the record, and the take
    // records on into the copy (without a record, into the working WAV itself).
    void continueInPlace(const ISoundTrackPtr& sound);
    // The sound a continued take did not replace has its own working WAV again.
    void giveBackWorkingWav(const ISoundTrackPtr& sound);
    void removeOwnFiles();
    // The recorder's unprocessed twin of one of the take's working WAVs that holds the most sound:
    // where the take's own file could not be read back, what holds the take. Empty when none does.
    QString twinHoldingTake() const;

    TRecorderMode fMode;
    std::unique_ptr<TakeRecord> fRecord;
    // The folder of the name the take is stored under, and the hidden files the take made there
    // (without a record, or for a conversion when the record's disk is full).
    QString fBesideFolder;
    QStringList fBeside;
    // The ".<stem>.take-<hex>" the first of them was made under: the others share it where their
    // extension is free, so that a start after a kill finds them as one take, once.
    QString fBesideKey;
    // The locks of those hidden files: held while the take runs, so that no start takes it for one
    // whose program ended.
    HiddenTakes::Locks fBesideLocks;
    // Where the take is to be stored, and the file it replaces there (as it was at Record).
    IFileInfoPtr fDestination;
    std::optional<FileStamp> fReplaces;
    // The WMA modes: the file of the place the recorder writes; WAV mode: the conversion's.
    IFileInfoPtr fCompressed;
    IFileInfoPtr fConverted;
    // WAV mode: the conversion was started and its end not yet waited for.
    bool fConverting = false;
    // The file the recorder writes, held open by the take until it has taken its audio.
    HeldCapture fCapture;
    // The sound's working WAV a continued take began from (its copy in the record records on).
    IFileInfoPtr fContinued;
    bool fAppend = false;
    bool fMayReplace = false;
    // The note could not be written the last time it was tried: the title tried then, and the
    // room the journal had.
    bool fNoteBehind = false;
    QString fTitleTried;
    std::optional<unsigned long long> fRoomWhenBehind;
};

} // namespace tellora
