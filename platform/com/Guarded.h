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

// The twin for bodies that answer nothing: callbacks on the component's own threads (graph
// events, converter ends) and destructors, where an exception has nowhere to go and must not end
// the thread or the program. It is dropped.
template <class Body> void callGuardedVoid(Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

} // namespace platform::com
