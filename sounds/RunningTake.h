#pragma once

#include "common/IFileInfo.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"
#include "zavrec/VoiceRecorder.h"

#include <QString>

#include <memory>

namespace tellora {

class TakeRecord;

// The files of the take that runs, from its start to where it ends: the name it is stored under
// (reserved at the start), its record in the take journal and its working WAVs, which live in
// the record's folder. The sound manager holds one while a take runs, on the main thread.
//
// A take ends in one of three ways: stored (its record and working copies go), without sound or
// without a start (what it reserved or made goes too), or not stored (its record stays, unlocked,
// for the next start to recover, and names where the audio is).
class TELLORA_SOUNDS_EXPORT RunningTake {
public:
    // Starts the record of a take on sound. A new take reserves its stored name and gets its
    // working WAV in WAV mode (adjustForMode); a continued take's working WAV moves into the
    // record's folder when it can. Without a journal (a home that cannot be written) the take
    // runs as before, its working WAV among the temporary files. mayReplace: the user agreed that
    // the take replaces the sound's file, which it then does once it is complete.
    RunningTake(const ISoundTrackPtr& sound, TRecorderMode mode, bool append, bool mayReplace = false);
    ~RunningTake();
    RunningTake(const RunningTake&) = delete;
    RunningTake& operator=(const RunningTake&) = delete;

    // The files of a new take for mode: the WMA modes record into the sound's .wma file, the WAV
    // mode into a new working WAV and converts it into the sound's file at the end. The stored
    // name is reserved; a name the take reserved before (another mode chosen before the take
    // began) is given back while it is still empty.
    void adjustForMode(const ISoundTrackPtr& sound, TRecorderMode mode);

    // Whether the take created its stored file (so that an empty take removes it again).
    bool storedMadeByTake(const IFileInfoPtr& stored) const;
    // Where the take's working files live: the record's folder, or null without a record.
    QString recordFolder() const;

    // The take ended without sound, or its preparation failed: what the take reserved or wrote
    // goes, and the sound forgets its working WAV.
    void discard(const ISoundTrackPtr& sound);
    // The take is stored and checked: its record and working copies go.
    void stored(const ISoundTrackPtr& sound);
    // The take could not be stored where it belongs; its audio is in `kept`. The record stays
    // for the next start, which puts the take into the voice-message folder.
    void notStored(const IFileInfoPtr& kept);

private:
    void note(const ISoundTrackPtr& sound);
    void releaseReservation(const IFileInfoPtr& keep);

    std::unique_ptr<TakeRecord> fRecord;
    IFileInfoPtr fReserved;
    bool fAppend = false;
    bool fMayReplace = false;
};

} // namespace tellora
