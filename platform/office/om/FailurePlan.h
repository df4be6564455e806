#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/com/HResult.h"

namespace platform::office {

// The failures a test asks the object model to show: a member, named "Interface.Member" as the
// add-in calls it ("Selection.Start", "Document.Save", "CommandBars.Add"), answers the given
// HRESULT instead of doing its work, every time or the next times given (then it works again).
// Members not in the plan work.
class FailurePlan {
public:
    void fail(const std::string& member, HRESULT result, int times = kAlways)
    {
        const std::lock_guard lock(fMutex);
        fFailures[member] = { result, times };
    }
    void clear()
    {
        const std::lock_guard lock(fMutex);
        fFailures.clear();
    }
    // S_OK, or the failure planned for member (counting it when it was planned for some times).
    HRESULT check(const std::string& member) const
    {
        const std::lock_guard lock(fMutex);
        const auto found = fFailures.find(member);
        if (found == fFailures.end())
            return S_OK;
        const HRESULT result = found->second.result;
        if (found->second.times != kAlways && --found->second.times <= 0)
            fFailures.erase(found);
        return result;
    }

private:
    static constexpr int kAlways = -1;
    struct Planned {
        HRESULT result;
        int times;
    };
    mutable std::mutex fMutex;
    mutable std::map<std::string, Planned> fFailures;
};

} // namespace platform::office
