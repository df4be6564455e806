// The browser engine module over QtWebEngine (see BrowserEngine.h).
#include "platform/web/BrowserEngine.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace platform::web {

namespace {

// The page that asks its control before each navigation.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QObject* parent, const BrowserEngine::Hooks& hooks)
        : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent)
        , fHooks(hooks)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return !fHooks.check || fHooks.check(url, isMainFrame);
    }

private:
    const BrowserEngine::Hooks& fHooks;
};

class WebEngine : public BrowserEngine {
public:
    WebEngine(QWidget* parent, const Hooks& hooks)
        : fView(new QWebEngineView(parent))
        , fPage(new GuardedPage(fView, hooks))
    {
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
        // The page goes before the view that shows it, as the engine asks.
        fView->setPage(nullptr);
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
};

} // namespace

} // namespace platform::web

extern "C" __attribute__((visibility("default"))) platform::web::BrowserEngine* tellora_create_browser_engine(
    QWidget* parent, const platform::web::BrowserEngine::Hooks* hooks)
{
    return new platform::web::WebEngine(parent, *hooks);
}
