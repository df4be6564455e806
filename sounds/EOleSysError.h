#pragma once

#include "common/Exception.h"
#include "platform/com/HResult.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// A COM call that failed where the program cannot go on without it, such as creating the
// recorder component: the message says why, ErrorCode keeps the HRESULT.
class TELLORA_SOUNDS_EXPORT EOleSysError : public Exception {
public:
    EOleSysError(const QString& message, HRESULT errorCode);

    HRESULT ErrorCode() const { return fErrorCode; }

private:
    HRESULT fErrorCode;
};

} // namespace tellora
