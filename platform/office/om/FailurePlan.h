#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/com/HResult.h"

namespace platform::office {

// The failures a test asks the object model to show: a member, named "Interface.Member" as the
// add-in calls it ("Selection.Start", "Document.Save", "CommandBars.Add"), answers the given
// HRESULT instead of doing its work. Members not in the plan work.
class FailurePlan {
public:
    void fail(const std::string& member, HRESULT result)
    {
        const std::lock_guard lock(fMutex);
        fFailures[member] = result;
    }
    void clear()
    {
        const std::lock_guard lock(fMutex);
        fFailures.clear();
    }
    // S_OK, or the failure planned for member.
    HRESULT check(const std::string& member) const
    {
        const std::lock_guard lock(fMutex);
        const auto found = fFailures.find(member);
        return found == fFailures.end() ? S_OK : found->second;
    }

private:
    mutable std::mutex fMutex;
    std::map<std::string, HRESULT> fFailures;
};

} // namespace platform::office
