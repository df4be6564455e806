#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"

#include <QString>
#include <QStringList>

namespace tellora {

// What writers left behind when their program ended in the middle of a file: the hidden working
// files our writers make beside a file they write (".<name>.XXXXXX" of a WMA take or a conversion,
// ".<name>.copy-<hex>" of a copy or a save; platform/files/InProgressFile.h). A file some process
// still writes is never taken for a leftover, nor is a file without the system's mark, whatever
// its name: another program's working file, a backup of the user's.
namespace TakeLeftovers {

// The largest unfinished ".<name>.XXXXXX" file written for target that no process writes any more
// (the part of a WMA take its writer finished); null when there is none.
TELLORA_SOUNDS_EXPORT IFileInfoPtr unfinishedPartOf(const IFileInfoPtr& target);

// Removes the disposable working files of the system in folder that nobody writes any more (a
// conversion, a copy or a save cut short; never the part of a take, which waits for its
// recovery). Answers what it removed.
TELLORA_SOUNDS_EXPORT QStringList removeAbandoned(const QString& folder);

} // namespace TakeLeftovers

} // namespace tellora
