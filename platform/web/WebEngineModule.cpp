// The browser engine module over QtWebEngine (see BrowserEngine.h).
#include "platform/web/BrowserEngine.h"
#include "platform/web/NavigationWatch.h"

#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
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
// resolves, numbered, so that the navigation check knows it for what it is and ends it. The
// engine ends such a navigation as cancelled, shows no page of its own and leaves the page as it
// was; a request with a body goes there as it is, and nowhere further.
constexpr char kHeldBackHost[] = "held-back.invalid";

// The page that asks its control before each navigation and, through its watch of the main
// frame's navigations (NavigationWatch), before each request of the main frame leaves. A request
// held back is redirected to a held-back address and ended there.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QObject* parent, const BrowserEngine::Hooks& hooks)
        : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent)
        , fHooks(hooks)
        , fWatch(
              hooks, [this] { return shown(); }, [this](const QUrl& url) { setUrl(url); })
    {
        connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                fWatch.loadEnded(info.url(), info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
        });
    }

    // The held-back address a request goes to instead.
    QUrl holdBack()
    {
        return QUrl(QStringLiteral("http://%1/%2").arg(QLatin1String(kHeldBackHost)).arg(++fHeldBack));
    }

    // The main frame's request: about to leave, or a server's redirect let through that has just
    // left. False holds it back.
    bool mayLeave(const QWebEngineUrlRequestInfo& info)
    {
        const auto kind = info.navigationType();
        // The program's own loads; a page's script can start none of these with a new address.
        const bool byProgram = kind == QWebEngineUrlRequestInfo::NavigationTypeTyped
            || kind == QWebEngineUrlRequestInfo::NavigationTypeBackForward
            || kind == QWebEngineUrlRequestInfo::NavigationTypeReload;
        return fWatch.mayLeave(
            { info.requestUrl(), info.initiator(), kind, byProgram, info.requestMethod() });
    }

    NavigationWatch& watch() { return fWatch; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (url.host() == QLatin1String(kHeldBackHost))
            return false;
        if (!isMainFrame)
            return !fHooks.check || fHooks.check(url, false);
        return fWatch.navigation(url, type == NavigationTypeRedirect);
    }

private:
    NavigationWatch::ShownDocument shown()
    {
        const QWebEngineHistoryItem current = history()->currentItem();
        return { history()->currentItemIndex(), current.url(), current.lastVisited() };
    }

    const BrowserEngine::Hooks& fHooks;
    NavigationWatch fWatch;
    quint64 fHeldBack = 0;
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
        fPage->watch().programLoad();
        fPage->setUrl(url);
    }
    void setHtml(const QString& html, const QUrl& baseUrl) override
    {
        fPage->watch().programLoad();
        fPage->setHtml(html, baseUrl);
    }
    QUrl url() const override { return fPage->url(); }
    QString title() const override { return fPage->title(); }
    bool canGoBack() const override { return fPage->history()->canGoBack(); }
    bool canGoForward() const override { return fPage->history()->canGoForward(); }
    void goBack() override
    {
        fPage->watch().programLoad();
        fPage->history()->back();
    }
    void goForward() override
    {
        fPage->watch().programLoad();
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
