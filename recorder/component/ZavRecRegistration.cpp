/*
 * Writes and removes the COM registration of the voice recorder class under the classes root: its
 * application id, its class with two ProgIDs, and its type library with the interface. Small
 * helpers build the key paths from the GUIDs, so registering and unregistering name the same keys.
 * Each step runs through registering, which turns any exception into a self-registration code.
 * registerZavRec stops at the first failing step, while unregisterZavRec tries all three and then
 * reports the first failure.
 */
#include "component/ZavRecRegistration.h"

#include <string>

#include "platform/com/Guid.h"
#include "platform/registry/Registry.h"
#include "zavrec/VoiceRecorder.h"

namespace zavrec {

using platform::com::guidToString;
using platform::registry::Hive;
using platform::registry::Registry;
using platform::registry::Value;

namespace {

constexpr char kClassDescription[] = "CoVoiceRecorder Class";
constexpr char kTypeLibHelp[] = "VoiceRecorder 1.0 Type Library";
// Serves both as the name of the version key below the type library and as the interface's
// "Version" value; the two have to agree for the interface to lead to its library.
constexpr char kTypeLibVersion[] = "1.0";

// The application id is the type library's GUID, used a second time. The text is made on the first
// call and kept.
const std::string& appId()
{
    static const std::string id = guidToString(LIBID_VoiceRecorderLib);
    return id;
}

// "<key>\<name>", a key below another. (Built by appending: GCC 12 warns wrongly of a literal
// added to a temporary string.)
std::string subKey(std::string key, const char* name)
{
    // The key is taken by value and extended in place, so the caller's string is unchanged: "A"
    // and "CLSID" give "A\CLSID".
    key += '\\';
    key += name;
    return key;
}

std::string classKey()
{
    return "CLSID\\" + guidToString(CLSID_CoVoiceRecorder);
}

std::string appIdKey()
{
    return "AppID\\" + appId();
}

// Only the file name counts: a module at /opt/app/rec.so gives "AppID\rec.so", whatever its
// directory.
std::string moduleAppIdKey(const std::filesystem::path& module)
{
    return "AppID\\" + module.filename().string();
}

std::string typeLibKey()
{
    return "TypeLib\\" + guidToString(LIBID_VoiceRecorderLib);
}

std::string interfaceKey()
{
    return "Interface\\" + guidToString(IID_IVoiceRecorder);
}

void set(const std::string& key, const std::string& name, const std::string& value)
{
    Registry::setValue(Hive::ClassesRoot, key, name, Value(value));
}

// The callers are noexcept, so an exception that got past this point would end the process. What
// the body wrote before it threw stays in the registry; nothing is rolled back.
template <class Body> HRESULT registering(HRESULT failure, Body&& body) noexcept
{
    try {
        body();
        return S_OK;
    } catch (...) {
        return failure;
    }
}

// Writes two keys: one named by the id, and one named by the module file, whose "AppID" value
// leads back to that id.
HRESULT registerAppId(const std::filesystem::path& module) noexcept
{
    return registering(SELFREG_E_CLASS, [&] {
        set(appIdKey(), "", "vrec");
        set(moduleAppIdKey(module), "AppID", appId());
    });
}

// The module must have the same file name as at registration, otherwise its own key is not the one
// removed.
HRESULT unregisterAppId(const std::filesystem::path& module) noexcept
{
    return registering(SELFREG_E_CLASS, [&] {
        Registry::deleteKeyTree(Hive::ClassesRoot, appIdKey());
        Registry::deleteKeyTree(Hive::ClassesRoot, moduleAppIdKey(module));
    });
}

// Links names and class in both directions: each ProgID holds the CLSID, and the class key names
// both ProgIDs. "CurVer" leads from the version-independent name to the current one.
HRESULT registerClass(const std::filesystem::path& module) noexcept
{
    return registering(SELFREG_E_CLASS, [&] {
        const std::string clsid = guidToString(CLSID_CoVoiceRecorder);
        const std::string libid = guidToString(LIBID_VoiceRecorderLib);
        set(ProgID_CoVoiceRecorder, "", kClassDescription);
        set(subKey(ProgID_CoVoiceRecorder, "CLSID"), "", clsid);
        set(VersionIndependentProgID_CoVoiceRecorder, "", kClassDescription);
        set(subKey(VersionIndependentProgID_CoVoiceRecorder, "CLSID"), "", clsid);
        set(subKey(VersionIndependentProgID_CoVoiceRecorder, "CurVer"), "", ProgID_CoVoiceRecorder);

        // A registration left by an older build may hold entries this one does not write.
        Registry::deleteKeyTree(Hive::ClassesRoot, classKey());
        set(classKey(), "", kClassDescription);
        set(classKey(), "AppID", appId());
        set(classKey() + "\\ProgID", "", ProgID_CoVoiceRecorder);
        set(classKey() + "\\VersionIndependentProgID", "", VersionIndependentProgID_CoVoiceRecorder);
        // This entry is a bare key that carries no value, hence createKey and not set.
        Registry::createKey(Hive::ClassesRoot, classKey() + "\\Programmable");
        set(classKey() + "\\InprocServer32", "", module.string());
        set(classKey() + "\\InprocServer32", "ThreadingModel", "Apartment");
        set(classKey() + "\\TypeLib", "", libid);
    });
}

// Needs no module path, because these keys depend only on the ProgIDs and the CLSID.
HRESULT unregisterClass() noexcept
{
    return registering(SELFREG_E_CLASS, [&] {
        Registry::deleteKeyTree(Hive::ClassesRoot, ProgID_CoVoiceRecorder);
        Registry::deleteKeyTree(Hive::ClassesRoot, VersionIndependentProgID_CoVoiceRecorder);
        Registry::deleteKeyTree(Hive::ClassesRoot, classKey());
    });
}

// Builds the usual type library layout of version, then language 0 (neutral), then platform. The
// library is registered as the module itself, and HELPDIR is its directory: /opt/app for
// /opt/app/rec.so.
HRESULT registerTypeLib(const std::filesystem::path& module) noexcept
{
    return registering(SELFREG_E_TYPELIB, [&] {
        const std::string version = typeLibKey() + "\\" + kTypeLibVersion;
        set(version, "", kTypeLibHelp);
        set(version + "\\FLAGS", "", "0");
        set(version + "\\HELPDIR", "", module.parent_path().string());
        set(version + "\\0\\linux", "", module.string());
        set(interfaceKey(), "", "IVoiceRecorder");
        set(interfaceKey() + "\\TypeLib", "", guidToString(LIBID_VoiceRecorderLib));
        set(interfaceKey() + "\\TypeLib", "Version", kTypeLibVersion);
    });
}

HRESULT unregisterTypeLib() noexcept
{
    return registering(SELFREG_E_TYPELIB, [&] {
        // Removes the key above the version, so every version registered under this library id
        // goes with it.
        Registry::deleteKeyTree(Hive::ClassesRoot, typeLibKey());
        Registry::deleteKeyTree(Hive::ClassesRoot, interfaceKey());
    });
}

} // namespace

// A failure leaves the entries of the earlier steps in place; unregisterZavRec removes them.
HRESULT registerZavRec(const std::filesystem::path& module) noexcept
{
    HRESULT hr = registerAppId(module);
    if (FAILED(hr))
        return hr;
    hr = registerClass(module);
    if (FAILED(hr))
        return hr;
    return registerTypeLib(module);
}

HRESULT unregisterZavRec(const std::filesystem::path& module) noexcept
{
    // All three steps run before any result is looked at, so one failure does not keep the rest
    // from being removed. If the type library and application id steps both fail, the type
    // library's code is returned.
    const HRESULT classResult = unregisterClass();
    const HRESULT typeLibResult = unregisterTypeLib();
    const HRESULT appIdResult = unregisterAppId(module);
    if (FAILED(classResult))
        return classResult;
    if (FAILED(typeLibResult))
        return typeLibResult;
    return appIdResult;
}

} // namespace zavrec
