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
// preview the skin gallery shows. Needs a Qt GUI application for the JPEG writer.
TELLORA_ADDIN_PAGES_EXPORT std::vector<Entry> entries();

} // namespace tellora::built_in_skin
