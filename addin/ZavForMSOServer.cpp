// The exports of libZavForMSO.so: the class factory of the add-in's coclass, the unload check
// and self-registration.

#include "addin/TAddInModule.h"
#include "addin/ZavForMSOIdentifiers.h"
#include "addin/ZavForMSORegistration.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ServerExports.h"
#include "platform/com/ServerModule.h"

using platform::com::ServerModule;

COM_SERVER_EXPORT HRESULT DllGetClassObject(const GUID& clsid, const GUID& iid, void** object)
{
    return platform::com::getClassObject<tellora::addin::TTellora_MSO>(
        tellora::addin::CLSID_Tellora_MSO, clsid, iid, object);
}

COM_SERVER_EXPORT HRESULT DllCanUnloadNow()
{
    // The shared code keeps threads and process-wide state: the library stays once loaded.
    return S_FALSE;
}

COM_SERVER_EXPORT HRESULT DllRegisterServer()
{
    return tellora::addin::registerZavForMSO(ServerModule::path());
}

COM_SERVER_EXPORT HRESULT DllUnregisterServer()
{
    return tellora::addin::unregisterZavForMSO();
}
