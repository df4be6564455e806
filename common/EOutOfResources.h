#pragma once

#include "common/CommonExport.h"
#include "common/Exception.h"

namespace tellora {

// The system could not give what an operation needed (memory for a picture, a handle). Callers
// that retry treat it as passing: trying again at once may succeed.
class TELLORA_COMMON_EXPORT EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

} // namespace tellora
