// The browser engine module over QtWebEngine (see BrowserEngine.h).
#include "platform/web/BrowserEngine.h"
#include "platform/web/NavigationWatch.h"

#include <QMessageBox>
#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <utility>

namespace platform::web {

namespace {

// A script's function that takes every frame out of the document, those in its open shadow trees
// too, but the one that holds keep (a node of the document, or null).
constexpr char kRemoveFrames[] = R"(function removeFrames(keep) {
        function framesIn(root, found) {
            for (const element of root.querySelectorAll('*')) {
                if (element.matches('iframe, frame, object, embed'))
                    found.push(element);
                if (element.shadowRoot)
                    framesIn(element.shadowRoot, found);
            }
            return found;
        }
        try {
            for (const frame of framesIn(document, [])) {
                if (!keep || !frame.contains(keep))
                    frame.remove();
            }
        } catch (e) {
        }
    })";

// The page's script that takes every frame out of the page once the page itself begins to leave
// it, so that none is left to navigate the whole page while the page's own navigation is under
// way: the engine would end that navigation for the frame's (a form's request cannot be sent
// again), and a frame's navigation started while a form is on its way to be sent drops the form.
// So the frames go when a form of the document is sent (the user's, looked at once every listener
// of the window has had the event and none held it back, or the page's script calling submit())
// and when a navigation of the page begins from its own documents (a link, their script: the
// engine tells the page's navigate event of those, never of one a frame of another origin
// starts). A move within the document, a download and a form aimed at a frame or another window
// leave the frames as they are, as does a frame the form sent sits in. A form inside a shadow tree
// makes them go only as its navigation begins; frames in a closed shadow tree cannot be reached.
// The form's own properties are read through the prototypes' getters: a control of the form named
// "target" or "method" hides the form's property of that name. It runs with the page's scripts,
// before them, to see the page's script send a form. %1 is kRemoveFrames.
constexpr char kFramesGoWhenPageLeaves[] = R"(
(function() {
    const getter = (type, name) => Object.getOwnPropertyDescriptor(type.prototype, name).get;
    const targetOf = getter(HTMLFormElement, 'target');
    const methodOf = getter(HTMLFormElement, 'method');
    const isConnected = getter(Node, 'isConnected');
    const submit = HTMLFormElement.prototype.submit;
    %1
    function leavesPage(form, submitter) {
        const method = submitter && submitter.hasAttribute('formmethod') ? submitter.formMethod : methodOf.call(form);
        if (method === 'dialog')
            return false;
        let target = submitter && submitter.hasAttribute('formtarget') ? submitter.formTarget : targetOf.call(form);
        if (!target) {
            const base = document.querySelector('base[target]');
            target = base ? base.target : '';
        }
        return /^(_self|_top|_parent)?$/i.test(String(target).trim());
    }
    addEventListener('submit', function(event) {
        if (!event.isTrusted)
            return;
        // Added while the window sees the event on its way down, it is the window's last listener
        // on its way up.
        addEventListener('submit', function last(up) {
            removeEventListener('submit', last);
            if (up === event && !event.defaultPrevented && leavesPage(event.target, event.submitter))
                removeFrames(event.target);
        });
    }, true);
    HTMLFormElement.prototype.submit = function() {
        try {
            if (isConnected.call(this) && leavesPage(this, null))
                removeFrames(this);
        } catch (e) {
        }
        return submit.call(this);
    };
    if (typeof navigation === 'undefined')
        return;
    navigation.addEventListener('navigate', function(event) {
        if ((event.destination && event.destination.sameDocument) || typeof event.downloadRequest === 'string')
            return;
        removeFrames(null);
    });
})();
)";
constexpr char kFramesGoScriptName[] = "frames-go-when-page-leaves";

