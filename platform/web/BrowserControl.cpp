#include "platform/web/BrowserControl.h"

#include "platform/web/BrowserEngine.h"
#include "platform/web/EngineStart.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QTimer>
#include <QVBoxLayout>

#include <dlfcn.h>
#include <unistd.h>
#include <utility>

// Qt's own hook for the context every engine view draws with (exported by Qt Gui).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace platform::web {

struct BrowserControl::Hooks {
    BrowserEngine::Hooks engine;
    NavigationCheck check;
    RequestCheck request;
};

namespace {

// The engine draws its pages through one OpenGL context shared by all its views. When the
// engine's libraries are part of a program they make it as the application starts, which costs
// every start its time and memory; loaded with the first page, the engine finds it made here.
// The context lives until the process ends.
void makeSharedContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

QString& engineModuleOverride()
{
    static QString path;
    return path;
}

// The module's entry point. A module once loaded stays loaded until the process ends (its engine
// keeps threads and objects); one that cannot be loaded is tried again at the next page. Null when
// the module cannot be loaded.
CreateBrowserEngine engineFactory()
{
    static CreateBrowserEngine factory = nullptr;
    static QString loadedPath;
    // Programs sit in bin/ and tests in tests/, the suite's libraries in lib/ beside them.
    const QString path = !engineModuleOverride().isEmpty() ? engineModuleOverride()
                                                           : QCoreApplication::applicationDirPath()
            + QStringLiteral("/../lib/") + QLatin1String(kBrowserEngineModule);
    if (factory && path == loadedPath)
        return factory;
    // The program's main has prepared the engine's start; one that has not still gets pages
    // rather than an engine that ends the process.
    prepareEngineStart();
    static bool toldOnce = false;
    if (engineStartsWithoutSandbox() && !std::exchange(toldOnce, true))
        qInfo("The browser engine starts without its sandbox: %s",
            ::geteuid() == 0 ? "the program runs as root" : "the environment says so");
    makeSharedContext();
    void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        qWarning("The browser engine cannot be loaded: %s", ::dlerror());
        factory = nullptr;
        return nullptr;
    }
    factory = reinterpret_cast<CreateBrowserEngine>(::dlsym(module, kCreateBrowserEngine));
    loadedPath = path;
    return factory;
}

} // namespace

BrowserControl::BrowserControl(QWidget* parent)
    : QWidget(parent)
    , fHooks(std::make_unique<Hooks>())
    , fLayout(new QVBoxLayout(this))
{
    fLayout->setContentsMargins(0, 0, 0, 0);
    fHooks->engine.check = [this](const QUrl& url, bool mainFrame) {
        if (mainFrame)
            mainFrameNavigation(url);
        if (!fHooks->check)
            return true;
        const bool wasChecking = std::exchange(fChecking, true);
        const bool accepted = fHooks->check(url, mainFrame);
        fChecking = wasChecking;
        if (!accepted && mainFrame)
            refused();
        return accepted;
    };
    fHooks->engine.request = [this](const QUrl& url, const QUrl& initiator, bool byProgram,
                                 const QList<QUrl>& redirects, const QByteArray& method) {
        if (!fHooks->request)
            return true;
        const bool wasChecking = std::exchange(fChecking, true);
        const bool accepted = fHooks->request(Request { url, initiator, byProgram, redirects, method });
        fChecking = wasChecking;
        if (!accepted)
            refused();
        return accepted;
    };
    fHooks->engine.loaded = [this](const QUrl& url, bool ok) {
        emit loadFinished(url, ok);
        followingLoadEnded(ok);
        if (!fRefusalEnding)
            return;
        if (fEngine) {
            // The refused navigation has ended; the next load, waiting already or asked for
            // meanwhile, starts once the page has told all it knew of it.
            fEngine->afterReports([this, refusal = fRefusals] {
                if (refusal != fRefusals)
                    return;
                fRefusalEnding = false;
                startDeferredLoad();
            });
        } else {
            fRefusalEnding = false;
            startDeferredLoad();
        }
    };
    fHooks->engine.titleChanged = [this](const QString& title) { emit titleChanged(title); };
    fHooks->engine.urlChanged = [this](const QUrl& url) { emit urlChanged(url); };
    fHooks->engine.statusTextChanged = [this](const QString& text) { emit statusTextChanged(text); };
}

// The engine goes first: it reports to the hooks.
BrowserControl::~BrowserControl()
{
    fEngine.reset();
}

void BrowserControl::setNavigationCheck(NavigationCheck check)
{
    fHooks->check = std::move(check);
}

void BrowserControl::setRequestCheck(RequestCheck check)
{
    fHooks->request = std::move(check);
}

void BrowserControl::setFramesGoWhenPageLeaves(bool on)
{
    fFramesGoWhenPageLeaves = on;
    if (fEngine)
        fEngine->setFramesGoWhenPageLeaves(on);
}

void BrowserControl::removeFrames()
{
    if (fEngine)
        fEngine->removeFrames();
}

void BrowserControl::setEngineModule(const QString& path)
{
    engineModuleOverride() = path;
}

BrowserEngine* BrowserControl::engine()
{
    if (fEngine)
        return fEngine.get();
    const CreateBrowserEngine create = engineFactory();
    if (!create)
        return nullptr;
    fEngine.reset(create(this, &fHooks->engine));
    fEngine->setFramesGoWhenPageLeaves(fFramesGoWhenPageLeaves);
    fLayout->addWidget(fEngine->widget());
    // The view draws in widgets the engine makes as it likes: the user's input is seen on its way
    // to any of them.
    QCoreApplication::instance()->installEventFilter(this);
    return fEngine.get();
}

