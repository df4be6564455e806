#pragma once

#include "wizards/WizardsExport.h"

namespace tellora {

// The running counters of a preparation or an upload, zeroed when a preparation starts.
struct TELLORA_WIZARDS_EXPORT UploadProgressInfo {
    int numImages = 0;
    int numAudio = 0;
    int sumBytes = 0;
    int numSteps = 0;
};

} // namespace tellora
