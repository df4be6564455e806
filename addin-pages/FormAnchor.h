#pragma once

#include "addin-pages/AddinPagesExport.h"

class QWidget;

namespace tellora {

// Keeps a panel at its present distances from its parent's right and bottom edges whenever the
// parent is resized, so that it grows and shrinks with the window (anchored on all four sides).
TELLORA_ADDIN_PAGES_EXPORT void anchorToParentEdges(QWidget* panel);

} // namespace tellora
