#pragma once

#include "sounds/SoundsExport.h"

namespace tellora {

// The recorder component is created through the user's registry. A program of the suite that
// starts before any other registered it for this user (a first start of the photo viewer, say)
// registers the component of its own install root (lib/libzav-rec.so) and goes on; a component
// registered already, from wherever, is left as it is. Answers whether the component is
// registered afterwards; a failure is logged, and Record then reports the missing component.
TELLORA_SOUNDS_EXPORT bool registerRecorderIfMissing();

} // namespace tellora
