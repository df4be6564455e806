#include "platform/web/NavigationWatch.h"

#include <utility>

namespace platform::web {

namespace {

// The engine ends a navigation whose request goes to a host that never resolves as cancelled,
// shows no page of its own and leaves the page as it was; a request with a body goes there as it
// is, and nowhere further.
constexpr char kHeldBackHost[] = "held-back.invalid";

} // namespace

bool NavigationWatch::ShownDocument::replacedBy(const ShownDocument& now) const
{
    return now.url != url || (now.index == index && now.visited != visited);
}

NavigationWatch::NavigationWatch(const BrowserEngine::Hooks& hooks, std::function<ShownDocument()> shown,
    std::function<void(const QUrl&)> resume)
    : fHooks(hooks)
    , fShown(std::move(shown))
    , fResume(std::move(resume))
{
    fResumeTimer.setSingleShot(true);
    QObject::connect(&fResumeTimer, &QTimer::timeout, [this] { this->resume(); });
}

bool NavigationWatch::navigation(const QUrl& url, bool redirect)
{
    if (fUnderWay && fUnderWay->shown.replacedBy(fShown()))
        fUnderWay.reset();
    if (!redirect || !fUnderWay) {
        // A navigation of its own, which ends the one under way.
        if (fUnderWay)
            fInterrupted = std::exchange(fUnderWay, std::nullopt);
        if (!fHooks.check || fHooks.check(url, true))
            return true;
        heldBack(url);
        return false;
    }
    // The server's redirect of the navigation under way, or a script's navigation: asked about as
    // the server's now, and a script's once more when its request is about to leave. Held back, it
    // ends the navigation under way either way, and nothing of it goes on.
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

bool NavigationWatch::mayLeave(const MainFrameRequest& request)
{
    if (fRedirected && fRedirected->url == request.url && fRedirected->requestInitiator == request.initiator
        && fRedirected->kind == request.kind) {
        fUnderWay = std::exchange(fRedirected, std::nullopt);
        fUnderWay->method = request.method;
        return true;
    }
    // A navigation of its own, which ends the one under way.
    if (fUnderWay)
        fInterrupted = std::exchange(fUnderWay, std::nullopt);
    Navigation navigation;
    if (fResuming && request.byProgram && fResuming->url == request.url) {
        navigation = *std::exchange(fResuming, std::nullopt);
    } else {
        navigation.url = request.url;
        navigation.initiator = request.initiator;
        navigation.byProgram = request.byProgram;
    }
    navigation.requestInitiator = request.initiator;
    navigation.kind = request.kind;
    navigation.method = request.method;
    navigation.shown = fShown();
    if (!ask(navigation)) {
        fHeldBackAddress
            = QUrl(QStringLiteral("http://%1/%2").arg(QLatin1String(kHeldBackHost)).arg(++fHeldBack));
        heldBack(fHeldBackAddress);
        return false;
    }
    fUnderWay = navigation;
    fInterrupted.reset();
    return true;
}

void NavigationWatch::loadEnded(const QUrl& url, bool succeeded)
{
    // The navigation under way has ended, and no redirect of it follows. Ended without its
    // document, it was stopped: by a navigation that began (the engine tells that end before it
    // asks about the new one, or after it has held that one back), or by its answer. Should the
    // next navigation of the page be held back, it goes on.
    if (fUnderWay && url == fUnderWay->url) {
        if (succeeded)
            fUnderWay.reset();
        else
            fInterrupted = std::exchange(fUnderWay, std::nullopt);
    }
    if (fResumeDue && url == fHeldBackEnd)
        resume();
}

void NavigationWatch::programLoad()
{
    // The page goes where the program sends it: nothing of its own navigations goes on.
    fUnderWay.reset();
    fRedirected.reset();
    fInterrupted.reset();
    fResuming.reset();
    fResumeDue = false;
    fResumeTimer.stop();
}

bool NavigationWatch::ask(const Navigation& navigation) const
{
    return !fHooks.request
        || fHooks.request(navigation.url, navigation.initiator, navigation.byProgram, navigation.redirects,
            navigation.method);
}

bool NavigationWatch::isHeldBackAddress(const QUrl& url)
{
    return url.host() == QLatin1String(kHeldBackHost);
}

void NavigationWatch::heldBack(const QUrl& endsAt)
{
    fHeldBackEnd = endsAt;
    // The navigation it interrupted goes on once the held-back one has ended, when its request can
    // be sent again and no document of it has arrived meanwhile.
    std::optional<Navigation> interrupted = std::exchange(fInterrupted, std::nullopt);
    if (!interrupted || interrupted->method != "GET")
        return;
    fResuming = std::move(interrupted);
    fResumeDue = true;
    fResumeTimer.start(kResumeWait);
}

void NavigationWatch::resume()
{
    fResumeDue = false;
    fResumeTimer.stop();
    if (!fResuming || fResuming->shown.replacedBy(fShown())) {
        fResuming.reset();
        return;
    }
    fResume(fResuming->url);
}

} // namespace platform::web
