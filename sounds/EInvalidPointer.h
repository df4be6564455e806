#pragma once

#include "common/Exception.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// Something the operation needs was not given (no store for a sound, no file for an editor).
class TELLORA_SOUNDS_EXPORT EInvalidPointer : public Exception {
public:
    using Exception::Exception;
};

} // namespace tellora
