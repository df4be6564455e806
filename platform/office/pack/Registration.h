#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/HResult.h"

namespace platform::office::pack {

// The office programs find their COM add-ins under Software\Microsoft\Office\<App>\Addins\<ProgID>
// (App: "Word", "Outlook", "Excel", "PowerPoint"), in the user's hive and the machine's: the
// friendly name, the description and LoadBehavior (3: loaded at start-up).
std::string addInKeyPath(const std::string& app, const std::string& progId);

struct AddInRegistration {
    std::string progId;
    std::string friendlyName;
    std::string description;
    std::int32_t loadBehavior = 3;
};

// Writes the keys into the user's hive (the machine hive is read-only); S_OK or SELFREG_E_CLASS,
// never throws, so it can stand in DllRegisterServer.
HRESULT registerAddIn(const std::vector<std::string>& apps, const AddInRegistration& addIn) noexcept;
HRESULT unregisterAddIn(const std::vector<std::string>& apps, const std::string& progId) noexcept;

// The ProgIDs registered for app in both hives (the user's first, each once) whose LoadBehavior
// asks for loading at start-up (bit 1).
std::vector<std::string> addInsToLoad(const std::string& app);

} // namespace platform::office::pack
