#pragma once

#include "platform/com/HResult.h"

namespace platform::com {

// Runs the body of an interface method: its HRESULT is the result, and any exception becomes
// E_UNEXPECTED, because no exception may leave an interface method (the caller may be another
// library, and it speaks only HRESULTs).
//
//     HRESULT Recorder::getState(TRecorderState* state)
//     {
//         return callGuarded([&] { ...; return S_OK; });
//     }
template <class Body> HRESULT callGuarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // namespace platform::com
