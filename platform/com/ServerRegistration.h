#pragma once

#include <filesystem>
#include <string>

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

namespace platform::com {

// The registry entries of an in-process server, in HKEY_CLASSES_ROOT (the user hive's
// Software\Classes). Each answers S_OK or SELFREG_E_CLASS and never throws, so it can be the
// body of DllRegisterServer.

// CLSID\{clsid} with `description` as default value, and its InprocServer32 with `module` as
// default value and ThreadingModel.
HRESULT registerInprocServer(REFCLSID clsid, const std::string& description,
    const std::filesystem::path& module, const std::string& threadingModel = "Apartment") noexcept;
// Removes CLSID\{clsid} with everything below it; the CLSID key itself stays.
HRESULT unregisterInprocServer(REFCLSID clsid) noexcept;

// <progId> with `description` as default value and CLSID = {clsid}; CurVer when `currentVersion`
// is given (for a version-independent ProgID).
HRESULT registerProgId(const std::string& progId, const std::string& description, REFCLSID clsid,
    const std::string& currentVersion = {}) noexcept;
HRESULT unregisterProgId(const std::string& progId) noexcept;

} // namespace platform::com
