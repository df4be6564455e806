#pragma once

#include "addin-pages/AddinPagesExport.h"

class QWidget;

namespace tellora {

// Keeps a panel at its present distances from its parent's right and bottom edges whenever the
// parent is resized, so that it grows and shrinks with the window (anchored on all four sides).
TELLORA_ADDIN_PAGES_EXPORT void anchorToParentEdges(QWidget* panel);
// Keeps a control at its present distance from its parent's right edge whenever the parent is
// resized: it moves with that edge and keeps its size (anchored right and top).
TELLORA_ADDIN_PAGES_EXPORT void keepAtParentsRightEdge(QWidget* control);

} // namespace tellora
