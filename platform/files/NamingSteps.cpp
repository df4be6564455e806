/*
 * Hands each reported naming step to one process-wide observer, synchronously.
 */
#include "platform/files/NamingSteps.h"

#include <atomic>

namespace platform::files {

namespace {

std::atomic<NamingObserver> gObserver { nullptr };

} // namespace

void setNamingObserver(NamingObserver observer)
{
    gObserver.store(observer);
}

void reachedNamingStep(NamingStep step)
{
    // Loaded once, so a concurrent reset cannot null it before the call.
    if (const NamingObserver observer = gObserver.load())
        observer(step);
}

} // namespace platform::files
