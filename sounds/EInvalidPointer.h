#pragma once

#include "common/Exception.h"

namespace tellora {

// Something the operation needs was not given (no store for a sound, no file for an editor).
class EInvalidPointer : public Exception {
public:
    using Exception::Exception;
};

} // namespace tellora
