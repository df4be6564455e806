#include "sounds/CurrentZavForm.h"

#include <mutex>
#include <utility>

namespace tellora {

namespace {
std::mutex gMutex;
std::shared_ptr<IZavForm> gCurrent;
} // namespace

void setCurrentZavForm(std::shared_ptr<IZavForm> form)
{
    std::shared_ptr<IZavForm> previous;
    {
        std::lock_guard lock(gMutex);
        previous = std::exchange(gCurrent, std::move(form));
    }
    // The old window may go with its last reference here, outside the lock.
}

std::shared_ptr<IZavForm> getCurrentZavForm()
{
    std::lock_guard lock(gMutex);
    return gCurrent;
}

} // namespace tellora
