#pragma once

#include "platform/com/Com.h"

// What the test server offers: one class with one small custom interface and one event
// interface raised by dispid.
inline constexpr CLSID CLSID_TestGreeter = platform::com::makeGuid("{6E0C2E52-4C1B-4F4A-9D0B-2B8F7F3A91C4}");
inline constexpr IID DIID_ITestGreeterEvents
    = platform::com::makeGuid("{0D7A4B63-18E2-4C55-A1F6-5B93C2E4D870}");
inline constexpr char kTestGreeterProgId[] = "tellora.TestGreeter.1";

inline constexpr DISPID kGreetedEvent = 1;

class ITestGreeter : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{A3F1C9D2-7B45-4E8A-9C61-0F2D4B7E8A13}");

    // "Hello, <name>!" as a new BSTR.
    virtual HRESULT Greet(BSTR name, BSTR* greeting) = 0;
    virtual HRESULT Add(INT a, INT b, INT* sum) = 0;
    // Throws inside; must come back as E_UNEXPECTED.
    virtual HRESULT Explode() = 0;
    // Raises kGreetedEvent with `value` (VT_I4) and the text "greeted" (VT_BSTR).
    virtual HRESULT RaiseGreeted(INT value) = 0;

protected:
    ~ITestGreeter() = default;
};
