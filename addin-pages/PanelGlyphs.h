#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QImage>

namespace tellora {

// The two-colour glyphs of the tray panels' small buttons and icons, drawn black on white without
// smoothing so that OzBiColorTransButton recolours them exactly (its foreground black, 0).
enum class PanelGlyph { Play, Stop, Stopwatch, Email, Facebook, Calendar };

TELLORA_ADDIN_PAGES_EXPORT QImage panelGlyph(PanelGlyph kind);

} // namespace tellora
