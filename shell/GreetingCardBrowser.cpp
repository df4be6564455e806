/*
 * Holds the one shared greeting-card browser, which setInstance installs and instance hands out,
 * and supplies the text for when there is none.
 */
#include "shell/GreetingCardBrowser.h"

#include "common/Translation.h"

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
    // Passing null uninstalls it; callers holding a pointer from instance keep that browser alive.
    gBrowser = std::move(browser);
}

QString GreetingCardBrowser::missingText()
{
    return translate("Greeting cards cannot be chosen here: the page they are chosen on opens in the "
                     "browser window of Tellora, which this program does not have. Choose the card in "
                     "Tellora.");
}

} // namespace tellora
