// The browser engine module over QtWebEngine (see BrowserEngine.h).
#include "platform/web/BrowserEngine.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <utility>

namespace platform::web {

namespace {

// Where a request held back at its interception is redirected to: a host in a domain that never
// resolves, numbered, so that the navigation check knows it for what it is and ends it.
constexpr char kHeldBackHost[] = "held-back.invalid";

// The page that asks its control before each navigation. A request of the main frame is asked
// about once more when it is about to leave, now with who started it (the engine knows that only
// there); one held back then is redirected to a held-back address, and the navigation check,
// which the engine puts every redirect to, ends it there: the engine ends the navigation as
// cancelled and the page stays as it was. A server's redirect is the exception: the engine sends
// its request as soon as it follows it, before the request can be intercepted, so it is asked
// about when the engine asks whether to follow it, with who started the navigation it redirects.
// The engine names a script's navigation that replaces its page a redirect too: a redirect counts
// as the server's only while the main frame's request that left last has brought no document yet
// (nothing of the page has been asked for since, its load has not ended, no other navigation of
// the page has begun); a script needs a document, and a frame inside it is asked for first.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QObject* parent, const BrowserEngine::Hooks& hooks)
        : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent)
        , fHooks(hooks)
    {
        connect(this, &QWebEnginePage::loadFinished, this, [this] { documentArrived(); });
    }

    // The held-back address a request goes to instead.
    QUrl holdBack()
    {
        return QUrl(QStringLiteral("http://%1/%2").arg(QLatin1String(kHeldBackHost)).arg(++fHeldBack));
    }

    // Asks the request check about the main frame's request of url, about to leave; a server's
    // redirect that was asked about when it was followed is not asked again. False holds it back.
    bool mayLeave(const QUrl& url, const QUrl& initiator, bool byProgram)
    {
        if (std::exchange(fRedirectAsked, QUrl()) == url)
            return true;
        fAwaitingDocument = true;
        fInitiator = initiator;
        fByProgram = byProgram;
        return fHooks.request(url, initiator, byProgram);
    }

    // A request of the page other than its main frame's, or the end of a load: a document is there.
    void documentArrived()
    {
        fAwaitingDocument = false;
        fRedirectAsked.clear();
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (url.host() == QLatin1String(kHeldBackHost))
            return false;
        const bool serversRedirect = isMainFrame && type == NavigationTypeRedirect && fAwaitingDocument;
        if (isMainFrame && !serversRedirect)
            documentArrived();
        if (fHooks.check && !fHooks.check(url, isMainFrame))
            return false;
        if (!serversRedirect || !fHooks.request)
            return true;
        if (!fHooks.request(url, fInitiator, fByProgram))
            return false;
        fRedirectAsked = url;
        return true;
    }

private:
    const BrowserEngine::Hooks& fHooks;
    quint64 fHeldBack = 0;
    // The main frame's request that left last, until its document arrives: who started its
    // navigation.
    bool fAwaitingDocument = false;
    QUrl fInitiator;
    bool fByProgram = false;
    // The server's redirect let through when it was followed, whose request the engine sends next.
    QUrl fRedirectAsked;
};

// Puts the requests of the page's main frame to the request hook (Qt calls it on the main thread).
class RequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    RequestGuard(GuardedPage& page, const BrowserEngine::Hooks& hooks)
        : fPage(page)
        , fHooks(hooks)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
            fPage.documentArrived();
            return;
        }
        if (!fHooks.request || info.requestUrl().host() == QLatin1String(kHeldBackHost))
            return;
        // The program's own loads; a page's script can start none of these with a new address.
        const auto type = info.navigationType();
        const bool byProgram = type == QWebEngineUrlRequestInfo::NavigationTypeTyped
            || type == QWebEngineUrlRequestInfo::NavigationTypeBackForward
            || type == QWebEngineUrlRequestInfo::NavigationTypeReload;
        if (fPage.mayLeave(info.requestUrl(), info.initiator(), byProgram))
            return;
        // A request with a body cannot be redirected: it is blocked, which shows the engine's page
        // of a blocked address instead.
        if (info.requestMethod() == "GET" || info.requestMethod() == "HEAD")
            info.redirect(fPage.holdBack());
        else
            info.block(true);
    }

private:
    GuardedPage& fPage;
    const BrowserEngine::Hooks& fHooks;
};

class WebEngine : public BrowserEngine {
public:
    WebEngine(QWidget* parent, const Hooks& hooks)
        : fView(new QWebEngineView(parent))
        , fPage(new GuardedPage(fView, hooks))
        , fRequests(*fPage, hooks)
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
    void navigate(const QUrl& url) override { fPage->setUrl(url); }
    void setHtml(const QString& html, const QUrl& baseUrl) override { fPage->setHtml(html, baseUrl); }
    QUrl url() const override { return fPage->url(); }
    QString title() const override { return fPage->title(); }
    bool canGoBack() const override { return fPage->history()->canGoBack(); }
    bool canGoForward() const override { return fPage->history()->canGoForward(); }
    void goBack() override { fPage->history()->back(); }
    void goForward() override { fPage->history()->forward(); }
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
