#pragma once

#include "common/Exception.h"

namespace tellora {

// A registry write that could not be done.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

} // namespace tellora
