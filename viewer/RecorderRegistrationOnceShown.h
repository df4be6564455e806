#pragma once

#include "viewer/ViewerExport.h"

namespace tellora {

class TfoFotoShow2;

// A first start registers the recorder component (a dozen registry keys, each committed to
// disk), which would hold back the photo the user opened the viewer for: the registration waits
// until the window has shown its first picture (or given up on it), and at most two seconds.
// The window reads the first photo's spoken comment through the component before that, so the
// program lets the installed component serve it first (serveInstalledRecorder).
TELLORA_VIEWER_EXPORT void registerRecorderOnceShown(TfoFotoShow2& window);

} // namespace tellora
