#include "shell/GreetingCardBrowser.h"

namespace tellora {

namespace {
std::shared_ptr<GreetingCardBrowser> gBrowser;
}

// Main thread only, as the windows that use it.
std::shared_ptr<GreetingCardBrowser> GreetingCardBrowser::instance()
{
    return gBrowser;
}

void GreetingCardBrowser::setInstance(std::shared_ptr<GreetingCardBrowser> browser)
{
    gBrowser = std::move(browser);
}

} // namespace tellora
