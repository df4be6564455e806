#pragma once

#include "platform/files/FileIdentity.h"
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
    // Whether the lock file at path is held here.
    bool holds(const QString& path) const;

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
// writing, its descriptor put there. Files of one take share its ".<stem>.take-<hex>" and so its
// lock (one already held in locks is kept): a start after a kill finds them as one take, and puts
// it in once.
TELLORA_SOUNDS_EXPORT bool make(const QString& path, Locks& locks, int* opened = nullptr);

// Makes a file of a take hidden in folder beside the name it is to be stored under, as make does,
// under a name that keeps the extension (the recorder and the converters go by it): the take's
// key (".<stem>.take-<hex>", kept in key from its first file on) with the extension, or, where the
// take already has a file of that extension (a WMA mended from its part), a key of its own. The
// file's path; empty with errno set when it cannot be made.
TELLORA_SOUNDS_EXPORT QString makeBeside(const QString& folder, const QString& stem, const QString& extension,
    QString& key, Locks& locks, int* opened = nullptr);

// Marks the file open as fd (a hidden file of the take made by another hand: the file the WMA
// writer made in place of the take's own) as the take's own, as make does. False when the mark
// cannot be put.
TELLORA_SOUNDS_EXPORT bool markAsMade(int fd);
// As above, for the regular file at path (never through a link): the converted file, which the
// conversion wrote anew under the name the take made.
TELLORA_SOUNDS_EXPORT bool markAsMade(const QString& path);

// Before the take whose hidden file is at hiddenFile gets its stored name: the mark its stored
// file carries (TakePublication::Destination::mark), and where it is written down beside its hidden
// files (writeDownStored, before the name is given), so that a start after a kill at that moment
// finds the take in place and removes its hidden files rather than putting it in a second time.
TELLORA_SOUNDS_EXPORT QString storedMark(const QString& hiddenFile);
TELLORA_SOUNDS_EXPORT bool writeDownStored(const QString& hiddenFile, const QString& stored);
// Before the first byte of the working copy (at working, that file) the take's bytes are copied
// into beside its stored name: written down beside its hidden files, so that a start after a kill
// during the copy removes that copy, where it is still that file, with the take's hidden files.
TELLORA_SOUNDS_EXPORT bool writeDownWorkingFile(
    const QString& hiddenFile, const QString& working, const platform::files::FileIdentity& identity);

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
