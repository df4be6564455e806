// The browser engine module over QtWebEngine (see BrowserEngine.h).
#include "platform/web/BrowserEngine.h"

#include <QDateTime>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <optional>
#include <utility>

namespace platform::web {

namespace {

// Where a request held back at its interception is redirected to: a host in a domain that never
// resolves, numbered, so that the navigation check knows it for what it is and ends it. The
// engine ends such a navigation as cancelled, shows no page of its own and leaves the page as it
// was; a request with a body goes there as it is, and nowhere further.
constexpr char kHeldBackHost[] = "held-back.invalid";

// How long the navigation a held-back one interrupted waits at most for the held-back one's end
// before it goes on.
constexpr int kResumeWait = 2000;

// The document the page shows, as its history tells it at once (the engine's signals come
// later): a document that arrives changes the address of the current entry, or the time of an
// entry it takes the place of (a reload, a replacement, a step back or forward). A frame that
// navigates itself adds an entry of the same address: no document of the page.
struct ShownDocument {
    int index = -1;
    QUrl url;
    QDateTime visited;

    static ShownDocument of(QWebEngineHistory* history)
    {
        const QWebEngineHistoryItem current = history->currentItem();
        return { history->currentItemIndex(), current.url(), current.lastVisited() };
    }
    bool replacedBy(const ShownDocument& now) const
    {
        return now.url != url || (now.index == index && now.visited != visited);
    }
};

// A navigation of the main frame as it was put to the request check, and as the engine names the
// requests of its way.
struct Navigation {
    QUrl url;
    QList<QUrl> redirects;
    QUrl initiator;
    bool byProgram = false;
    QUrl requestInitiator;
    QWebEngineUrlRequestInfo::NavigationType type = QWebEngineUrlRequestInfo::NavigationTypeOther;
    QByteArray method;
    // The document shown when its first request left.
    ShownDocument shown;
};

// The page that asks its control before each navigation, and puts each request of a navigation
// of its main frame to the request check before it leaves, with who started the navigation (the
// engine knows that only when the request is about to leave). A request held back then is
// redirected to a held-back address and ended there.
//
// A server's redirect is asked about when the engine asks whether to follow it: the engine sends
// the redirected request at once, before it can be intercepted. The engine names a script's
// navigation that replaces the page (by its address, a timer, a refresh) a redirect too, and a
// script of the page shown may do so while the page's navigation waits for its server. So a
// redirect of the main frame while its navigation is under way (its request has left and no
// document of it has arrived) is asked about as the server's, with who started that navigation
// and the way it took; its request then tells which it was: the server's comes after it left,
// with its navigation's initiator and kind, and a script's before it leaves, with its own, and is
// asked about once more as a navigation of its own. Any other navigation of the main frame is a
// navigation of its own, asked about when its request is about to leave.
//
// A navigation of the main frame ends the one under way. When the checks hold the new one back,
// the one it interrupted goes on: its request, when the engine can send it again (a GET), is sent
// again once the held-back navigation has ended, and is put to the request check as that
// navigation's.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QObject* parent, const BrowserEngine::Hooks& hooks)
        : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent)
        , fHooks(hooks)
    {
        connect(this, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
        fResumeTimer.setSingleShot(true);
        connect(&fResumeTimer, &QTimer::timeout, this, [this] { resume(); });
    }

    // The held-back address a request goes to instead.
    QUrl holdBack()
    {
        return QUrl(QStringLiteral("http://%1/%2").arg(QLatin1String(kHeldBackHost)).arg(++fHeldBack));
    }

    // The main frame's request of url: about to leave, or a server's redirect let through that has
    // just left. False holds it back.
    bool mayLeave(const QWebEngineUrlRequestInfo& info)
    {
        const QUrl url = info.requestUrl();
        const auto type = info.navigationType();
        if (fRedirected && fRedirected->url == url && fRedirected->requestInitiator == info.initiator()
            && fRedirected->type == type) {
            fUnderWay = std::exchange(fRedirected, std::nullopt);
            fUnderWay->method = info.requestMethod();
            return true;
        }
        // A navigation of its own, which ends the one under way.
        if (fUnderWay)
            fInterrupted = std::exchange(fUnderWay, std::nullopt);
        // The program's own loads; a page's script can start none of these with a new address.
        const bool byProgram = type == QWebEngineUrlRequestInfo::NavigationTypeTyped
            || type == QWebEngineUrlRequestInfo::NavigationTypeBackForward
            || type == QWebEngineUrlRequestInfo::NavigationTypeReload;
        Navigation navigation;
        if (fResuming && byProgram && fResuming->url == url)
            navigation = *std::exchange(fResuming, std::nullopt);
        else
            navigation = { url, {}, info.initiator(), byProgram };
        navigation.requestInitiator = info.initiator();
        navigation.type = type;
        navigation.method = info.requestMethod();
        navigation.shown = ShownDocument::of(history());
        if (!ask(navigation)) {
            heldBack();
            return false;
        }
        fUnderWay = navigation;
        fInterrupted.reset();
        return true;
    }

    // The program's own load: the page goes where the program sends it.
    void programLoad()
    {
        fResuming.reset();
        fResumeDue = false;
        fResumeTimer.stop();
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (url.host() == QLatin1String(kHeldBackHost))
            return false;
        if (!isMainFrame)
            return !fHooks.check || fHooks.check(url, false);
        if (fUnderWay && fUnderWay->shown.replacedBy(ShownDocument::of(history())))
            fUnderWay.reset();
        if (type != NavigationTypeRedirect || !fUnderWay) {
            if (fUnderWay)
                fInterrupted = std::exchange(fUnderWay, std::nullopt);
            if (!fHooks.check || fHooks.check(url, true))
                return true;
            heldBack();
            return false;
        }
        // The server's redirect of the navigation under way, or a script's navigation: asked
        // about as the server's now, and a script's once more when its request is about to leave.
        // Held back, it ends the navigation under way either way, and nothing of it goes on.
        Navigation redirected = *fUnderWay;
        redirected.redirects << redirected.url;
        redirected.url = url;
        if ((fHooks.check && !fHooks.check(url, true)) || !ask(redirected)) {
            fUnderWay.reset();
            return false;
        }
        fRedirected = redirected;
        return true;
    }

private:
    bool ask(const Navigation& navigation) const
    {
        return !fHooks.request
            || fHooks.request(
                navigation.url, navigation.initiator, navigation.byProgram, navigation.redirects);
    }

    // A navigation of the main frame was held back: the one it interrupted goes on once the
    // held-back one has ended, when its request can be sent again and no document of it arrived.
    void heldBack()
    {
        std::optional<Navigation> interrupted = std::exchange(fInterrupted, std::nullopt);
        if (!interrupted || interrupted->method != "GET")
            return;
        fResuming = std::move(interrupted);
        fResumeDue = true;
        fResumeTimer.start(kResumeWait);
    }

    void loadingChanged(const QWebEngineLoadingInfo& info)
    {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            return;
        // The navigation under way has ended, and no redirect of it follows. Ended without its
        // document, it was stopped: by a navigation that began (the engine tells that end first,
        // at times before it asks about the new one), or by its answer. Should the next
        // navigation of the page be held back, it goes on.
        if (fUnderWay && info.url() == fUnderWay->url) {
            if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                fUnderWay.reset();
            else
                fInterrupted = std::exchange(fUnderWay, std::nullopt);
        }
        if (fResumeDue)
            resume();
    }

    void resume()
    {
        fResumeDue = false;
        fResumeTimer.stop();
        if (!fResuming || fResuming->shown.replacedBy(ShownDocument::of(history()))) {
            fResuming.reset();
            return;
        }
        setUrl(fResuming->url);
    }

    const BrowserEngine::Hooks& fHooks;
    quint64 fHeldBack = 0;
    // The main frame's navigation whose request has left, until a document of it arrives.
    std::optional<Navigation> fUnderWay;
    // A redirect let through as the server's, until its request has been seen.
    std::optional<Navigation> fRedirected;
    // The navigation under way when the one being asked about began.
    std::optional<Navigation> fInterrupted;
    // The interrupted navigation that goes on: due once the held-back one has ended, then started
    // and asked about as itself.
    std::optional<Navigation> fResuming;
    bool fResumeDue = false;
    QTimer fResumeTimer;
};

// Puts the requests of the page's main frame to the page (Qt calls it on the main thread).
class RequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    explicit RequestGuard(GuardedPage& page)
        : fPage(page)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            || info.requestUrl().host() == QLatin1String(kHeldBackHost))
            return;
        if (!fPage.mayLeave(info))
            info.redirect(fPage.holdBack());
    }

