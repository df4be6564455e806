/*
 * Forwards both kinds of graph error to one callback, held in an atomic pointer because the event
 * thread reads it.
 */
#include "graph/KDSGraphEx.h"

namespace zavrec::dshow {

KDSGraphEx::KDSGraphEx() = default;

KDSGraphEx::~KDSGraphEx()
{
    stopEventThread();
}

HRESULT KDSGraphEx::setErrorCallback(IGraphErrorCallback* callback)
{
    // Null leaves the installed callback in place, so a callback can be replaced but not removed.
    if (!callback)
        return E_POINTER;
    fErrorCallback = callback;
    return S_OK;
}

void KDSGraphEx::OnInternalError(HRESULT hr, const std::string& description)
{
    if (IGraphErrorCallback* callback = fErrorCallback.load())
        callback->onGraphError(hr, description);
}

void KDSGraphEx::OnDsError(HRESULT hr, const std::string& description)
{
    if (IGraphErrorCallback* callback = fErrorCallback.load())
        callback->onGraphError(hr, description);
}

} // namespace zavrec::dshow
