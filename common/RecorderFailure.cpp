/*
 * Passes text and cause to the base class and keeps the result.
 */
#include "common/RecorderFailure.h"

namespace tellora {

RecorderFailure::RecorderFailure(const QString& msg, const std::exception& cause, HRESULT result)
    : MurmexException(msg, 2, cause)
    , fResult(result)
{
}

} // namespace tellora
