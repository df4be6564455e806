#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "platform/com/HResult.h"
#include "platform/com/IUnknown.h"

namespace platform::com {

// Holds one reference to an interface (or to a ComObject): AddRef on copy, Release on
// destruction.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) { }
    // Takes a new reference; see adopt() for a pointer whose reference is handed over.
    explicit ComPtr(T* pointer)
        : fPointer(pointer)
    {
        if (fPointer)
            fPointer->AddRef();
    }
    ComPtr(const ComPtr& other)
        : ComPtr(other.fPointer)
    {
    }
    ComPtr(ComPtr&& other) noexcept
        : fPointer(std::exchange(other.fPointer, nullptr))
    {
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> ComPtr(const ComPtr<U>& other)
        : ComPtr(static_cast<T*>(other.get()))
    {
    }
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& other)
    {
        ComPtr(other).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr(std::move(other)).swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    static ComPtr adopt(T* pointer)
    {
        ComPtr result;
        result.fPointer = pointer;
        return result;
    }

    T* get() const { return fPointer; }
    T* operator->() const { return fPointer; }
    T& operator*() const { return *fPointer; }
    explicit operator bool() const { return fPointer != nullptr; }

    // Releases the held reference and gives the slot for an [out] parameter.
    T** put()
    {
        reset();
        return &fPointer;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    T* detach() noexcept { return std::exchange(fPointer, nullptr); }
    void reset() noexcept
    {
        if (T* old = std::exchange(fPointer, nullptr))
            old->Release();
    }
    void swap(ComPtr& other) noexcept { std::swap(fPointer, other.fPointer); }

    // QueryInterface for U by its `iid`.
    template <class U> HRESULT as(ComPtr<U>& other) const
    {
        if (!fPointer)
            return E_POINTER;
        return fPointer->QueryInterface(U::iid, other.putVoid());
    }
    template <class U> ComPtr<U> as() const
    {
        ComPtr<U> other;
        as(other);
        return other;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.fPointer == b.fPointer; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.fPointer == nullptr; }

private:
    T* fPointer = nullptr;
};

} // namespace platform::com
