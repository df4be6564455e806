#include "platform/web/BrowserControl.h"

#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace platform::web {

// The page that asks its control before each navigation.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, QObject* parent, const BrowserControl::NavigationCheck& check)
        : QWebEnginePage(profile, parent)
        , fCheck(check)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return !fCheck || fCheck(url, isMainFrame);
    }

private:
    // The control's check, read at each navigation so a later setNavigationCheck holds.
    const BrowserControl::NavigationCheck& fCheck;
};

BrowserControl::BrowserControl(QWidget* parent)
    : QWidget(parent)
    , fLayout(new QVBoxLayout(this))
{
    fLayout->setContentsMargins(0, 0, 0, 0);
}

BrowserControl::~BrowserControl()
{
    // The page goes before the view that shows it, as the engine asks.
    delete fView;
    delete fPage;
}

void BrowserControl::setNavigationCheck(NavigationCheck check)
{
    fCheck = std::move(check);
}

QWebEngineView* BrowserControl::view()
{
    if (fView)
        return fView;
    fView = new QWebEngineView(this);
    fPage = new GuardedPage(QWebEngineProfile::defaultProfile(), nullptr, fCheck);
    fView->setPage(fPage);
    fLayout->addWidget(fView);
    connect(
        fPage, &QWebEnginePage::loadFinished, this, [this](bool ok) { emit loadFinished(fPage->url(), ok); });
    connect(fPage, &QWebEnginePage::titleChanged, this, &BrowserControl::titleChanged);
    connect(fPage, &QWebEnginePage::urlChanged, this, &BrowserControl::urlChanged);
    return fView;
}

void BrowserControl::navigate(const QUrl& url)
{
    view()->setUrl(url);
}

void BrowserControl::setHtml(const QString& html, const QUrl& baseUrl)
{
    view()->setHtml(html, baseUrl);
}

QUrl BrowserControl::url() const
{
    return fPage ? fPage->url() : QUrl();
}

QString BrowserControl::title() const
{
    return fPage ? fPage->title() : QString();
}

bool BrowserControl::canGoBack() const
{
    return fPage && fPage->history()->canGoBack();
}

bool BrowserControl::canGoForward() const
{
    return fPage && fPage->history()->canGoForward();
}

bool BrowserControl::goBack()
{
    if (!canGoBack())
        return false;
    fPage->history()->back();
    return true;
}

bool BrowserControl::goForward()
{
    if (!canGoForward())
        return false;
    fPage->history()->forward();
    return true;
}

void BrowserControl::setZoomFactor(double factor)
{
    view()->setZoomFactor(factor);
}

double BrowserControl::zoomFactor() const
{
    return fView ? fView->zoomFactor() : 1.0;
}

void BrowserControl::runScript(const QString& script, std::function<void(const QVariant&)> done)
{
    if (!fPage)
        return;
    if (done)
        fPage->runJavaScript(script, QWebEngineScript::ApplicationWorld, std::move(done));
    else
        fPage->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

} // namespace platform::web
