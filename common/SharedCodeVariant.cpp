/*
 * Keeps one process-wide atomic flag; the release store pairs with the acquire load, so other
 * threads read it safely.
 */
#include "common/SharedCodeVariant.h"

#include <atomic>

namespace tellora {

namespace {
std::atomic<SharedCodeVariant> gVariant { SharedCodeVariant::MainProgram };
}

SharedCodeVariant sharedCodeVariant()
{
    return gVariant.load(std::memory_order_acquire);
}

void setSharedCodeVariant(SharedCodeVariant variant)
{
    gVariant.store(variant, std::memory_order_release);
}

} // namespace tellora
