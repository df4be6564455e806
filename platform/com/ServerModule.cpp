#include "platform/com/ServerModule.h"

#include <atomic>
#include <dlfcn.h>

namespace platform::com {

namespace {
std::atomic<long> gLockCount { 0 };
} // namespace

void ServerModule::lock() noexcept
{
    gLockCount.fetch_add(1, std::memory_order_relaxed);
}

void ServerModule::unlock() noexcept
{
    gLockCount.fetch_sub(1, std::memory_order_acq_rel);
}

long ServerModule::lockCount() noexcept
{
    return gLockCount.load(std::memory_order_acquire);
}

HRESULT ServerModule::canUnloadNow() noexcept
{
    return lockCount() > 0 ? S_FALSE : S_OK;
}

std::filesystem::path ServerModule::pathOf(const void* address)
{
    Dl_info info {};
    if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {};
    // The loader keeps the name it was given; a relative one is relative to the folder the
    // process had then, which is still the best guess.
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::filesystem::path(info.dli_fname) : path.lexically_normal();
}

std::filesystem::path ServerModule::path()
{
    return pathOf(reinterpret_cast<const void*>(&ServerModule::lockCount));
}

} // namespace platform::com
