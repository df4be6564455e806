/*
 * Writes and removes the registry entries through which the office programs find the add-in: the
 * class and its ProgID, the type library with its interface, and the entry for each host.
 * Registering stops at the first failure and reaches the hosts last, so they are pointed only at a
 * class already registered. Unregistering tries every step whatever the others return.
 */
#include "addin/ZavForMSORegistration.h"

#include "addin/ZavForMSOIdentifiers.h"
#include "platform/com/ServerRegistration.h"
#include "platform/office/pack/Registration.h"
#include "platform/registry/Registry.h"

#include <string>
#include <vector>

namespace tellora::addin {

using platform::com::guidToString;
using platform::registry::Hive;
using platform::registry::Registry;

namespace {

// Both a key name under the type library and the interface's Version value; the two must agree for
// the interface to lead to its library.
constexpr char kTypeLibVersion[] = "1.0";
constexpr char kClassDescription[] = "Tellora_MSO";

std::string typeLibKey()
{
    return "TypeLib\\" + guidToString(LIBID_ZavForMSO);
}

std::string interfaceKey()
{
    return "Interface\\" + guidToString(IID_ITellora_MSO);
}

std::string classKey()
{
    return "CLSID\\" + guidToString(CLSID_Tellora_MSO);
}

std::vector<std::string> hosts()
{
    return { std::begin(kAddInHosts), std::end(kAddInHosts) };
}

void set(const std::string& key, const std::string& name, const std::string& value)
{
    Registry::setValue(Hive::ClassesRoot, key, name, platform::registry::Value(value));
}

} // namespace

HRESULT registerZavForMSO(const std::filesystem::path& module) noexcept
{
    HRESULT hr = platform::com::registerInprocServer(CLSID_Tellora_MSO, kClassDescription, module);
    if (SUCCEEDED(hr))
        hr = platform::com::registerProgId(kProgId, kClassDescription, CLSID_Tellora_MSO);
    if (FAILED(hr))
        return hr;
    try {
        set(classKey() + "\\ProgID", "", kProgId);
        set(classKey() + "\\TypeLib", "", guidToString(LIBID_ZavForMSO));
        // The library's path ends up under TypeLib, its identifier, 1.0, 0 and linux, where 0 is
        // the neutral language.
        const std::string version = typeLibKey() + "\\" + kTypeLibVersion;
        set(version, "", kTypeLibName);
        set(version + "\\FLAGS", "", "0");
        set(version + "\\HELPDIR", "", module.parent_path().string());
        set(version + "\\0\\linux", "", module.string());
        set(interfaceKey(), "", kInterfaceName);
        set(interfaceKey() + "\\TypeLib", "", guidToString(LIBID_ZavForMSO));
        set(interfaceKey() + "\\TypeLib", "Version", kTypeLibVersion);
    } catch (...) {
        // An exception must not leave a noexcept function, which would end the host process, so it
        // becomes a result code.
        return SELFREG_E_TYPELIB;
    }
    return platform::office::pack::registerAddIn(hosts(), { kProgId, kAddInName, kDescription, 3 });
}

HRESULT unregisterZavForMSO() noexcept
{
    HRESULT hr = platform::com::unregisterInprocServer(CLSID_Tellora_MSO);
    const HRESULT progId = platform::com::unregisterProgId(kProgId);
    const HRESULT addIn = platform::office::pack::unregisterAddIn(hosts(), kProgId);
    HRESULT typeLib = S_OK;
    try {
        Registry::deleteKeyTree(Hive::ClassesRoot, typeLibKey());
        Registry::deleteKeyTree(Hive::ClassesRoot, interfaceKey());
    } catch (...) {
        typeLib = SELFREG_E_TYPELIB;
    }
    // The first failure in the order class, ProgID, type library, add-in is returned: if both the
    // type library and the add-in fail, the caller gets SELFREG_E_TYPELIB.
    for (const HRESULT result : { progId, typeLib, addIn })
        if (SUCCEEDED(hr))
            hr = result;
    return hr;
}

} // namespace tellora::addin
