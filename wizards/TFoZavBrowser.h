#pragma once

#include "platform/web/BrowserControl.h"
#include "wizards/WizardsExport.h"
#include "wizards/ZavBrowserRules.h"

#include <QList>
#include <QUrl>
#include <QWidget>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QToolButton;

namespace tellora {

// The suite's one web window. It shows the online help pages (with a "Don't show this window
// next time" bar for help that pops up by itself) and outside pages for the social network's
// sign-in, the greeting-card site and plain browsing. While a page is shown it watches where the
// page goes and turns a few addresses into the program's own actions: the sound settings of the
// host window, a chosen greeting card handed to the caller, a finished sign-in, and the skin
// catalogue opened in the desktop's browser. Only the product site's own page (and the program)
// asks for an action: a frame inside the page holds anybody's page, and may navigate the whole
// page too, so on a web page what counts is the document that started the navigation, known when
// its request is about to leave; and of the site's page, only the navigation the user's click or
// key started, once: the page's script is not the user. The sign-in ends only where the service's
// own page led, and only the service's server redirected on the way. One window per owner window,
// made on first use and kept hidden between uses; the browser engine starts with the first page
// shown. Main thread only.
class TELLORA_WIZARDS_EXPORT TFoZavBrowser : public QWidget {
    Q_OBJECT
public:
    // sender: the window; cardUrl: the address of the chosen card picture, as the page gave it.
    using TGreetingCardEvent = std::function<void(QWidget* sender, const QString& cardUrl)>;

    // A window of its own (owned by owner, closed with it; owner may be null), hidden.
    explicit TFoZavBrowser(QWidget* owner);
    ~TFoZavBrowser() override;

    // The help page shortName on owner's window. With showOnlyOnceInSession nothing shows (null
    // answer) when the page was shown so once in this run or the user asked not to see it again,
    // and the page shows with the "don't show again" bar; offline such help is skipped. A failure
    // on the way is reported through ErrorHandler; the answer is then the window found or made.
    static TFoZavBrowser* showHelpConditional(
        QWidget* owner, const QString& shortName, bool showOnlyOnceInSession);
    // url in owner's window (made when owner has none) in browserMode, without the bar.
    static TFoZavBrowser* showExternalPage(QWidget* owner, const QString& url, TZavBrowserMode browserMode);
    // owner's window; null when it has none.
    static TFoZavBrowser* getLiveInstance(QWidget* owner);

    // The product site's help page name in the user's language ("<site>/help/en/<name>").
    static QString helpPageUrl(const QString& name);

    // Places the window for mode beside owner (see placeForMode in ZavBrowserRules.h); nothing
    // without an owner or when the window is placed for mode already.
    void placeForMode(QWidget* owner, TZavBrowserMode mode);
    // Shows shortName's help page, or offline the built-in "Not connected to the Internet"
    // page (nothing when conditional).
    void showHelpPage(QWidget* owner, const QString& shortName, bool conditional);
    void translateControls();

    TZavBrowserMode browserMode() const { return fBrowserMode; }
    void setOnFacebookAuthorized(std::function<void(TFoZavBrowser*)> handler);
    void setOnGreetingCardCommand(TGreetingCardEvent handler);

    // Whether the computer is online, asked before a help page shows; null puts back the system's
    // answer (isInternetConnected).
    static void setConnectivityCheck(std::function<bool()> check);
    // Makes these windows the greeting-card pages of the photo frame (GreetingCardBrowser).
    static void installGreetingCardService();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Button { Up, Prev, Next };
    void btnUpClick(Button button);
    void checkNotAgainClick();
    // True lets the navigation through; mainFrame false for a frame inside the page.
    bool BrowserBeforeNavigate2(const QUrl& url, bool mainFrame);
    // The request of a navigation of the page, about to leave; true lets it leave.
    bool BrowserBeforeRequest(const platform::web::BrowserControl::Request& request);
    // The request of a navigation of the page is held back: a frame that started it goes.
    void requestHeldBack(const platform::web::BrowserControl::Request& request);
    // Runs the action of the verdict, once the engine is done asking.
    void carryOut(const NavigationVerdict& verdict, const QUrl& url);
    void BrowserDocumentComplete(const QUrl& url, bool ok);
    void BrowserTitleChange(const QString& title);
    void showConnectionError(const QString& url);
    // Shown and raised. A window the user asked for takes the keys as the window manager gives them;
    // one the program opens by itself (the help a page brings, shown once) stands beside the
    // window the user works in and leaves it the keys.
    void restoreAndShow(bool takesKeys = true);
    void layoutControls();

    TZavBrowserMode fBrowserMode = zbUnknown;
    bool fNextShowConditional = false;
    std::function<void(TFoZavBrowser*)> fOnFacebookAuthorized;
    TGreetingCardEvent fOnGreetingCardCommand;
    QString fTitle;
    // Actions a web page navigated to, judged once their requests are about to leave.
    QList<QUrl> fAwaitingRequest;
    // The end of the sign-in the service's own page led to, whose request was let through: it
    // counts once it has loaded.
    QUrl fSignInAsked;

    QFrame* panNavigate = nullptr;
    QToolButton* btnUp = nullptr;
    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;
    QLabel* lblTitle = nullptr;
    platform::web::BrowserControl* Browser = nullptr;
    QFrame* panConditional = nullptr;
    QCheckBox* checkNotAgain = nullptr;
};

} // namespace tellora
