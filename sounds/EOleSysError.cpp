/*
 * Carries a failed call's HRESULT along with the exception's message.
 */
#include "sounds/EOleSysError.h"

namespace tellora {

EOleSysError::EOleSysError(const QString& message, HRESULT errorCode)
    : Exception(message)
    , fErrorCode(errorCode)
{
}

} // namespace tellora
