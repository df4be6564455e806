/*
 * Passes worker counts on to an installed hook and keeps a worker's count in and count out paired.
 */
#include "common/WorkerCountHook.h"

#include <atomic>

namespace tellora {

namespace {
std::atomic<WorkerCountHook*> gHook { nullptr };
}

void installWorkerCountHook(WorkerCountHook* hook)
{
    gHook.store(hook, std::memory_order_release);
}

WorkerCountHook* workerCountHook()
{
    return gHook.load(std::memory_order_acquire);
}

void workerCountIn()
{
    if (WorkerCountHook* hook = workerCountHook())
        hook->countIn();
}

void workerCountOut()
{
    if (WorkerCountHook* hook = workerCountHook())
        hook->countOut();
}

void WorkerCountToken::countIn()
{
    // Without a hook the flag stays clear, so one installed later gets no unmatched count out.
    if (!workerCountHook())
        return;
    fCountedIn = true;
    workerCountIn();
}

void WorkerCountToken::countOut()
{
    // The exchange lets only one of clean-up and destructor count out.
    if (fCountedIn.exchange(false))
        workerCountOut();
}

} // namespace tellora
