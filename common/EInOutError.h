#pragma once

#include "common/Exception.h"

namespace tellora {

// A file could not be read, written or copied.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

} // namespace tellora
