#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>

#include <memory>

class QTimer;
class QVBoxLayout;

namespace platform::web {

class BrowserEngine;

// The suite's web browser control: a widget that shows web pages in a real browser engine
// (QtWebEngine), for pages that run script or where a user signs in. The engine is loaded and
// started when a page is first shown, so a program or window that shows no page costs nothing
// more; when the engine cannot be loaded the control stays empty and every load is reported as
// failed.
//
// Every navigation of the page (a followed link, a redirect, a form, back and forward, frames)
// is put to the navigation check before it happens; the check answers whether it goes ahead,
// so the owner can turn an address into an action of its own and cancel it (the engine then
// reports the end of the loading as failed). The check knows the frame, not who started the
// navigation: a frame inside the page may navigate the whole page. So a navigation of the page it
// lets through is put to the request check as well, when its request is about to leave the
// computer, with the origin of the document that started it; the request check may hold it back
// (it never reaches the network, whatever its method; the page stays as it was, with no page of
// the engine's in its place, and the engine reports a failed load), turning it into an action of
// the owner's or refusing it.
//
// A server's redirect of a navigation of the page is put to the request check before the engine
// follows it (it sends the redirected request at once), with who started the navigation it
// redirects and the addresses whose servers redirected it (Request::redirects). The engine cannot
// yet tell such a redirect from a script of the page shown that replaces the page while the page's
// navigation waits for its server: such a script's navigation is asked about as the server's
// redirect first and, when its request is about to leave, once more as a navigation of its own,
// whose answer counts. A request with redirects is therefore no sure sign of the server's
// redirect: a check that turns it into an action of the owner's may act on a script's.
//
// A navigation of the page ends the one under way. When a check holds the new one back, the page
// goes on with the one it interrupted: once the held-back one has ended, the interrupted one's
// request is sent again, when it is a GET and no document of it has arrived, and put to the
// request check as that navigation's. Loads, titles and history changes are reported as signals.
//
// A page's script is not the user: it may navigate the page wherever it likes, by its address, a
// timer, a form or a script's click. The control tells its owner which navigation of the page the
// user started with a click or a key on it (takeUserNavigation), so that what acts on the user's
// files or starts programs runs only for that one, once.
// Main thread only.
class BrowserControl : public QWidget {
    Q_OBJECT
public:
    // url: the address about to be opened; mainFrame: false for a frame inside the page.
    // Answers true to let the navigation through.
    using NavigationCheck = std::function<bool(const QUrl& url, bool mainFrame)>;
    // A navigation of the page whose request is about to leave.
    struct Request {
        QUrl url;
        // The origin of the document that started it ("http://host:port"); empty when the program
        // started it, and for a document without an origin to tell (a sandboxed frame's).
        QUrl initiator;
        // The program's own load (navigate, back and forward, reload), which no page can start
        // with an address of its own.
        bool byProgram = false;
        // The addresses on the navigation's way to url whose servers answered with a redirect,
        // first to last; empty for the navigation's own request.
        QList<QUrl> redirects;
        // The HTTP method ("GET", "POST"); for a server's redirect, the one of the request it
        // redirects (a 303 makes it a GET on its way, a 307 keeps it).
        QByteArray method;
    };
    // Answers true to let the request leave.
    using RequestCheck = std::function<bool(const Request& request)>;

    explicit BrowserControl(QWidget* parent = nullptr);
    ~BrowserControl() override;

    // Without a check every navigation goes ahead.
    void setNavigationCheck(NavigationCheck check);
    // Without one every request leaves. Loads asked for inside it wait as those of the navigation
    // check do.
    void setRequestCheck(RequestCheck check);

    // When on, every frame inside the page goes the moment the page itself begins to leave it (the
    // user's link or form, the page's script), before its request leaves: no frame is left to
    // navigate the whole page while the page's own navigation waits for its server, which would
    // end it (and a form's request cannot be sent again; see the class comment). A frame of
    // another origin that navigates the page does not make the frames go, nor does a move within
    // the document or a download. Takes effect from the next page on; off by default.
    void setFramesGoWhenPageLeaves(bool on);
    // Takes every frame out of the page shown now, those in its open shadow trees too, as the page
    // leaving does when asked (setFramesGoWhenPageLeaves); the page's scripts cannot keep them. For
    // a frame of anybody else's caught navigating the whole page: the engine counts a page's
    // navigations, whoever starts them, and for some seconds drops those past its allowance, the
    // user's own click too, so a frame left to try again and again would use the allowance up.
    // Nothing before the first page.
    void removeFrames();

