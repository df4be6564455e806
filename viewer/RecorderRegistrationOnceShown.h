#pragma once

#include "viewer/ViewerExport.h"

namespace tellora {

class TfoFotoShow2;

// The recorder component is needed first when the user plays or records a comment. A first start
// registers it (a dozen registry keys, each committed to disk), which would hold back the photo
// the user opened the viewer for: the registration waits until the window has shown its first
// picture (or given up on it), and at most two seconds.
TELLORA_VIEWER_EXPORT void registerRecorderOnceShown(TfoFotoShow2& window);

} // namespace tellora
