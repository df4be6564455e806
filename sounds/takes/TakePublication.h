#pragma once

#include "common/FileStamp.h"
#include "sounds/SoundsExport.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace platform::files {
class InProgressFile;
}

namespace tellora {

// Puts the whole file of a take where the user keeps it, once: the step after which the take is
// where it belongs and before which nothing of it is there (sounds/takes/TakeLife.h, 4).
//
// The file gets the first name of its family that no file holds (TakeNames), given in a way that
// refuses an existing name (platform/files/NameWithoutReplacing.h), or, where the user agreed
// that the take replaces a file, that file's name, and only while it is still the file that was
// there when the take began. Where the file and the folder share a file system the file is
// renamed; elsewhere, and where its bytes are to be written anew (a PCM take given its sizes, a
// WMA take its writer never finished), they are written into a working file beside the name,
// synced, and that is named. Where the folder keeps no links nor marks (FAT, exFAT), a file is
// written into its name once: the name made exclusively and filled from the file (bytes written
// anew are first written whole in the take's record), or, to replace a file, a working copy
// beside it renamed over it. A new file gets the mode any new file of the user's gets; a replacing
// one the owner and mode of the file it replaces. Before the file gets a name, the caller writes
// down which file it is (writeDown), so that a start after a kill tells a take that is in place
// from one that is not.
namespace TakePublication {

// What is put in place: the file at `path` as it is, or the bytes `fill` writes into an empty
// working file (answering false with why when it cannot).
struct Source {
    QString path;
    std::function<bool(platform::files::InProgressFile& out, QString* why)> fill;
    // The take's record (its folder), where `fill` writes the bytes whole first when the folder
    // they go to keeps no links nor marks (a FAT or exFAT stick): they are then put in place from
    // there as a file at `path` is, the folder's disk taking them once. Empty, or where the
    // record has no room for them: they are written into a working file beside the name.
    QString staging;
};

// Where: the first free name of `name`'s family in `folder`, or over the file named `name` there
// when `replaces` says which file that was at the take's start (a file changed or put there
// since is not replaced: the take then takes a free name of its own).
struct Destination {
    QString folder;
    QString name;
    std::optional<FileStamp> replaces;
    // The names to try in turn, when not the family of `name` (TakeNames): family(0), family(1)...
    std::function<QString(qint64)> family;
    // The mark the file carries from before it gets its name (markFor): says that a take of the
    // suite's made it, and which. Where its file system keeps no marks, the digest of its bytes is
    // written down instead. Empty: no mark.
    QString mark;
};

// Which file a take became, as a later start checks it: the file's identity, and where the file
// system keeps no birth time (which alone makes an identity proof) its size and a digest of its
// bytes.
struct Published {
    QString path;
    FileIdentity identity;
    qint64 size = -1;
    QByteArray digest;

    // Whether the file at path is this one.
    bool isInPlace() const;
};

// Called before the file gets the name; false when what it is could not be written down: the file
// is not named then.
using WriteDown = std::function<bool(const Published&)>;

struct Result {
    // The file's path once it is in place; empty when it is not.
    QString file;
    // Why not, in the system's words, and the errno it came from (0 when none).
    QString why;
    int error = 0;

    bool placed() const { return !file.isEmpty(); }
};

// Called with the path of the hidden working file beside the name before the file is made, where
// the file is copied rather than renamed: what a later start removes it by after a kill, where no
// birth time nor mark says whose it is (a random name written down before anything bore it). A
// note that cannot be written does not hold the take back.
using WriteDownWorking = std::function<void(const Published&)>;

// Never throws. The source stays as it was when the file is not placed.
TELLORA_SOUNDS_EXPORT Result publish(const Source& source, const Destination& to, const WriteDown& writeDown,
    const WriteDownWorking& writeDownWorking = {});

// The moments between which a publication may be cut (for tests that end a program there): the
// caller wrote down which file the take becomes; the file has its name.
enum class Step { WrittenDown, Named };
using StepObserver = void (*)(Step);
// Called at each step of every publication of the process; null for none.
TELLORA_SOUNDS_EXPORT void setStepObserver(StepObserver observer);

// The mark of the file a take puts in place from the record in recordFolder: the name the record
// was made with (the same while it is made or removed).
TELLORA_SOUNDS_EXPORT QString markFor(const QString& recordFolder);
// What the mark on the file at path says (never following a link); nothing when it carries none.
TELLORA_SOUNDS_EXPORT std::optional<QString> markOn(const QString& path);
// What finishPrefix did with the name.
enum class Prefix {
    Finished, // it held the first bytes of the whole file and now holds all of them, synced
    NotAPrefix, // it is no regular file (or none) holding the whole file's first bytes and no more
    Unread, // it (or the whole file) could not be read: whether it holds the take's first bytes is unknown
    Unfilled, // it holds the whole file's first bytes and no more, and cannot take the rest
};
// Fills the regular file at named, which holds the first bytes of the file at whole and no more
// (a name a kill, or a disk pulled out, left half filled), with the rest of them, and syncs it. why
// says why when it is Unread or Unfilled.
TELLORA_SOUNDS_EXPORT Prefix finishPrefix(const QString& whole, const QString& named, QString* why);

// A digest of the file's bytes, or empty when it cannot be read.
TELLORA_SOUNDS_EXPORT QByteArray contentDigest(const QString& path);

} // namespace TakePublication

} // namespace tellora
