#pragma once

#include "common/Exception.h"
#include "platform/com/HResult.h"

namespace tellora {

// A COM call that failed where the program cannot go on without it, such as creating the
// recorder component: the message says why, ErrorCode keeps the HRESULT.
class EOleSysError : public Exception {
public:
    EOleSysError(const QString& message, HRESULT errorCode);

    HRESULT ErrorCode() const { return fErrorCode; }

private:
    HRESULT fErrorCode;
};

} // namespace tellora
