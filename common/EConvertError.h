#pragma once

#include "common/Exception.h"

namespace tellora {

// A text could not be converted to the value it should hold.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

} // namespace tellora
