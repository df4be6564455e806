#pragma once

#include "common/CommonExport.h"
#include "common/Exception.h"

namespace tellora {

// A file could not be read, written or copied.
class TELLORA_COMMON_EXPORT EInOutError : public Exception {
public:
    using Exception::Exception;
};

} // namespace tellora
