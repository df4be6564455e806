#include "platform/web/NavigationWatch.h"

#include <QStringList>
#include <gtest/gtest.h>

using platform::web::BrowserEngine;
using platform::web::NavigationWatch;

namespace {

// The engine's names of a navigation's kind, as its interceptor gives them.
enum Kind { Link = 0, Typed = 1, Form = 2, Redirect = 6 };

// One thing the engine asks or reports, in its order.
struct Event {
    enum Type {
        Navigation, // the engine asks whether a navigation of the main frame starts (or, redirect, goes on)
        Request, // the main frame's request is about to leave (or a server's redirect has just left)
        Arrives, // a document of url arrives in the page (its history shows it)
        EntryAdded, // a frame navigates itself: the history gets an entry of the same address
        LoadEnds, // the engine reports the end of the page's load at url (succeeded: with its document)
        HeldBackEnds, // the engine reports the end of the held-back request's navigation, at its address
        ProgramLoad, // the program loads a page of its own
    } type;
    const char* url = "";
    bool redirect = false;
    const char* initiator = "";
    int kind = Link;
    const char* method = "GET";
    bool succeeded = false;
};

Event navigation(const char* url, bool redirect = false)
{
    return { Event::Navigation, url, redirect };
}
Event request(const char* url, const char* initiator, int kind, const char* method = "GET")
{
    return { Event::Request, url, false, initiator, kind, method };
}
Event programRequest(const char* url)
{
    return { Event::Request, url, false, "", Typed };
}
Event arrives(const char* url)
{
    return { Event::Arrives, url };
}
Event loadEnds(const char* url, bool succeeded = false)
{
    Event e { Event::LoadEnds, url };
    e.succeeded = succeeded;
    return e;
}

Event heldBackEnds()
{
    return { Event::HeldBackEnds };
}

const char* kService = "https://service.example";
const char* kForeign = "https://foreign.example";

// Runs events through a watch whose request check holds back the end of the sign-in (/end) unless
// the program or the service's own page asked for it, on a way only the service's server
// redirected; anything else goes.
// Answers what the watch asked and answered, and what it started again, line by line.
QStringList watched(const std::vector<Event>& events)
{
    QStringList log;
    const auto name = [](const QUrl& url) {
        return url.host() == QUrl(QLatin1String(kService)).host() ? QStringLiteral("S") + url.path()
            : url.isEmpty()                                       ? QStringLiteral("-")
                                                                  : QStringLiteral("F") + url.path();
    };
    BrowserEngine::Hooks hooks;
    hooks.check = [](const QUrl&, bool) { return true; };
    hooks.request = [&](const QUrl& url, const QUrl& initiator, bool byProgram, const QList<QUrl>& redirects,
                        const QByteArray&) {
        bool byService = byProgram || initiator.host() == QUrl(QLatin1String(kService)).host();
        QStringList way;
        for (const QUrl& redirected : redirects) {
            byService = byService && redirected.host() == QUrl(QLatin1String(kService)).host();
            way << name(redirected);
        }
        const bool yes = byService || url.path() != QLatin1String("/end");
        log << QStringLiteral("ask %1 by %2%3%4 -> %5")
                   .arg(name(url), byProgram ? QStringLiteral("program") : name(initiator))
                   .arg(way.isEmpty() ? QString() : QStringLiteral(" via "), way.join(u','))
                   .arg(yes ? QStringLiteral("yes") : QStringLiteral("no"));
        return yes;
    };
    NavigationWatch::ShownDocument shown { 0, QUrl(QStringLiteral("https://service.example/sign-in")),
        QDateTime::fromSecsSinceEpoch(1000) };
    NavigationWatch watch(
        hooks, [&] { return shown; }, [&](const QUrl& url) { log << "resume " + name(url); });
    const auto url = [](const char* path) {
        return QUrl(QLatin1String(path[0] == 'S' ? kService : kForeign) + QLatin1String(path + 1));
    };
    for (const Event& e : events) {
        switch (e.type) {
        case Event::Navigation:
            if (!watch.navigation(url(e.url), e.redirect))
                log << QStringLiteral("navigation %1 refused").arg(QLatin1String(e.url));
            break;
        case Event::Request:
            if (!watch.mayLeave({ url(e.url), *e.initiator ? QUrl(url(e.initiator)) : QUrl(), e.kind,
                    e.kind == Typed, e.method }))
                log << QStringLiteral("request %1 held back").arg(QLatin1String(e.url));
            break;
        case Event::Arrives:
            shown = { shown.index + 1, url(e.url), shown.visited.addSecs(1) };
            break;
        case Event::EntryAdded:
            shown = { shown.index + 1, shown.url, shown.visited.addSecs(1) };
            break;
        case Event::LoadEnds:
            watch.loadEnded(url(e.url), e.succeeded);
            break;
        case Event::HeldBackEnds:
            log << "held-back ends";
            watch.loadEnded(watch.heldBackAddress(), false);
            break;
        case Event::ProgramLoad:
            watch.programLoad();
            break;
        }
    }
    return log;
}

// The engine's orders of events around a navigation of the main frame: the server's redirects of
// a navigation under way, the scripts of the page shown that the engine names redirects too (asked
// about once more when their requests tell them apart), and the navigation a held-back one
// interrupted, which goes on.
TEST(NavigationWatchTest, EachRequestIsAskedAboutAsWhatItIsAndAHeldBackOneLeavesTheInterruptedGoingOn)
{
    const struct {
        const char* name;
        std::vector<Event> events;
        QStringList log;
    } cases[] = {
        { "the-services-form-redirected-by-its-server",
            { navigation("S/allow"), request("S/allow", "S/", Form, "POST"), navigation("S/end", true),
                request("S/end", "S/", Form), loadEnds("S/end", true) },
            { "ask S/allow by S/ -> yes", "ask S/end by S/ via S/allow -> yes" } },
        { "a-foreign-servers-redirect-of-the-services-link",
            { navigation("F/terms"), request("F/terms", "S/", Link), navigation("S/end", true),
                loadEnds("F/terms") },
            { "ask F/terms by S/ -> yes", "ask S/end by S/ via F/terms -> no", "navigation S/end refused" } },
        { "a-foreign-pages-script-once-its-document-arrived",
            { navigation("F/terms"), request("F/terms", "S/", Link), arrives("F/terms"),
                navigation("S/end", true), request("S/end", "F/", Redirect) },
            { "ask F/terms by S/ -> yes", "ask S/end by F/ -> no", "request S/end held back" } },
        { "a-script-of-the-page-shown-taken-for-a-redirect-is-asked-again",
            { navigation("S/deny"), request("S/deny", "S/", Form, "POST"), navigation("S/end", true),
                request("S/end", "F/", Redirect), loadEnds("S/deny") },
            { "ask S/deny by S/ -> yes", "ask S/end by S/ via S/deny -> yes", "ask S/end by F/ -> no",
                "request S/end held back" } },
        { "the-users-request-goes-on-once-the-frames-has-ended",
            { navigation("S/allow"), request("S/allow", "S/", Form, "POST"), navigation("S/end", true),
                request("S/end", "S/", Form), loadEnds("S/end"), navigation("S/end", true),
                request("S/end", "F/", Redirect), heldBackEnds(), navigation("S/end"),
                programRequest("S/end"), loadEnds("S/end", true) },
            { "ask S/allow by S/ -> yes", "ask S/end by S/ via S/allow -> yes", "ask S/end by F/ -> no",
                "request S/end held back", "held-back ends", "resume S/end",
                "ask S/end by S/ via S/allow -> yes" } },
        { "the-users-request-goes-on-after-a-script-taken-for-a-redirect",
            { navigation("S/end"), request("S/end", "S/", Link), navigation("S/end", true),
                request("S/end", "F/", Redirect), heldBackEnds(), navigation("S/end"),
                programRequest("S/end") },
            { "ask S/end by S/ -> yes", "ask S/end by S/ via S/end -> yes", "ask S/end by F/ -> no",
                "request S/end held back", "held-back ends", "resume S/end", "ask S/end by S/ -> yes" } },
        { "a-frames-form-held-back-before-the-users-link-leaves-it-going-on",
            { navigation("S/next"), request("S/next", "S/", Link), navigation("S/end"),
                request("S/end", "F/", Form, "POST"), heldBackEnds() },
            { "ask S/next by S/ -> yes", "ask S/end by F/ -> no", "request S/end held back", "held-back ends",
                "resume S/next" } },
        // The engine tells the end of the navigation the held-back one interrupted only now: a load
        // started here would be ended with the held-back navigation.
        { "the-interrupted-ones-end-told-after-the-hold-back-waits-for-the-held-back-ones",
            { navigation("S/next"), request("S/next", "S/", Link), navigation("S/end"),
                request("S/end", "F/", Redirect), loadEnds("S/next"), heldBackEnds() },
            { "ask S/next by S/ -> yes", "ask S/end by F/ -> no", "request S/end held back", "held-back ends",
                "resume S/next" } },
        { "a-post-under-way-is-not-sent-again",
            { navigation("S/allow"), request("S/allow", "S/", Form, "POST"), navigation("S/end"),
                request("S/end", "F/", Redirect), heldBackEnds() },
            { "ask S/allow by S/ -> yes", "ask S/end by F/ -> no", "request S/end held back",
                "held-back ends" } },
        { "a-document-that-arrived-meanwhile-stays",
            { navigation("S/next"), request("S/next", "S/", Link), navigation("S/end"),
                request("S/end", "F/", Redirect), arrives("S/next"), loadEnds("S/next", true) },
            { "ask S/next by S/ -> yes", "ask S/end by F/ -> no", "request S/end held back" } },
        { "the-programs-own-load-takes-the-interrupted-ones-place",
            { navigation("S/next"), request("S/next", "S/", Link), navigation("S/end"),
                request("S/end", "F/", Redirect), { Event::ProgramLoad }, heldBackEnds() },
            { "ask S/next by S/ -> yes", "ask S/end by F/ -> no", "request S/end held back",
                "held-back ends" } },
        { "the-interrupted-one-is-the-last-that-went-ahead",
            { navigation("S/next"), request("S/next", "S/", Link), navigation("F/ad"),
                request("F/ad", "F/", Link), navigation("S/end"), request("S/end", "F/", Link),
                heldBackEnds() },
            { "ask S/next by S/ -> yes", "ask F/ad by F/ -> yes", "ask S/end by F/ -> no",
                "request S/end held back", "held-back ends", "resume F/ad" } },
        { "a-frame-that-navigates-itself-is-no-document-of-the-page",
            { navigation("F/x"), request("F/x", "S/", Link), { Event::EntryAdded },
                navigation("S/end", true) },
            { "ask F/x by S/ -> yes", "ask S/end by S/ via F/x -> no", "navigation S/end refused" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList log = watched(c.events);
        EXPECT_EQ(log.join(u'\n').toStdString(), c.log.join(u'\n').toStdString());
    }
}

} // namespace