private:
    GuardedPage& fPage;
};

class WebEngine : public BrowserEngine {
public:
    WebEngine(QWidget* parent, const Hooks& hooks)
        : fView(new QWebEngineView(parent))
        , fPage(new GuardedPage(fView, hooks))
        , fRequests(*fPage)
    {
        fPage->setUrlRequestInterceptor(&fRequests);
        fView->setPage(fPage);
        QObject::connect(fPage, &QWebEnginePage::loadFinished, fView, [this, &hooks](bool ok) {
            if (hooks.loaded)
                hooks.loaded(fPage->url(), ok);
        });
        QObject::connect(fPage, &QWebEnginePage::titleChanged, fView, [&hooks](const QString& title) {
            if (hooks.titleChanged)
                hooks.titleChanged(title);
        });
        QObject::connect(fPage, &QWebEnginePage::urlChanged, fView, [&hooks](const QUrl& url) {
            if (hooks.urlChanged)
                hooks.urlChanged(url);
        });
        QObject::connect(fPage, &QWebEnginePage::linkHovered, fView, [&hooks](const QString& address) {
            if (hooks.statusTextChanged)
                hooks.statusTextChanged(address);
        });
    }
    ~WebEngine() override
    {
        // The page goes before the view that shows it, as the engine asks; the interceptor after it.
        fView->setPage(nullptr);
        fPage->setUrlRequestInterceptor(nullptr);
        delete fPage;
        delete fView;
    }

