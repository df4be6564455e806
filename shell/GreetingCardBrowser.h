#pragma once

#include "shell/ShellExport.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace tellora {

// Shows the maker's greeting-card web page and hands over the card the user chose there. The help
// and browser window offers this once it stands; until one is installed no card can be chosen.
class TELLORA_SHELL_EXPORT GreetingCardBrowser {
public:
    // browser: the window that showed the page (to be hidden); cardUrl: the chosen card picture.
    using CardHandler = std::function<void(QWidget* browser, const QString& cardUrl)>;

    virtual ~GreetingCardBrowser() = default;
    // Opens url in greeting-card mode for owner; onCard runs on the main thread when the page
    // hands over a card.
    virtual void showGreetingCardPage(QWidget* owner, const QString& url, CardHandler onCard) = 0;

    // The installed browser; null when none is.
    static std::shared_ptr<GreetingCardBrowser> instance();
    static void setInstance(std::shared_ptr<GreetingCardBrowser> browser);
    // What the user is told when a card is asked for and no browser is installed.
    static QString missingText();
};

} // namespace tellora
