#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QWidget;

namespace platform::web {

// What the browser control asks of the browser engine. The engine lives in a module of its own
// (tellora-webengine.so beside the suite's libraries), loaded when the first page is shown: a
// program that shows no page never loads the engine's libraries nor sets up their drawing.
class BrowserEngine {
public:
    // What the engine reports to its control; all on the main thread.
    struct Hooks {
        std::function<bool(const QUrl& url, bool mainFrame)> check; // before every navigation
        // Before the request of a main-frame navigation the check let through leaves: initiator
        // the origin of the document that started it (empty for none), byProgram for the
        // program's own loads, redirects the addresses before url whose servers redirected the
        // navigation, method its HTTP method ("GET", "POST"; after a server's redirect the one of
        // the request redirected). False holds the request back: the navigation ends as a failed
        // load, the page stays. (See BrowserControl's class comment for when a request is asked
        // about twice.)
        std::function<bool(const QUrl& url, const QUrl& initiator, bool byProgram,
            const QList<QUrl>& redirects, const QByteArray& method)>
            request;
        std::function<void(const QUrl& url, bool ok)> loaded;
        std::function<void(const QString& title)> titleChanged;
        std::function<void(const QUrl& url)> urlChanged;
        // The address under the mouse, empty when it leaves a link.
        std::function<void(const QString& text)> statusTextChanged;
    };

    virtual ~BrowserEngine() = default;
    // The view that shows the pages, a child of the parent the engine was made with.
    virtual QWidget* widget() = 0;
    virtual void navigate(const QUrl& url) = 0;
    virtual void setHtml(const QString& html, const QUrl& baseUrl) = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void setZoomFactor(double factor) = 0;
    virtual double zoomFactor() const = 0;
    virtual void runScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
    // Calls done once the page has reported all it knew before now: a navigation the checks ended
    // is reported ended before the page's word that it stopped loading, and a load started in
    // between is ended by that word. Not called once a load is started or the engine goes.
    virtual void afterReports(std::function<void()> done) = 0;
    // Whether the frames inside the page go once the page itself begins to leave (see
    // BrowserControl::setFramesGoWhenPageLeaves); from the next document on.
    virtual void setFramesGoWhenPageLeaves(bool on) = 0;
    // Takes every frame out of the document shown now (see BrowserControl::removeFrames).
    virtual void removeFrames() = 0;
};

// The module's one entry point: an engine whose view is a child of parent; hooks must outlive it.
using CreateBrowserEngine = BrowserEngine* (*)(QWidget* parent, const BrowserEngine::Hooks* hooks);
constexpr const char* kCreateBrowserEngine = "tellora_create_browser_engine";
constexpr const char* kBrowserEngineModule = "tellora-webengine.so";

} // namespace platform::web
