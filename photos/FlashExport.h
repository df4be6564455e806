#pragma once

#include "photos/PhotosExport.h"

namespace tellora {

// Lets photo shows build Flash movies: installs the starter of FotoPlayList2 that runs each build
// on a FlashWorker and reports the worker's error the way the show's export reports its own.
// The programs call it once at start-up; until then a show's movie export fails with a report.
TELLORA_PHOTOS_EXPORT void installFlashExport();

} // namespace tellora
