/*
 * Turns a class identifier into a live object. The path of its library comes from the registry or
 * else from a table of classes served by this process; the library is loaded, and its exported
 * DllGetClassObject hands out the class factory that CoCreateInstance asks for the instance. A
 * failed lookup, load or factory call goes through failWith, which leaves a sentence in a
 * per-thread string beside the HRESULT it returns. The tables of loaded handles and served classes
 * are shared by the threads of the process, each table behind its own mutex.
 */
#include "platform/com/ComRuntime.h"

#include <dlfcn.h>
#include <map>
#include <mutex>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Guarded.h"
#include "platform/com/IClassFactory.h"
#include "platform/com/ServerExports.h"
#include "platform/registry/Registry.h"

using platform::registry::Hive;
using platform::registry::Registry;

namespace platform::com {

namespace {

// Written by failWith and cleared by CoGetClassObject; being per thread, it needs no lock and one
// thread's failure cannot overwrite another's text.
thread_local std::string tLastError;

HRESULT failWith(HRESULT hr, std::string text)
{
    tLastError = std::move(text);
    return hr;
}

// Loaded server libraries, by registered path. Never closed: an object of the library may still
// be alive, or one of its threads running, after the client released what it created.
class ServerLibraries {
public:
    void* load(const std::string& path, std::string& error)
    {
        // Held through dlopen as well, so two threads asking for the same path get one load and
        // one table entry.
        std::lock_guard lock(fMutex);
        if (const auto it = fHandles.find(path); it != fHandles.end())
            return it->second;
        // RTLD_NOW makes an unresolved symbol fail here, with a message, and not in the middle of
        // a later call. RTLD_LOCAL keeps the library's symbols from resolving references in
        // libraries loaded later, which matters as servers export the same function names.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // dlerror forgets its message once read and may return null, so it is called once and
            // tested. A failed path is not put in the table, and the next request tries it again.
            const char* message = ::dlerror();
            error = message ? message : "cannot load " + path;
            return nullptr;
        }
        fHandles.emplace(path, handle);
        return handle;
    }

private:
    std::mutex fMutex;
    std::map<std::string, void*> fHandles;
};

ServerLibraries& serverLibraries()
{
    static ServerLibraries* libraries = new ServerLibraries; // outlives every static destructor
    return *libraries;
}

// Classes this process serves without a registration (serveClassInProcess), by CLSID text.
class ProcessClasses {
public:
    void serve(const std::string& clsid, const std::string& path)
    {
        std::lock_guard lock(fMutex);
        // A second call for the same class replaces its path.
        fPaths[clsid] = path;
    }
    std::string pathOf(const std::string& clsid)
    {
        std::lock_guard lock(fMutex);
        const auto it = fPaths.find(clsid);
        // Returned by value, because another thread may replace the stored string as soon as the
        // lock is gone.
        return it == fPaths.end() ? std::string() : it->second;
    }

private:
    std::mutex fMutex;
    std::map<std::string, std::string> fPaths;
};

ProcessClasses& processClasses()
{
    static ProcessClasses* classes = new ProcessClasses; // outlives every static destructor
    return *classes;
}

std::string readDefaultString(const std::string& keyPath)
{
    const auto value = Registry::getValue(Hive::ClassesRoot, keyPath, "");
    if (!value)
        return {};
    if (const auto* text = std::get_if<std::string>(&*value))
        return *text;
    // A value of another type counts as missing, so callers have a single case to test: the empty
    // string.
    return {};
}

} // namespace

std::string inprocServerPath(REFCLSID clsid)
{
    return readDefaultString("CLSID\\" + guidToString(clsid) + "\\InprocServer32");
}

void serveClassInProcess(REFCLSID clsid, const std::string& path)
{
    processClasses().serve(guidToString(clsid), path);
}

std::optional<CLSID> clsidFromProgId(std::string_view progId)
{
    // Without this check an empty name would look up the key "\CLSID", which belongs to no program
    // identifier.
    if (progId.empty())
        return std::nullopt;
    // A missing key gives an empty string, which parseGuid refuses because it wants exactly 38
    // characters; missing and malformed entries thus both end as nullopt.
    return parseGuid(readDefaultString(std::string(progId) + "\\CLSID"));
}

HRESULT registerServerLibrary(const std::string& path)
{
    std::string error;
    void* handle = serverLibraries().load(path, error);
    if (!handle)
        return failWith(CLASS_E_CLASSNOTAVAILABLE, error);
    auto function = reinterpret_cast<DllRegisterServerFunction>(::dlsym(handle, "DllRegisterServer"));
    if (!function)
        return failWith(CLASS_E_CLASSNOTAVAILABLE, path + " does not export DllRegisterServer");
    return function();
}

std::string lastCreationError()
{
    return tLastError;
}

} // namespace platform::com

using namespace platform::com;

HRESULT CoInitialize(void*)
{
    return S_OK;
}

HRESULT CoInitializeEx(void*, DWORD)
{
    return S_OK;
}

HRESULT CoUninitialize()
{
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD, void*, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Building strings and filling the tables can throw; callGuarded turns that into E_UNEXPECTED.
    return callGuarded([&] {
        tLastError.clear();
        std::string path = inprocServerPath(clsid);
        // The process table is asked second, so a registration in the registry wins over
        // serveClassInProcess.
        if (path.empty())
            path = processClasses().pathOf(guidToString(clsid));
        if (path.empty())
            return failWith(REGDB_E_CLASSNOTREG, "class " + guidToString(clsid) + " is not registered");
        std::string error;
        void* library = serverLibraries().load(path, error);
        if (!library)
            return failWith(CLASS_E_CLASSNOTAVAILABLE, error);
        auto getClassObject
            = reinterpret_cast<DllGetClassObjectFunction>(::dlsym(library, "DllGetClassObject"));
        if (!getClassObject)
            return failWith(CLASS_E_CLASSNOTAVAILABLE, path + " does not export DllGetClassObject");
        const HRESULT hr = getClassObject(clsid, riid, object);
        if (FAILED(hr))
            return failWith(hr, path + " refused the class object of " + guidToString(clsid));
        return hr;
    });
}

HRESULT CoCreateInstance(REFCLSID clsid, REFIID riid, void** object)
{
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return callGuarded([&] {
        ComPtr<IClassFactory> factory;
        const HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.putVoid());
        // CoGetClassObject has already recorded the reason, so its result is passed on without
        // replacing that text by a vaguer one.
        if (FAILED(hr))
            return hr;
        const HRESULT created = factory->CreateInstance(nullptr, riid, object);
        if (FAILED(created))
            return failWith(
                created, "the class factory of " + guidToString(clsid) + " could not create the object");
        return created;
    });
}

HRESULT CLSIDFromProgID(const OLECHAR* progId, CLSID* clsid)
{
    if (!progId || !clsid)
        return E_POINTER;
    return callGuarded([&] {
        const std::optional<CLSID> found = clsidFromProgId(utf16ToUtf8(progId));
        if (!found)
            return CO_E_CLASSSTRING;
        *clsid = *found;
        return S_OK;
    });
}