bool BrowserControl::eventFilter(QObject* watched, QEvent* event)
{
    bool input = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        input = true;
        break;
    case QEvent::KeyPress: {
        // The keys that follow a link or press a button; typing in a field of the page does not.
        const int key = static_cast<QKeyEvent*>(event)->key();
        input = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        break;
    }
    default:
        break;
    }
    if (input && fEngine && watched->isWidgetType() && isAncestorOf(static_cast<QWidget*>(watched)))
        fUserInput.start();
    return QWidget::eventFilter(watched, event);
}

void BrowserControl::mainFrameNavigation(const QUrl& url)
{
    const bool byUser = fUserInput.isValid() && fUserInput.elapsed() < kUserInputLife;
    fUserNavigation = byUser ? url : QUrl();
    fUserInput.invalidate();
}

void BrowserControl::forgetUserInput()
{
    fUserInput.invalidate();
    fUserNavigation.clear();
}

bool BrowserControl::takeUserNavigation(const QUrl& url)
{
    if (fUserNavigation.isEmpty() || url != fUserNavigation)
        return false;
    fUserNavigation.clear();
    return true;
}

void BrowserControl::navigate(const QUrl& url)
{
    forgetUserInput();
    if (fChecking || fRefusalEnding) {
        deferLoad([this, url] { navigate(url); });
        return;
    }
    startLoad([this, url] {
        if (BrowserEngine* e = engine())
            e->navigate(url);
        else
            QTimer::singleShot(0, this, [this, url] { emit loadFinished(url, false); });
    });
}

void BrowserControl::refused()
{
    ++fRefusals;
    fRefusalEnding = true;
    fLoadFollowsRefusal = true;
    if (!fRefusalTimer) {
        fRefusalTimer = new QTimer(this);
        fRefusalTimer->setSingleShot(true);
        connect(fRefusalTimer, &QTimer::timeout, this, [this] {
            fRefusalEnding = false;
            startDeferredLoad();
        });
    }
    // A load already waiting waits no longer for a frame that tries again and again.
    if (!fDeferredLoad || !fRefusalTimer->isActive())
        fRefusalTimer->start(kRefusalWait);
}

void BrowserControl::deferLoad(std::function<void()> load)
{
    fDeferredLoad = std::move(load);
}

void BrowserControl::startDeferredLoad()
{
    if (fRefusalTimer)
        fRefusalTimer->stop();
    if (std::function<void()> load = std::exchange(fDeferredLoad, {}))
        load();
}

void BrowserControl::startLoad(const std::function<void()>& load)
{
    if (std::exchange(fLoadFollowsRefusal, false)) {
        fFollowingLoad = load;
        fFollowingLoadTries = 0;
    } else {
        fFollowingLoad = {};
    }
    load();
}

void BrowserControl::followingLoadEnded(bool ok)
{
    // The engine at times ends the load that follows a refusal: under load with the refused
    // navigation's late word, even when the load started after the refused navigation had ended;
    // and a navigation of the page that begins meanwhile (a frame that tries again and again, whose
    // request the checks hold back) ends it too, while the frame's document is still shown. Such a
    // load is started once more, up to a few times, once the refusal under way has ended.
    if (!fFollowingLoad)
        return;
    if (ok || fFollowingLoadTries >= kFollowingLoadTries) {
        fFollowingLoad = {};
        return;
    }
    ++fFollowingLoadTries;
    if (fRefusalEnding) {
        if (!fDeferredLoad)
            fDeferredLoad = fFollowingLoad;
        return;
    }
    std::function<void()> again = fFollowingLoad;
    again();
}

void BrowserControl::setHtml(const QString& html, const QUrl& baseUrl)
{
    forgetUserInput();
    if (fChecking || fRefusalEnding) {
        deferLoad([this, html, baseUrl] { setHtml(html, baseUrl); });
        return;
    }
    startLoad([this, html, baseUrl] {
        if (BrowserEngine* e = engine())
            e->setHtml(html, baseUrl);
        else
            QTimer::singleShot(0, this, [this, baseUrl] { emit loadFinished(baseUrl, false); });
    });
}

QUrl BrowserControl::url() const
{
    return fEngine ? fEngine->url() : QUrl();
}

QString BrowserControl::title() const
{
    return fEngine ? fEngine->title() : QString();
}

bool BrowserControl::canGoBack() const
{
    return fEngine && fEngine->canGoBack();
}

bool BrowserControl::canGoForward() const
{
    return fEngine && fEngine->canGoForward();
}

bool BrowserControl::goBack()
{
    if (!canGoBack())
        return false;
    forgetUserInput();
    fEngine->goBack();
    return true;
}

bool BrowserControl::goForward()
{
    if (!canGoForward())
        return false;
    forgetUserInput();
    fEngine->goForward();
    return true;
}

void BrowserControl::setZoomFactor(double factor)
{
    if (BrowserEngine* e = engine())
        e->setZoomFactor(factor);
}

double BrowserControl::zoomFactor() const
{
    return fEngine ? fEngine->zoomFactor() : 1.0;
}

void BrowserControl::runScript(const QString& script, std::function<void(const QVariant&)> done)
{
    if (fEngine)
        fEngine->runScript(script, std::move(done));
}

} // namespace platform::web
