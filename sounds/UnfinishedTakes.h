#pragma once

#include "sounds/SoundsExport.h"

#include <QString>
#include <QStringList>

namespace tellora {

// Takes that did not end where they belong, found when a program of the suite starts: records of
// the take journal (TakeJournal) whose program is gone — killed, the power lost, or ended while
// it could not store the take — and takes kept from documents that were not saved.
//
// Each such take is put into a folder where the user keeps sounds: the folder the take was to be
// stored in when that is one of the user's, else the voice-message folder. Its file is named
// after the name it was to have, with " (recovered)": a working WAV with its sizes mended to the
// audio it holds, or the part of a WMA take its writer finished. Then its record, its working
// files and an empty name it had reserved go. A take that cannot be put anywhere yet (a full
// disk) stays for the next start. Records a live program holds are left alone, so programs
// starting side by side recover each take once.
class TELLORA_SOUNDS_EXPORT UnfinishedTakes {
public:
    struct Result {
        // The recovered takes' new files.
        QStringList recovered;
        // Takes that stay in the journal, with why.
        QStringList left;
        // The files those takes' audio waits in.
        QStringList waiting;
    };

    // Recovers what the journal holds; never throws.
    static Result recover();
    // recover(), then tells the user once what was recovered and where (and what could not be),
    // when the event loop runs, so that it shows over the program's window.
    static void recoverAndTell();
    // The text recoverAndTell shows; empty when there is nothing to tell.
    static QString message(const Result& result);
};

} // namespace tellora
