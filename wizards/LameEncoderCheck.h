#pragma once

#include "wizards/WizardsExport.h"

#include <QString>
#include <functional>

namespace tellora {

// Whether MP3 recording lacks its encoder: the encoder setting names no file, or one that is not
// there, or names our interface library while the distribution's libmp3lame cannot be loaded.
TELLORA_WIZARDS_EXPORT bool lameEncoderMissing();

// Why the file the user chose cannot serve as the MP3 encoder, in words for the user; empty when
// it can. It must be an encoder library that loads with all of the encoder's entry points (it is
// loaded only once its table shows them), and our interface library also needs the distribution's
// libmp3lame, of the package `package`. Reads and loads the file: never call it on a window's
// thread.
TELLORA_WIZARDS_EXPORT QString whyNoMp3Encoder(const QString& library, const QString& package);

// Whether libmp3lame loads now; asked afresh each time (an installation may have just added
// it). Tests give their own answer; null restores the real probe.
TELLORA_WIZARDS_EXPORT bool libmp3lameLoads();
TELLORA_WIZARDS_EXPORT void setLibmp3lameProbe(std::function<bool()> probe);

} // namespace tellora
