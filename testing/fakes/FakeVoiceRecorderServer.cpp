// A server library that serves FakeVoiceRecorder under the recorder component's CLSID, so that a
// test registers it in its private registry and the code under test creates it through
// CoCreateInstance exactly as it creates the real component.
#include "platform/com/ClassFactory.h"
#include "platform/com/ServerExports.h"
#include "platform/com/ServerRegistration.h"
#include "testing/fakes/FakeVoiceRecorder.h"

using namespace platform::com;

COM_SERVER_EXPORT HRESULT DllGetClassObject(const GUID& clsid, const GUID& iid, void** object)
{
    return getClassObject<testing_support::FakeVoiceRecorder>(CLSID_CoVoiceRecorder, clsid, iid, object);
}

COM_SERVER_EXPORT HRESULT DllCanUnloadNow()
{
    return ServerModule::canUnloadNow();
}

COM_SERVER_EXPORT HRESULT DllRegisterServer()
{
    return registerInprocServer(CLSID_CoVoiceRecorder, "CoVoiceRecorder Class", ServerModule::path());
}

COM_SERVER_EXPORT HRESULT DllUnregisterServer()
{
    return unregisterInprocServer(CLSID_CoVoiceRecorder);
}
