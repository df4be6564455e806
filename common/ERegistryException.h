#pragma once

#include "common/CommonExport.h"
#include "common/Exception.h"

namespace tellora {

// A registry write that could not be done.
class TELLORA_COMMON_EXPORT ERegistryException : public Exception {
public:
    using Exception::Exception;
};

} // namespace tellora
