#include "common/UserDialogs.h"

#include "common/StderrUserDialogs.h"

#include <mutex>

namespace tellora {

namespace {
std::mutex gMutex;
std::shared_ptr<UserDialogs> gInstance;
} // namespace

UserDialogs::~UserDialogs() = default;

std::shared_ptr<UserDialogs> UserDialogs::instance()
{
    std::lock_guard lock(gMutex);
    if (!gInstance)
        gInstance = std::make_shared<StderrUserDialogs>();
    return gInstance;
}

void UserDialogs::setInstance(std::shared_ptr<UserDialogs> dialogs)
{
    std::lock_guard lock(gMutex);
    gInstance = std::move(dialogs);
}

} // namespace tellora
