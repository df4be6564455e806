#pragma once

#include "sounds/SoundsExport.h"
#include "sounds/takes/TakeRecord.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tellora {

// Where recovered takes may go, read from the settings on the main thread, so that the recovery
// itself may run on any thread.
struct TELLORA_SOUNDS_EXPORT TakePlaces {
    // The journal's own folder (TakeJournal::takesFolder()), private to the user.
    QString ownJournal;
    // The folders of the suite where the user keeps sounds, canonical: the voice-message folder
    // and the voice-diary folder. A recovered take goes into one of them, or below.
    QStringList voiceFolders;
    // The voice-message folder (canonical): where a take goes whose note names no voice folder.
    QString defaultFolder;
    // The suite's private working folder (canonical), where the office programs keep takes until
    // their document is saved: with the voice folders, the only place an earlier build's
    // reservation of a take is removed from.
    QString workingFolder;

    static TakePlaces current();
};

// Puts the take of one adopted record where the user finds it (UnfinishedTakes runs it over the
// journal). The note is read as outside input: the take's sound is looked for only among the
// record's own files (the capture and kept file its note names first, when they are still the files
// it names); the take goes into the voice folder its note names when that (canonical, links
// resolved) lies inside a voice folder of the suite, else into the voice-message folder; nothing
// outside the record is removed but an earlier build's empty reservation of the take (the very file
// its note identifies, still empty and carrying the suite's own reservation mark).
//
// A recovered take is written whole under a working name in its folder (where the folder keeps no
// links nor marks, a FAT stick, in its record, and copied into its name from there: the stick
// takes it once), synced, written down in the note as the file it is to become, and only then
// given a name no file holds ("<title or name> (recovered).wav" or ".wma": a WAV with the sizes
// of its audio and the title in its "bext" chunk, a WMA take's packets re-encoded into a finished
// file with the title in its header, a take kept from a document as it was; TakePublication). A
// name taken meanwhile, by another program recovering side by side, makes it take the next. Only
// then does the record go, with the take's working files. A start after a kill at any moment finds
// the take either in place (the note says which file it became, and that file is still there) or
// still in its record: recovery never puts a take in twice. A file of the record that holds no
// readable sound (a WMA cut inside its header) is put beside as it is, named "(damaged)", and
// told once.
class TELLORA_SOUNDS_EXPORT TakeRecovery {
public:
    struct Outcome {
        enum class Kind {
            Nothing, // no sound was recorded, or the take was in place already: the record went
            Recovered, // the take is in `file`
            Finished, // the take is in `file`, its own name, which a cut write had left half filled
            Damaged, // the record's bytes are in `file` as they were
            Left, // the take stays in its record for a next start; `why` says why
        };
        Kind kind = Kind::Nothing;
        QString file;
        QString why;
        // What a take left in its record waits for.
        enum class Awaits {
            NextStart, // a passing failure: the next start tries again
            WritableFolder, // the folder cannot be written (a read-only disk or folder): a start
                            // that finds it writable puts the take in
            Nothing, // no start mends the cause by itself (a file system that refuses the way a
                     // name is given): the take stays in its record all the same
        };
        Awaits awaits = Awaits::NextStart;
    };

    // The moments between which a recovery may be cut (for tests that end it there).
    enum class Step { SoundWritten, NoteUpdated, Published, ReservationRemoved };
    using StepObserver = void (*)(Step);
    // Called at each step of every recovery of the process; null for none.
    static void setStepObserver(StepObserver observer);

    // Never throws. earlier: the adopted records of the take's earlier parts, oldest first, when an
    // earlier build let the take go on on another disk (its note names them); the parts are put in
    // as one file in that order, and their records go with the take's. Parts that cannot make one
    // take (one holds no sound that reads, or they are of different kinds) leave the earlier
    // records as they are, to be put in by themselves.
    static Outcome recover(TakeRecord& record, const TakePlaces& places,
        const std::vector<std::unique_ptr<TakeRecord>>& earlier = {});
};

} // namespace tellora
