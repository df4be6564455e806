#pragma once

#include "viewer/ViewerExport.h"

#include <QStringList>

namespace tellora {

// The working files that programs of the suite killed in the middle of a file left in the folder
// the viewer opens (the turn of a photo, the save of a show), removed as the viewer starts: only
// files whose mark proves them the suite's and that nobody writes any more (sounds/takes/
// TakeLeftovers.h); a user's file of a similar name stays, whatever it holds.
//
// The folder is read on a thread of its own, never the window's: a folder on a share that does not
// answer holds up neither the window nor the program's end, which does not wait for the sweep.
namespace leftover_sweep {

// The folder of the file the viewer was started on (its first argument); empty when it was started
// on none. Told from the name alone: nothing of the file system is asked.
TELLORA_VIEWER_EXPORT QString folderOf(const QStringList& arguments);

// Starts the sweep of folder (nothing for an empty one) and returns at once.
TELLORA_VIEWER_EXPORT void start(const QString& folder);

} // namespace leftover_sweep

} // namespace tellora