    QWidget* widget() override { return fView; }
    void navigate(const QUrl& url) override
    {
        fPage->programLoad();
        fPage->setUrl(url);
    }
    void setHtml(const QString& html, const QUrl& baseUrl) override
    {
        fPage->programLoad();
        fPage->setHtml(html, baseUrl);
    }
    QUrl url() const override { return fPage->url(); }
    QString title() const override { return fPage->title(); }
    bool canGoBack() const override { return fPage->history()->canGoBack(); }
    bool canGoForward() const override { return fPage->history()->canGoForward(); }
    void goBack() override
    {
        fPage->programLoad();
        fPage->history()->back();
    }
    void goForward() override
    {
        fPage->programLoad();
        fPage->history()->forward();
    }
    void setZoomFactor(double factor) override { fPage->setZoomFactor(factor); }
    double zoomFactor() const override { return fPage->zoomFactor(); }
    void runScript(const QString& script, std::function<void(const QVariant&)> done) override
    {
        if (done)
            fPage->runJavaScript(script, QWebEngineScript::ApplicationWorld, std::move(done));
        else
            fPage->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    }

private:
    QWebEngineView* fView;
    GuardedPage* fPage;
    RequestGuard fRequests;
};

} // namespace

} // namespace platform::web

extern "C" __attribute__((visibility("default"))) platform::web::BrowserEngine* tellora_create_browser_engine(
    QWidget* parent, const platform::web::BrowserEngine::Hooks* hooks)
{
    return new platform::web::WebEngine(parent, *hooks);
}
