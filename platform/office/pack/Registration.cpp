/*
 * Writes, deletes and reads the registry entries that make an add-in known to the office programs.
 * Registering and unregistering work in the user's hive, one key per program, while the load list
 * is gathered from both hives. All three build their paths with addInKeyPath, so they agree on
 * where an entry lives.
 */
#include "platform/office/pack/Registration.h"

#include <QString>
#include <algorithm>

#include "platform/registry/Registry.h"

namespace platform::office::pack {

using registry::Hive;
using registry::Registry;

std::string addInKeyPath(const std::string& app, const std::string& progId)
{
    return "Software\\Microsoft\\Office\\" + app + "\\Addins" + (progId.empty() ? "" : "\\" + progId);
}

HRESULT registerAddIn(const std::vector<std::string>& apps, const AddInRegistration& addIn) noexcept
{
    // The function is noexcept, so an exception that got past this block would end the process; it
    // becomes an HRESULT instead.
    try {
        for (const std::string& app : apps) {
            const std::string key = addInKeyPath(app, addIn.progId);
            Registry::setValue(Hive::CurrentUser, key, "FriendlyName", addIn.friendlyName);
            Registry::setValue(Hive::CurrentUser, key, "Description", addIn.description);
            Registry::setValue(Hive::CurrentUser, key, "LoadBehavior", addIn.loadBehavior);
        }
        return S_OK;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

HRESULT unregisterAddIn(const std::vector<std::string>& apps, const std::string& progId) noexcept
{
    try {
        for (const std::string& app : apps)
            Registry::deleteKeyTree(Hive::CurrentUser, addInKeyPath(app, progId));
        return S_OK;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

std::vector<std::string> addInsToLoad(const std::string& app)
{
    std::vector<std::pair<std::string, bool>> seen; // each ProgID once: the user's entry decides
    for (const Hive hive : { Hive::CurrentUser, Hive::LocalMachine }) {
        const std::string key = addInKeyPath(app, {});
        for (const std::string& progId : Registry::subKeyNames(hive, key)) {
            // Registry key names ignore case, so "Sample.AddIn" in one hive and "sample.addin" in
            // the other are the same add-in.
            const bool known = std::any_of(seen.begin(), seen.end(), [&](const auto& other) {
                return QString::fromStdString(other.first)
                           .compare(QString::fromStdString(progId), Qt::CaseInsensitive)
                    == 0;
            });
            if (known)
                continue;
            const auto behavior = Registry::getValue(hive, key + "\\" + progId, "LoadBehavior");
            // A missing or non-integer LoadBehavior counts as not loading. 3 & 1 is 1 and loads; 2
            // & 1 is 0 and does not. The entry goes into seen either way, so a user's 2 also
            // blocks a machine-wide 3.
            const auto* value = behavior ? std::get_if<std::int32_t>(&*behavior) : nullptr;
            seen.emplace_back(progId, value && (*value & 1) != 0);
        }
    }
    std::vector<std::string> load;
    for (const auto& [progId, atStartup] : seen)
        if (atStartup)
            load.push_back(progId);
    return load;
}

} // namespace platform::office::pack
