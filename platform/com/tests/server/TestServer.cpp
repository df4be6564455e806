/*
 * A small COM server with one class, loaded by the tests as a shared library. Clients come in
 * through DllGetClassObject, which gives out a factory for TestGreeter; the registration exports
 * write and remove the keys by which that class is found. Methods answer with result codes, and
 * those whose work may throw run it inside callGuarded.
 */
#include <stdexcept>

#include "platform/com/ServerExports.h"
#include "platform/com/ServerRegistration.h"
#include "platform/com/tests/server/TestServerInterfaces.h"

using namespace platform::com;

namespace {

class TestGreeter final : public ComObject<ITestGreeter, IConnectionPointContainer> {
public:
    HRESULT Greet(BSTR name, BSTR* greeting) override
    {
        if (!greeting)
            return E_POINTER;
        return callGuarded([&] {
            *greeting = bstrFromUtf8("Hello, " + bstrToUtf8(name) + "!");
            return S_OK;
        });
    }

    HRESULT Add(INT a, INT b, INT* sum) override
    {
        if (!sum)
            return E_POINTER;
        *sum = a + b;
        return S_OK;
    }

    HRESULT Explode() override
    {
        // The return type is spelled out because a lambda that only throws would be deduced as
        // returning void.
        return callGuarded([]() -> HRESULT { throw std::runtime_error("boom"); });
    }

    HRESULT RaiseGreeted(INT value) override
    {
        return callGuarded([&] {
            return fEvents.fire(kGreetedEvent, { ComVariant(value), ComVariant("greeted") });
        });
    }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override
    {
        // The out pointer is cleared although the call fails, so the caller is not left with a
        // stale value.
        if (points)
            *points = nullptr;
        return E_NOTIMPL;
    }

    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override
    {
        return ConnectionPoint::find(riid, point, { &fEvents });
    }

private:
    ConnectionPoint fEvents { *this, DIID_ITestGreeterEvents };
};

} // namespace

COM_SERVER_EXPORT HRESULT DllGetClassObject(const GUID& clsid, const GUID& iid, void** object)
{
    return getClassObject<TestGreeter>(CLSID_TestGreeter, clsid, iid, object);
}

COM_SERVER_EXPORT HRESULT DllCanUnloadNow()
{
    return ServerModule::canUnloadNow();
}

COM_SERVER_EXPORT HRESULT DllRegisterServer()
{
    const HRESULT hr = registerInprocServer(CLSID_TestGreeter, "TestGreeter Class", ServerModule::path());
    // The ProgID is written only once the class is registered, so a failure there adds no name for
    // a missing class.
    return FAILED(hr) ? hr : registerProgId(kTestGreeterProgId, "TestGreeter Class", CLSID_TestGreeter);
}

COM_SERVER_EXPORT HRESULT DllUnregisterServer()
{
    const HRESULT hr = unregisterInprocServer(CLSID_TestGreeter);
    // Runs even if the first removal failed, so that as much as possible is removed; the first
    // failure is the one returned.
    const HRESULT progId = unregisterProgId(kTestGreeterProgId);
    return FAILED(hr) ? hr : progId;
}
