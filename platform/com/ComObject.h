#pragma once

#include <atomic>
#include <concepts>
#include <new>
#include <tuple>
#include <utility>

#include "platform/com/ComPtr.h"
#include "platform/com/Guarded.h"
#include "platform/com/IUnknown.h"
#include "platform/com/ServerModule.h"

namespace platform::com {

// The reusable part of an object that implements the interfaces `Interfaces...`: an atomic
// reference count, QueryInterface over the listed interfaces (and IUnknown through the first),
// and the server's lock while the object lives.
//
//     class Greeter : public ComObject<IGreeter, IConnectionPointContainer> { ... };
//
// Objects are created with createInstance (for a class factory) or makeComObject; they start
// with no reference and are deleted by the Release that drops the last one. Override
// findInterface to answer more identifiers (an event sink answers its event interface's).
template <class... Interfaces> class ComObject : public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0, "a ComObject implements at least one interface");
    using PrimaryInterface = std::tuple_element_t<0, std::tuple<Interfaces...>>;

public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = findInterface(riid);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override
    {
        const ULONG remaining = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (remaining == 0)
            delete this;
        return remaining;
    }

    // The object's identity: the IUnknown that QueryInterface(IID_IUnknown) gives.
    IUnknown* identity() { return static_cast<PrimaryInterface*>(this); }

protected:
    ComObject() { ServerModule::lock(); }

    // For objects that must not keep the library loaded by living (class factories, which a
    // client may cache; LockServer is how it keeps the library).
    struct WithoutModuleLock { };
    explicit ComObject(WithoutModuleLock)
        : fHoldsModuleLock(false)
    {
    }

    virtual ~ComObject()
    {
        if (fHoldsModuleLock)
            ServerModule::unlock();
    }

    virtual void* findInterface(REFIID riid)
    {
        if (riid == IID_IUnknown)
            return identity();
        void* found = nullptr;
        ((found = (found == nullptr && riid == Interfaces::iid) ? static_cast<Interfaces*>(this) : found),
            ...);
        return found;
    }

private:
    std::atomic<ULONG> fRefCount { 0 };
    bool fHoldsModuleLock = true;
};

// Creates a T and hands out `riid` of it, as IClassFactory::CreateInstance does. When T has
// `HRESULT finalConstruct()`, it runs once the object holds a reference, and a failure (or an
// exception) ends the creation with that result. Never throws.
template <class T, class... Args> HRESULT createInstance(REFIID riid, void** object, Args&&... args) noexcept
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    T* instance = nullptr;
    try {
        instance = new T(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
    instance->AddRef();
    HRESULT hr = S_OK;
    if constexpr (requires(T & t) {
                      {
                          t.finalConstruct()
                          } -> std::same_as<HRESULT>;
                  })
        hr = callGuarded([&] { return instance->finalConstruct(); });
    if (SUCCEEDED(hr))
        hr = instance->QueryInterface(riid, object);
    instance->Release();
    return hr;
}

// A new T held by a ComPtr, for objects made inside one library (event sinks, tests). Throws
// what T's constructor throws.
template <class T, class... Args> ComPtr<T> makeComObject(Args&&... args)
{
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace platform::com
