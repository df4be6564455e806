#pragma once

#include "sounds/SoundsExport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tellora {

// What writers left behind in a voice folder when their program ended in the middle of a file,
// removed only where its own mark says the suite made it and nobody uses it any more; nothing
// else of the user's, whatever its name.
namespace TakeLeftovers {

// Removes the disposable working files of the system in folder that nobody writes any more (a
// conversion, a copy or a save cut short: the hidden ".<name>.XXXXXX" and ".<name>.copy-<hex>"
// files of platform/files/InProgressFile.h; never the part of a take). Answers what it removed.
TELLORA_SOUNDS_EXPORT QStringList removeAbandoned(const QString& folder);

// Whether the process an earlier build's reservation mark names ("<boot id> <pid>") may still be
// running (the same boot, a process of that id alive). Only for those empty reservations, which
// hold no sound: whether a take's program runs is told by its lock (TakeLock.h).
TELLORA_SOUNDS_EXPORT bool holderMayRun(const QByteArray& mark);

// Earlier builds reserved the name a take was to be stored under when it started, as an empty
// file carrying the suite's mark (the boot and the process that held it). Whether path is such a
// reservation: empty and marked. An empty file without the mark is never one, whatever a note
// says of it.
TELLORA_SOUNDS_EXPORT bool isReservation(const QString& path);
// Whether path is such a reservation whose take ended before it was stored, on the word of its
// mark alone (its process gone), for a reservation no record names. Where a record names it, the
// record's lock tells whether its take's program still runs (a process of the mark's id may be
// another program by now).
TELLORA_SOUNDS_EXPORT bool isAbandonedReservation(const QString& path);
// Removes the abandoned reservations in folder and below it (links not followed); what it removed.
TELLORA_SOUNDS_EXPORT QStringList removeAbandonedReservations(const QString& folder);

} // namespace TakeLeftovers

} // namespace tellora
