#pragma once

#include "sounds/SoundsExport.h"

#include <memory>

namespace tellora {

class IZavForm;

// The window that hosts sounds now: the main window registers itself when it is created, photo
// shows, the Flash maker and the help window ask for it. The reference is kept until replaced or
// until the process ends. Any thread may ask; null while none was set.
TELLORA_SOUNDS_EXPORT void setCurrentZavForm(std::shared_ptr<IZavForm> form);
TELLORA_SOUNDS_EXPORT std::shared_ptr<IZavForm> getCurrentZavForm();

} // namespace tellora
