#pragma once

#include <filesystem>

#include "platform/com/HResult.h"

namespace tellora::addin {

// The office programs that load the add-in at start-up.
inline constexpr const char* kAddInHosts[] = { "Word", "Outlook" };

// What registering the add-in library writes into the user's hive: the coclass with its
// in-process server (module), the ProgID, the type library with its interface, and the add-in
// keys of the word processor and the mail program (LoadBehavior 3, the name and description).
// S_OK, or SELFREG_E_CLASS / SELFREG_E_TYPELIB; never throws.
HRESULT registerZavForMSO(const std::filesystem::path& module) noexcept;
// Removes all of it again; what was not there is no failure.
HRESULT unregisterZavForMSO() noexcept;

} // namespace tellora::addin
