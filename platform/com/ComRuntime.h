#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/IUnknown.h"
#include "platform/com/WinTypes.h"

// Creation of objects that live in server libraries. A class is found through the registry:
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names the library (default value); the library
// is loaded once and stays loaded for the rest of the process, since its objects and threads
// may outlive any one client's use of them.

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Nothing needs initialising per thread here; callers keep their calls as on Windows.
HRESULT CoInitialize(void* reserved = nullptr);
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
HRESULT CoUninitialize();

// REGDB_E_CLASSNOTREG when the class is not registered; CLASS_E_CLASSNOTAVAILABLE when its
// library cannot be loaded or does not export DllGetClassObject; else what the library's class
// factory answers.
HRESULT CoCreateInstance(REFCLSID clsid, REFIID riid, void** object);
// The Windows form; only in-process creation without aggregation is offered (an outer object
// gives CLASS_E_NOAGGREGATION).
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID riid, void** object);
// HKEY_CLASSES_ROOT\<progId>\CLSID; CO_E_CLASSSTRING when it is missing or malformed.
HRESULT CLSIDFromProgID(const OLECHAR* progId, CLSID* clsid);

namespace platform::com {

std::optional<CLSID> clsidFromProgId(std::string_view progId);
// The library registered for a class; empty when none is.
std::string inprocServerPath(REFCLSID clsid);
// From now on this process creates the class from the library at path whenever the registry
// names no library for it, as a class object registered with the process on Windows: a program
// whose registration cannot be stored still creates its objects. Nothing is written or loaded
// here; the library is loaded at the first creation.
void serveClassInProcess(REFCLSID clsid, const std::string& path);
// Loads the server library at path (kept loaded, as for creation) and runs its
// DllRegisterServer; CLASS_E_CLASSNOTAVAILABLE when it cannot be loaded or has no such export.
HRESULT registerServerLibrary(const std::string& path);
// Why the last CoCreateInstance or CoGetClassObject of this thread failed, in words (the
// loader's message included); empty after a success.
std::string lastCreationError();

} // namespace platform::com
