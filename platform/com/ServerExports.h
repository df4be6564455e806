#pragma once

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

// The four functions a server library exports by name. A server defines them with
// COM_SERVER_EXPORT so that they stay visible when the rest of the library is built with hidden
// symbols (tellora_com_server in CMake does that):
//
//     COM_SERVER_EXPORT HRESULT DllCanUnloadNow() { return platform::com::ServerModule::canUnloadNow(); }
#define COM_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

COM_SERVER_EXPORT HRESULT DllGetClassObject(const GUID& clsid, const GUID& iid, void** object);
COM_SERVER_EXPORT HRESULT DllCanUnloadNow();
COM_SERVER_EXPORT HRESULT DllRegisterServer();
COM_SERVER_EXPORT HRESULT DllUnregisterServer();

namespace platform::com {

// The exports as the loader finds them with dlsym.
using DllGetClassObjectFunction = HRESULT (*)(const GUID& clsid, const GUID& iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

} // namespace platform::com
