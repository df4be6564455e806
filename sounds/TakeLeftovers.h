#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"

#include <QString>
#include <QStringList>

namespace tellora {

// What writers left behind when their program ended in the middle of a file: the hidden working
// files our writers make beside a file they write (".<name>.XXXXXX" of a WMA take or a conversion,
// ".<name>.copy-<hex>" of a copy or a save; platform/files/InProgressFile.h). A file some process
// still writes is never taken for a leftover.
namespace TakeLeftovers {

// The largest unfinished ".<name>.XXXXXX" file written for target that no process writes any more
// (the part of a WMA take its writer finished); null when there is none.
TELLORA_SOUNDS_EXPORT IFileInfoPtr unfinishedPartOf(const IFileInfoPtr& target);

// Removes the working files in folder that nobody writes any more and that stand beside a file
// of ours (a sound, a picture, a show, a document), except those in keep. Answers what it
// removed.
TELLORA_SOUNDS_EXPORT QStringList removeAbandoned(const QString& folder, const QStringList& keep);

} // namespace TakeLeftovers

} // namespace tellora