    // Called from inside the navigation or the request check (a check that turns an address into a
    // page of its own), or after a refusal before the refused navigation has ended and the page has
    // told all it knew of it, the load starts then, or after kRefusalWait: started before, the
    // engine may end the new load with the refused one's late word.
    void navigate(const QUrl& url);
    // Shows html as the document of baseUrl (relative links resolve against it); from inside the
    // check it waits as navigate() does.
    void setHtml(const QString& html, const QUrl& baseUrl);

    // Whether the navigation of the page to url, which the checks are asking about, is the one the
    // user started with a click or a key on the page (a mouse button, Return, Enter or Space on the
    // view) a moment before; true once for it. The first navigation of the page after the user's
    // input takes it, whether or not it is asked about here: a redirect of it, a frame's navigation,
    // a script's navigation long after the click or one after the first, and the program's own
    // loads are not the user's.
    bool takeUserNavigation(const QUrl& url);
    // How long after the user's click or key a navigation of the page may still be the one it
    // started: the engine asks about it as soon as the page has handled the input.
    static constexpr int kUserInputLife = 10000;

    // The address shown or being opened; empty before the first page.
    QUrl url() const;
    QString title() const;
    // Go back or forward in the history; false (nothing happens) when there is nowhere to go.
    bool goBack();
    bool goForward();
    bool canGoBack() const;
    bool canGoForward() const;

    void setZoomFactor(double factor);
    double zoomFactor() const;

    // Runs script in the loaded document, apart from the page's own scripts (it runs also when
    // they are switched off and cannot be seen by them); done gets the script's result on the
    // main thread. Nothing runs before the first page.
    void runScript(const QString& script, std::function<void(const QVariant&)> done = {});

    // Whether the engine was started (a page was shown).
    bool hasEngine() const { return fEngine != nullptr; }

    // The engine module to load instead of the installed one (empty: the installed one), for
    // tests of a missing engine. Takes effect at the next control that starts its engine.
    static void setEngineModule(const QString& path);

signals:
    // A page finished loading (ok false when it failed to load).
    void loadFinished(const QUrl& url, bool ok);
    void titleChanged(const QString& title);
    // The address shown changed; back and forward may have become possible.
    void urlChanged(const QUrl& url);
    // The page's status text: the address of the link under the mouse, empty off a link.
    void statusTextChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The engine, loaded on first use; null when it cannot be.
    BrowserEngine* engine();
    // A navigation of the main frame begins at url: it takes the user's input, if any is pending.
    void mainFrameNavigation(const QUrl& url);
    void forgetUserInput();

    struct Hooks;
    std::unique_ptr<Hooks> fHooks;
    QVBoxLayout* fLayout = nullptr;
    std::unique_ptr<BrowserEngine> fEngine;
    bool fFramesGoWhenPageLeaves = false;
    // A navigation the check refused ends in the engine with a failed load. A load asked for
    // inside the check starts after that end.
    static constexpr int kRefusalWait = 2000;
    void refused();
    void deferLoad(std::function<void()> load);
    void startDeferredLoad();
    // Runs load; the first load after a refusal is started again should it end failed.
    void startLoad(const std::function<void()>& load);
    void followingLoadEnded(bool ok);

    // Since the user's last click or key on the page; invalid once a navigation has taken it.
    QElapsedTimer fUserInput;
    // The navigation the user's input started, until the owner takes it or another begins.
    QUrl fUserNavigation;
    // Set while the navigation check runs.
    bool fChecking = false;
    // Set from a refusal until the engine reports its end and the page all it knew of it (or
    // kRefusalWait has passed).
    bool fRefusalEnding = false;
    // Refusals so far: a refusal's end that comes after the next refusal is not that one's.
    quint64 fRefusals = 0;
    QTimer* fRefusalTimer = nullptr;
    // A load asked for inside the check, waiting for the refusal to end.
    std::function<void()> fDeferredLoad;
    // Set from a refusal until the next load starts.
    bool fLoadFollowsRefusal = false;
    // That load once started, until it loads or another load starts; started again, up to
    // kFollowingLoadTries times, while it ends failed.
    std::function<void()> fFollowingLoad;
    int fFollowingLoadTries = 0;
    static constexpr int kFollowingLoadTries = 5;
};

} // namespace platform::web
