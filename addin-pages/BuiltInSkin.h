#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QByteArray>
#include <vector>

// The skin every installation carries, drawn by our own code: the build writes it into the
// install root's skins folder, and an installation that lost it still draws its windows with it.
namespace tellora::built_in_skin {

struct Entry {
    const char* name;
    QByteArray data;
};

// The archive's entries: every picture the skin loader reads, the properties (version 2) and the
// preview the skin gallery shows. Needs a Qt GUI application for the JPEG writer. The large-fonts
// skin is the same skin whose properties ask for the larger font.
TELLORA_ADDIN_PAGES_EXPORT std::vector<Entry> entries(bool largeFonts = false);

// The point size of the large-fonts skin's texts ("font.size").
inline constexpr int kLargeFontSize = 10;

} // namespace tellora::built_in_skin
