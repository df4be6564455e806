#pragma once

#include "sounds/SoundsExport.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tellora {

// The files of a take that runs without a record (the journal could not be written, or had no
// room), hidden beside the name it is to be stored under: ".<stem>.take-<hex><extension>"
// (RunningTake), the recorder's ".trans.wav" twin of a working WAV, and the WMA writer's working
// file beside its WMA. Each file the take makes carries the suite's mark naming the file itself
// and the process that runs the take (the writer's part carries the writer's own mark and lock), so
// that the file itself proves that a take of this suite made it and whether anybody still writes
// it. A start
// after that program ended (killed, the power lost) puts the take in once, as any recovered take,
// and removes its hidden files; where the file system keeps no marks nothing proves them the
// suite's, and the user is told where they are instead.
namespace HiddenTakes {

// Makes the file at path exclusively (mode 0600, never an existing name) and marks it as this
// process's take's; false with errno set when it cannot be made. With opened, the file is left
// open for reading and writing, its descriptor put there.
TELLORA_SOUNDS_EXPORT bool make(const QString& path, int* opened = nullptr);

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