// The page that asks its control before each navigation and, through its watch of the main
// frame's navigations (NavigationWatch), before each request of the main frame leaves. A request
// held back is redirected to a held-back address and ended there.
//
// A page's script is not the user, and its boxes hold up nothing but its own window. The engine
// waits for the answer to a box while the program goes on: an alert is shown in a box of the
// page's window (window-modal, never application-modal) and answered at once, one box at a time
// and a few a page; a page that keeps asking is answered without a box. A question (confirm,
// prompt) is answered Cancel without a box: its answer would have to hold up the whole program.
// The page opens no window by itself: only the user's click on it may ask for one (which the
// view, having none to give, refuses as well).
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWidget* view, const BrowserEngine::Hooks& hooks)
        : QWebEnginePage(QWebEngineProfile::defaultProfile(), view)
        , fView(view)
        , fHooks(hooks)
        , fWatch(
              hooks, [this] { return shown(); }, [this](const QUrl& url) { resume(url); })
    {
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                fBoxes = 0;
            else
                fWatch.loadEnded(info.url(), info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
        });
    }
    ~GuardedPage() override
    {
        if (fBox)
            fBox->deleteLater();
    }

    // How many alert boxes a page shows at most; the rest are answered without one.
    static constexpr int kBoxesPerPage = 3;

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
    // Whether the frames of the main frame's documents go once the document begins to leave; from
    // the next document on.
    void setFramesGoWhenPageLeaves(bool on)
    {
        const QString name = QLatin1String(kFramesGoScriptName);
        const bool installed = !scripts().find(name).isEmpty();
        if (on == installed)
            return;
        if (!on) {
            for (const QWebEngineScript& script : scripts().find(name))
                scripts().remove(script);
            return;
        }
        QWebEngineScript script;
        script.setName(name);
        script.setSourceCode(QLatin1String(kFramesGoWhenPageLeaves).arg(QLatin1String(kRemoveFrames)));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        scripts().insert(script);
    }
    // Takes every frame out of the document shown now, apart from the page's scripts.
    void removeFrames()
    {
        runJavaScript(QStringLiteral("(%1)(null);").arg(QLatin1String(kRemoveFrames)),
            QWebEngineScript::ApplicationWorld);
    }
    // The program loads a page of its own: nothing of the page's own navigations goes on, nor
    // anything that waits for the page's reports.
    void programLoad()
    {
        fReportsAwaited.reset();
        fWatch.programLoad();
    }
    // Calls done once the page's document has told all it told before now. The engine reports
    // the end of a navigation it ended (refused, held back) before the document's word that it has
    // stopped loading, which may come later: a load started in between is reported failed by that
    // word, and its own end never. The document answers a script after all it told before it.
    void afterReports(std::function<void()> done)
    {
        if (!fReportsAwaited)
            fReportsAwaited = std::make_shared<bool>(true);
        runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
            [awaited = std::weak_ptr<bool>(fReportsAwaited), done = std::move(done)](const QVariant&) {
                if (!awaited.expired())
                    done();
            });
    }

protected:
    void javaScriptAlert(const QUrl& origin, const QString& message) override
    {
        // One box at a time: the page's next alert while it shows is answered without one.
        if (fBox || fBoxes >= kBoxesPerPage)
            return;
        ++fBoxes;
        fBox = new QMessageBox(QMessageBox::Information,
            QStringLiteral("%1 - %2").arg(tr("Javascript Alert"), origin.host()), message, QMessageBox::Ok,
            fView->window());
        fBox->setObjectName(QStringLiteral("PageAlert"));
        fBox->setAttribute(Qt::WA_DeleteOnClose);
        fBox->setWindowModality(Qt::WindowModal);
        fBox->setTextFormat(Qt::PlainText);
        fBox->open();
    }
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }

    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (NavigationWatch::isHeldBackAddress(url))
            return false;
        if (!isMainFrame)
            return !fHooks.check || fHooks.check(url, false);
        return fWatch.navigation(url, type == NavigationTypeRedirect);
    }

private:
    // Starts the interrupted navigation again once the page's document has told all it told
    // before (afterReports): a load started before would be reported failed.
    void resume(const QUrl& url)
    {
        afterReports([this, url] { setUrl(url); });
    }

    NavigationWatch::ShownDocument shown()
    {
        const QWebEngineHistoryItem current = history()->currentItem();
        return { history()->currentItemIndex(), current.url(), current.lastVisited() };
    }

    QWidget* fView;
    const BrowserEngine::Hooks& fHooks;
    NavigationWatch fWatch;
    // The alert box the page shows, and how many the page has shown.
    QPointer<QMessageBox> fBox;
    int fBoxes = 0;
    // Held while something waits for the document's answer (afterReports); dropped when the
    // program loads a page or the page goes, and what waits is called no more.
    std::shared_ptr<bool> fReportsAwaited;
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
            || NavigationWatch::isHeldBackAddress(info.requestUrl()))
            return;
        if (!fPage.mayLeave(info))
            info.redirect(fPage.watch().heldBackAddress());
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
    void afterReports(std::function<void()> done) override { fPage->afterReports(std::move(done)); }
    void setFramesGoWhenPageLeaves(bool on) override { fPage->setFramesGoWhenPageLeaves(on); }
    void removeFrames() override { fPage->removeFrames(); }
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
