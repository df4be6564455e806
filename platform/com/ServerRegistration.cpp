/*
 * Writes and removes the registry keys by which a class is found from its CLSID or ProgID. Each
 * public function hands its registry calls to registering as a lambda, which turns an exception
 * from them into one failure code. The ProgID entry leads to the class through the same CLSID text
 * that registerInprocServer uses in its key.
 */
#include "platform/com/ServerRegistration.h"

#include <stdexcept>

#include "platform/registry/Registry.h"

namespace platform::com {

using platform::registry::Hive;
using platform::registry::Registry;
using platform::registry::Value;

namespace {
template <class Body> HRESULT registering(Body&& body) noexcept
{
    try {
        body();
        return S_OK;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}
} // namespace

HRESULT registerInprocServer(REFCLSID clsid, const std::string& description,
    const std::filesystem::path& module, const std::string& threadingModel) noexcept
{
    return registering([&] {
        const std::string key = "CLSID\\" + guidToString(clsid);
        Registry::setValue(Hive::ClassesRoot, key, "", Value(description));
        Registry::setValue(Hive::ClassesRoot, key + "\\InprocServer32", "", Value(module.string()));
        Registry::setValue(
            Hive::ClassesRoot, key + "\\InprocServer32", "ThreadingModel", Value(threadingModel));
    });
}

HRESULT unregisterInprocServer(REFCLSID clsid) noexcept
{
    return registering([&] { Registry::deleteKeyTree(Hive::ClassesRoot, "CLSID\\" + guidToString(clsid)); });
}

HRESULT registerProgId(const std::string& progId, const std::string& description, REFCLSID clsid,
    const std::string& currentVersion) noexcept
{
    return registering([&] {
        // Checked before the first write, so a refused ProgID leaves no key behind; a backslash
        // would split the name into nested keys.
        if (progId.empty() || progId.find('\\') != std::string::npos)
            throw std::invalid_argument("bad ProgID");
        Registry::setValue(Hive::ClassesRoot, progId, "", Value(description));
        Registry::setValue(Hive::ClassesRoot, progId + "\\CLSID", "", Value(guidToString(clsid)));
        if (!currentVersion.empty())
            Registry::setValue(Hive::ClassesRoot, progId + "\\CurVer", "", Value(currentVersion));
    });
}

HRESULT unregisterProgId(const std::string& progId) noexcept
{
    return registering([&] {
        // An empty ProgID names no key of its own, so nothing is deleted and the answer is still
        // S_OK.
        if (!progId.empty())
            Registry::deleteKeyTree(Hive::ClassesRoot, progId);
    });
}

} // namespace platform::com
