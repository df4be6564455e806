#pragma once

#include "sounds/SoundsExport.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tellora {

// The files of a take that runs without a record (the journal could not be written, or had no
// room), hidden beside the name it is to be stored under: ".<stem>.take-<hex><extension>"
// (RunningTake), the recorder's ".trans.wav" twin of a working WAV, and the WMA writer's working
// file beside its WMA. Each file the take makes carries the suite's mark naming the file itself,
// so that the file proves that a take of this suite made it; and each is made with a lock file of
// its own, ".<stem>.take-<hex>.lock", which the take's program holds locked for the take's life
// (TakeLock.h: a lock, never a pid, says whether a take's program still runs). The writer's part
// carries the writer's own mark and lock. A start after that program ended (killed, the power
// lost) puts the take in once, as any recovered take, and removes its hidden files; where the
// file system keeps no marks nothing proves them the suite's, and the user is told where they are
// instead.
namespace HiddenTakes {

// The locks of a take's hidden files, held for as long as the object lives. When it goes, the
// lock files go and their locks end: the take's hidden files still there are then the next
// start's to put in.
class TELLORA_SOUNDS_EXPORT Locks {
public:
    Locks() = default;
    ~Locks();
    Locks(const Locks&) = delete;
    Locks& operator=(const Locks&) = delete;

    // Holds the locked lock file open as fd, at path, from now on.
    void keep(const QString& path, int fd);
    // Lets go of every lock now, as the destructor does.
    void letGo();

private:
    struct Held {
        QString path;
        int fd;
    };
    std::vector<Held> fHeld;
};

// Makes the file at path (".<stem>.take-<hex><extension>") exclusively (mode 0600, never an
// existing name), with its lock file held in locks, and marks both as this suite's take's; false
// with errno set when either cannot be made. With opened, the file is left open for reading and
// writing, its descriptor put there.
TELLORA_SOUNDS_EXPORT bool make(const QString& path, Locks& locks, int* opened = nullptr);

struct Found {
    // The recovered takes' new files.
    QStringList recovered;
    // Hidden take files of a file system that keeps no marks: told, never read or removed.
    QStringList unproven;
};

// Puts into folder (not its sub-folders) the takes whose programs ended while they ran there
// unprotected, each once, under "<stem> (recovered)<extension>", and removes their hidden files.
// A take whose program still runs is left alone. Never throws.
TELLORA_SOUNDS_EXPORT Found recoverIn(const QString& folder);

} // namespace HiddenTakes

} // namespace tellora
