#pragma once

#include "sounds/SoundsExport.h"

namespace tellora {

// The recorder component is created through the user's registry. A program of the suite that
// starts before any other registered it for this user (a first start of the photo viewer, say)
// registers the component of its own install root (lib/libzav-rec.so) and goes on; a component
// registered already, from wherever, is left as it is. When the registration cannot be stored
// (the settings file is read-only, or one whose rewriting is refused), the installed component
// serves this process all the same and the next start tries again; the settings' own report
// tells the user that settings are not kept. Answers whether the component can be created
// afterwards; a failure is logged, and Record then reports the missing component.
TELLORA_SOUNDS_EXPORT bool registerRecorderIfMissing();

// The component of this program's install root serves this process whenever the registry names
// none, without reading or writing the registry: a program that must create the recorder before
// it has time to register it (the photo viewer reading its first comment) calls this first and
// registerRecorderIfMissing later. False when no component is installed.
TELLORA_SOUNDS_EXPORT bool serveInstalledRecorder();

} // namespace tellora
