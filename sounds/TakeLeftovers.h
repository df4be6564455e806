#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"

#include <QString>

namespace tellora {

// What writers left behind when their program ended in the middle of a file: the hidden
// in-progress files our writers make beside a file they write (".<name>.XXXXXX" of a WMA take or
// conversion, ".<name>.copy-<n>" of a copy or save). A file some process still writes is never
// taken for a leftover.
namespace TakeLeftovers {

// The largest unfinished in-progress file written for target that no process writes any more
// (the part of a WMA take its writer finished); null when there is none.
TELLORA_SOUNDS_EXPORT IFileInfoPtr unfinishedPartOf(const IFileInfoPtr& target);

} // namespace TakeLeftovers

} // namespace tellora
