#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "common/IDirectoryInfo.h"

namespace tellora {

// The user's library of sound effects: "Tellora/Sounds" under the application-data folder, with
// the sound files and the generated catalogue page "sounds.html".
class TELLORA_ADDIN_PAGES_EXPORT SoundEffect {
public:
    // The library folder, made (with its parents) when it does not exist; a new handle each call.
    static IDirectoryInfoPtr getEffectsDir();
};

} // namespace tellora
