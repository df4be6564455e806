#pragma once

#include "wizards/WizardsExport.h"

#include <functional>

namespace tellora {

// Whether MP3 recording lacks its encoder: the encoder setting names no file, or one that is not
// there, or names our interface library while the distribution's libmp3lame cannot be loaded.
TELLORA_WIZARDS_EXPORT bool lameEncoderMissing();

// Whether libmp3lame loads now; asked afresh each time (an installation may have just added
// it). Tests give their own answer; null restores the real probe.
TELLORA_WIZARDS_EXPORT bool libmp3lameLoads();
TELLORA_WIZARDS_EXPORT void setLibmp3lameProbe(std::function<bool()> probe);

} // namespace tellora
