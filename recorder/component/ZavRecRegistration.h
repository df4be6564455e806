#pragma once

#include <filesystem>

#include "platform/com/HResult.h"

namespace zavrec {

// The registry entries of the zav-rec server in HKEY_CLASSES_ROOT: the AppID entries first, then
// the class with its two ProgIDs and the type library's entries (there is no type library file
// on this platform: the entries name the library itself, so tools that follow them find the
// server). `module` is the server library's full path; its file name also keys the AppID.
// Both answer S_OK or the first failure, and never throw.
HRESULT registerZavRec(const std::filesystem::path& module) noexcept;
// Removes what registerZavRec wrote, except the CLSID and AppID keys themselves.
HRESULT unregisterZavRec(const std::filesystem::path& module) noexcept;

} // namespace zavrec
