#pragma once

#include "platform/web/BrowserEngine.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>

namespace platform::web {

// What the browser engine's page knows of the navigations of its main frame, and when it asks the
// request check about their requests. The page tells it what the engine asks and reports, in the
// engine's order; it answers, apart from the engine.
//
// Each request of a navigation of the main frame is asked about before it leaves, with who started
// the navigation (the engine knows that only when the request is about to leave). A server's
// redirect is asked about when the engine asks whether to follow it: the engine sends the
// redirected request at once, before it can be intercepted. The engine names a script's navigation
// that replaces the page (by its address, a timer, a refresh) a redirect too, and a script of the
// page shown may do so while the page's navigation waits for its server. So a redirect of the main
// frame while its navigation is under way (its request has left and no document of it has
// arrived) is asked about as the server's, with who started that navigation and the way it took;
// its request then tells which it was: the server's comes after it left, with its navigation's
// initiator and kind, and a script's before it leaves, with its own, and is asked about once more
// as a navigation of its own. Any other navigation of the main frame is a navigation of its own,
// asked about when its request is about to leave.
//
// A navigation of the main frame ends the one under way. When the checks hold the new one back,
// the one it interrupted goes on: its request, when the engine can send it again (a GET), is sent
// again once the held-back navigation has ended, and is put to the request check as that
// navigation's. The held-back navigation's end is the one the engine reports at its own address:
// the address refused, or the held-back address its request was sent to instead. The engine may
// report the end of the interrupted navigation after the hold-back; a load started then would
// start before the held-back navigation has ended, and the engine would end it with that one.
// Main thread only.
class NavigationWatch {
public:
    // The document the page shows, as its history tells it at once (the engine's signals come
    // later): a document that arrives changes the address of the current entry, or the time of an
    // entry it takes the place of (a reload, a replacement, a step back or forward). A frame that
    // navigates itself adds an entry of the same address: no document of the page.
    struct ShownDocument {
        int index = -1;
        QUrl url;
        QDateTime visited;

        bool replacedBy(const ShownDocument& now) const;
    };
    // A request of the main frame as the engine's interceptor names it: kind is the engine's name
    // of its navigation (a link, a form, a redirect...), byProgram for the program's own loads.
    struct MainFrameRequest {
        QUrl url;
        QUrl initiator;
        int kind = 0;
        bool byProgram = false;
        QByteArray method;
    };

    // shown tells the document the page shows now; resume loads an address as the program does.
    NavigationWatch(const BrowserEngine::Hooks& hooks, std::function<ShownDocument()> shown,
        std::function<void(const QUrl&)> resume);

    // Whether a navigation of the main frame may start at url, or (redirect, which the engine
    // names a server's redirect and a script's replacing the page alike) go on to url.
    bool navigation(const QUrl& url, bool redirect);
    // Whether the main frame's request may leave (or, a server's redirect let through, has just
    // left); false holds it back: the request then goes to heldBackAddress(), where the engine ends
    // its navigation.
    bool mayLeave(const MainFrameRequest& request);
    // Where the request last held back goes instead: an address in a domain that never resolves,
    // numbered, so that each held-back navigation's end is told apart.
    QUrl heldBackAddress() const { return fHeldBackAddress; }
    // Whether url is a held-back address, which no navigation may reach.
    static bool isHeldBackAddress(const QUrl& url);
    // The page's load ended at url: with its document (succeeded), or without.
    void loadEnded(const QUrl& url, bool succeeded);
    // The program's own load: the page goes where the program sends it.
    void programLoad();

    // How long an interrupted navigation waits at most for the end of the one held back.
    static constexpr int kResumeWait = 2000;

private:
    // A navigation of the main frame as it was put to the request check, and as the engine names
    // the requests of its way.
    struct Navigation {
        QUrl url;
        QList<QUrl> redirects;
        QUrl initiator;
        bool byProgram = false;
        QUrl requestInitiator;
        int kind = 0;
        QByteArray method;
        // The document shown when its first request left.
        ShownDocument shown;
    };

    bool ask(const Navigation& navigation) const;
    // A navigation was held back; the engine ends it at endsAt.
    void heldBack(const QUrl& endsAt);
    void resume();

    const BrowserEngine::Hooks& fHooks;
    std::function<ShownDocument()> fShown;
    std::function<void(const QUrl&)> fResume;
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
    // Where the engine ends the navigation held back last.
    QUrl fHeldBackEnd;
    QUrl fHeldBackAddress;
    quint64 fHeldBack = 0;
};

} // namespace platform::web
