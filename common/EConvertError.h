#pragma once

#include "common/CommonExport.h"
#include "common/Exception.h"

namespace tellora {

// A text could not be converted to the value it should hold.
class TELLORA_COMMON_EXPORT EConvertError : public Exception {
public:
    using Exception::Exception;
};

} // namespace tellora
