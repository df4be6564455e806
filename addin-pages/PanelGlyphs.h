#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "common/SystemUtils.h"

#include <QImage>

namespace tellora {

// The two-colour glyphs of the tray panels' small buttons and icons that the resources do not
// hold, drawn black on white without smoothing so that OzBiColorTransButton recolours them exactly
// (its foreground black, 0).
enum class PanelGlyph { Play, Stop, Stopwatch, Calendar };

TELLORA_ADDIN_PAGES_EXPORT QImage panelGlyph(PanelGlyph kind);

// The colour in which the build draws the two-colour icons of the resources, on white: a button
// showing one starts with it as its foreground, so that a skin's colour replaces it exactly.
constexpr TColor kTrayIconColour = 0x676A69;

// A two-colour icon the build drew into the resources, by its name ("EMAIL", "FACEBOOK16").
TELLORA_ADDIN_PAGES_EXPORT QImage trayIcon(const char* name);

} // namespace tellora
