#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/IClassFactory.h"

namespace platform::com {

// The class factory of one creatable class T. Aggregation is not offered.
template <class T> class ClassFactory final : public ComObject<IClassFactory> {
public:
    ClassFactory()
        : ComObject(WithoutModuleLock {})
    {
    }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return createInstance<T>(riid, object);
    }

    HRESULT LockServer(BOOL lock) override
    {
        if (lock)
            ServerModule::lock();
        else
            ServerModule::unlock();
        return S_OK;
    }
};

// The body of DllGetClassObject for a library that serves the one class T under `served`.
template <class T>
HRESULT getClassObject(REFCLSID served, REFCLSID requested, REFIID riid, void** object) noexcept
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (requested != served)
        return CLASS_E_CLASSNOTAVAILABLE;
    return createInstance<ClassFactory<T>>(riid, object);
}

} // namespace platform::com
