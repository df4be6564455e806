#pragma once

#include "sounds/SoundsExport.h"
#include "sounds/takes/TakeRecovery.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
#include <memory>

namespace tellora {

// Takes that did not end where they belong, found when a program of the suite starts: records of
// the take journal (TakeJournal) whose program is gone — killed, the power lost, or ended while
// it could not store the take — and takes kept from documents that were not saved. Each is put
// where the user keeps sounds (TakeRecovery). Records a live program holds are left alone, so
// programs starting side by side recover each take once.
class TELLORA_SOUNDS_EXPORT UnfinishedTakes {
public:
    struct Result {
        // The recovered takes' new files.
        QStringList recovered;
        // Takes put in under their own names, which a cut write (a kill, a stick pulled out) had
        // left half filled: the files a window showed as they were cut.
        QStringList finished;
        // Files holding the bytes of takes nothing could be read from, as they were.
        QStringList damaged;
        // Takes that stay in the journal for the next start, with why.
        QStringList left;
        // Takes that stay in the journal because their folder cannot be written (a read-only disk
        // or folder), with why, and their records: the first start that can write there puts them in.
        QStringList unwritable;
        QStringList unwritableIn;
        // Takes that stay in the journal for a reason no start mends by itself (a file system that
        // refuses the way a name is given), with why, and their records.
        QStringList stuck;
        QStringList stuckIn;
        // The records whose takes stay.
        QStringList waiting;
        // Empty reservations earlier builds left, removed (the window shows what is there now).
        QStringList removed;
        // Folders of records earlier builds left in a voice folder, not yet told of: never
        // published, only told once.
        QStringList elsewhere;
        // Hidden files of takes that ran without a record on a disk that keeps no marks, not yet
        // told of: nothing proves them the suite's, so they are only told once.
        QStringList hidden;
        // Records another machine made that a program there may still write (changed lately, or
        // locked), not yet told of: put in once they have been quiet long enough.
        QStringList anotherMachines;
    };

    // Recovers what the journal holds; never throws. places: current() when not given.
    static Result recover();
    static Result recover(const TakePlaces& places);
    // The text that tells the user, in a few lines whatever the number of takes, what was
    // recovered and where; empty when there is nothing to tell.
    static QString message(const Result& result);
    // The folder to offer to open with the message: where the takes went.
    static QString folderToShow(const Result& result);
    // Whether files of the voice folders changed (a take put in or finished under its name, a
    // reservation removed): a window that shows one shows it as it is now.
    static bool changedFiles(const Result& result);

    // The recovery beside a program's first window: it runs on a thread of its own once started,
    // and when it has run, the user is told once (a message box over the window, which offers to
    // open the folder the takes went to). Working files of the suite that nobody writes any more
    // go from the voice-message folder as well. Letting go of it stops it between two takes and
    // waits for the take under way; a program lets go of it when its event loop has ended, and
    // nothing is asked after that.
    class TELLORA_SOUNDS_EXPORT Beside {
    public:
        virtual ~Beside() = default;
        // Whether it has run to its end (told, or had nothing to tell).
        virtual bool isDone() const = 0;
    };
    // Starts the recovery beside the window; call it on the main thread (it reads the settings).
    // shown, when given, runs on the main thread once the recovery has run and before the user is
    // told, with what it did: a window shows its folder as it is now.
    static std::unique_ptr<Beside> recoverBesideWindow(std::function<void(const Result&)> shown = {});
    // The same, begun only once window has been painted for the first time: the window comes first
    // and the recovery (which may have many takes to read, convert and sync, and voice folders of
    // thousands of files to look through) takes nothing from it. A window that is not painted
    // within a few seconds (started minimised) does not hold it up longer.
    static std::unique_ptr<Beside> recoverAfterFirstPaint(
        QWidget* window, std::function<void(const Result&)> shown = {});
};

} // namespace tellora
