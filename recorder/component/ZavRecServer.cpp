// The exports of libzav-rec.so: the class factory of CoVoiceRecorder, the unload check and
// self-registration.

#include "component/KVoiceRecorder.h"
#include "component/ZavRecRegistration.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ServerExports.h"
#include "platform/com/ServerModule.h"

using platform::com::ServerModule;

// The class factory makes KVoiceRecorder objects and is asked for by the class ID
// CLSID_CoVoiceRecorder.
COM_SERVER_EXPORT HRESULT DllGetClassObject(const GUID& clsid, const GUID& iid, void** object)
{
    return platform::com::getClassObject<zavrec::KVoiceRecorder>(CLSID_CoVoiceRecorder, clsid, iid, object);
}

COM_SERVER_EXPORT HRESULT DllCanUnloadNow()
{
    return ServerModule::canUnloadNow();
}

COM_SERVER_EXPORT HRESULT DllRegisterServer()
{
    // registerZavRec is noexcept, so the catch serves the evaluation of its path argument. No
    // exception may cross a COM export, so it becomes a failure code.
    try {
        return zavrec::registerZavRec(ServerModule::path());
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

COM_SERVER_EXPORT HRESULT DllUnregisterServer()
{
    try {
        return zavrec::unregisterZavRec(ServerModule::path());
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}
