#include "platform/web/BrowserControl.h"
#include "testing/EventLoopWait.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/PageClicks.h"
#include "testing/Screenshots.h"
#include "testing/WebEngineTesting.h"

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>

using platform::web::BrowserControl;
using testing_support::HttpAnswer;
using testing_support::processEventsUntil;

namespace {

class BrowserControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing_support::onXScreen()) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        }
        testing_support::prepareWebEngine();
        // Pages without script: links only.
        server.serve("/first.html",
            HttpAnswer::page("<html><head><title>First page</title></head><body>"
                             "<a id=\"next\" href=\"/second.html\">on</a> "
                             "<a id=\"stop\" href=\"/stopped.html\">stopped</a></body></html>"));
        server.serve("/second.html",
            HttpAnswer::page("<html><head><title>Second page</title></head><body>Two</body></html>"));
        server.serve("/stopped.html", HttpAnswer::page("<html><body>never shown</body></html>"));
        control.resize(400, 300);
        control.show();
    }
    // Loads url and waits until it has loaded: a late end of the load before (a page another
    // round opened) is not taken for it.
    bool load(const QUrl& url)
    {
        QSignalSpy loaded(&control, &BrowserControl::loadFinished);
        control.navigate(url);
        return landed(loaded, url.path());
    }
    // Waits until loaded has seen path load; when it does not, the failure says what loads ended
    // instead and what the control shows.
    bool landed(const QSignalSpy& loaded, const QString& path)
    {
        const bool done = processEventsUntil(
            [&] {
                return std::any_of(loaded.begin(), loaded.end(), [&](const QList<QVariant>& load) {
                    return load.at(0).toUrl().path() == path && load.at(1).toBool();
                });
            },
            20000);
        if (!done) {
            std::string seen;
            for (const QList<QVariant>& load : loaded)
                seen += load.at(0).toUrl().path().toStdString()
                    + (load.at(1).toBool() ? " ok; " : " failed; ");
            ADD_FAILURE() << path.toStdString() << " did not load; loads ended: " << seen << "shown "
                          << control.url().path().toStdString();
        }
        return done;
    }
    // Follows the page's link as a click would.
    void follow(const char* id)
    {
        control.runScript(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id)));
    }

    testing_support::LoopbackHttpServer server;
    BrowserControl control;
};

TEST_F(BrowserControlTest, EveryNavigationIsAskedAndACancelledOneLeavesThePage)
{
    EXPECT_FALSE(control.hasEngine()) << "no engine before a page is shown";
    QList<QUrl> asked;
    control.setNavigationCheck([&](const QUrl& url, bool mainFrame) {
        EXPECT_TRUE(mainFrame);
        asked << url;
        return !url.path().startsWith(QLatin1String("/stopped"));
    });
    QSignalSpy titles(&control, &BrowserControl::titleChanged);
    ASSERT_TRUE(load(server.url("/first.html")));
    EXPECT_TRUE(control.hasEngine());
    ASSERT_TRUE(processEventsUntil([&] { return control.title() == QLatin1String("First page"); }));
    EXPECT_FALSE(titles.isEmpty());
    EXPECT_EQ(asked, QList<QUrl> { server.url("/first.html") });

    struct Case {
        const char* link;
        QString path;
        QString pageAfter;
    };
    const Case cases[] = {
        { "stop", "/stopped.html", "/first.html" },
        { "next", "/second.html", "/second.html" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        asked.clear();
        follow(c.link);
        ASSERT_TRUE(processEventsUntil([&] { return !asked.isEmpty(); }, 20000));
        EXPECT_EQ(asked.first().path(), c.path);
        ASSERT_TRUE(processEventsUntil([&] { return control.url().path() == c.pageAfter; }, 20000));
    }
    EXPECT_EQ(server.requestCount("/stopped.html"), 0) << "a cancelled address is never fetched";
    ASSERT_TRUE(processEventsUntil([&] { return control.title() == QLatin1String("Second page"); }));
    testing_support::saveGrab(control, "BrowserControl-second-page");
}

TEST_F(BrowserControlTest, APageOpenedFromTheCheckInPlaceOfTheCancelledOneLoads)
{
    // The check turns a link into a page of its own, as the skin browser's commands do (another
    // page, or the page shown written anew), from inside the check or just after it has refused
    // (before the engine has ended the refused navigation); each round must end on that page,
    // however the engine orders the cancel and the new load.
    for (const bool fromInside : { true, false }) {
        SCOPED_TRACE(fromInside ? "from inside the check" : "just after the refusal");
        QString opened;
        control.setNavigationCheck([&](const QUrl& url, bool) {
            if (!url.path().startsWith(QLatin1String("/stopped")))
                return true;
            if (fromInside)
                control.navigate(server.url(opened));
            else
                QTimer::singleShot(0, &control, [&] { control.navigate(server.url(opened)); });
            return false;
        });
        for (const char* page : { "/second.html", "/first.html", "/second.html", "/first.html" }) {
            SCOPED_TRACE(page);
            opened = QLatin1String(page);
            ASSERT_TRUE(load(server.url("/first.html")));
            QSignalSpy loaded(&control, &BrowserControl::loadFinished);
            follow("stop");
            EXPECT_TRUE(landed(loaded, opened));
        }
    }
    EXPECT_EQ(server.requestCount("/stopped.html"), 0);
}

// The navigation check knows the frame of a navigation, not who started it: a frame inside the
// page can navigate the whole page. The request check learns that: the origin of the document
// that started the navigation, or the program. A request it holds back never leaves the computer
// and the page stays. A server's redirect is a request of the navigation it redirects: it is asked
// about with who started that navigation, before it leaves (the engine sends a followed redirect
// before its request can be intercepted).
TEST_F(BrowserControlTest, TheRequestCheckKnowsWhoStartedANavigationOfThePage)
{
    testing_support::LoopbackHttpServer foreign;
    const QByteArray stopped = server.url("/stopped.html").toEncoded();
    foreign.serve("/frame.html",
        HttpAnswer::page("<html><body>frame<script>window.addEventListener('message', function(e) {"
                         " top.location.href = e.data; });</script></body></html>"));
    server.serve("/framed.html",
        HttpAnswer::page("<html><body>page<iframe src=\"" + foreign.url("/frame.html").toEncoded()
            + "\"></iframe></body></html>"));
    QList<BrowserControl::Request> asked;
    control.setRequestCheck([&](const BrowserControl::Request& request) {
        asked << request;
        return !request.url.path().startsWith(QLatin1String("/stopped"));
    });
    ASSERT_TRUE(load(server.url("/framed.html")));
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first().url, server.url("/framed.html"));
    EXPECT_TRUE(asked.first().byProgram);

    const auto origin = [](const QUrl& url) { return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery); };
    const QString toThePage = QStringLiteral("location.href = '%1'");
    const QString byTheFrame = QStringLiteral("frames[0].postMessage('%1', '*')");
    struct Case {
        const char* by;
        // Run by the page's own script, as a click on it would; %1 is the address it opens.
        QString script;
        QUrl initiator;
        // The address opened is the server's redirect to the stopped page (0: the page itself).
        int redirect = 0;
    };
    const Case cases[] = {
        { "page", toThePage, origin(server.url("/")) },
        { "frame", byTheFrame, origin(foreign.url("/")) },
        { "page-redirected", toThePage, origin(server.url("/")), 302 },
        // Without the user's click the engine lets a frame navigate the page only to the page's own
        // server.
        { "frame-redirected", byTheFrame, origin(foreign.url("/")), 303 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.by);
        asked.clear();
        const QString target = QString::fromLatin1(stopped) + QStringLiteral("?by=") + c.by;
        QString opened = target;
        if (c.redirect) {
            const QString path = QStringLiteral("/redirect-%1").arg(QLatin1String(c.by));
            server.serve(path, HttpAnswer::redirect(c.redirect, target.toUtf8()));
            opened = server.url(path).toString();
        }
        QSignalSpy ended(&control, &BrowserControl::loadFinished);
        control.runScript(QStringLiteral("var e = document.createElement('span');"
                                         " e.setAttribute('onclick', \"%1\"); document.body.appendChild(e);"
                                         " e.click(); e.remove();")
                              .arg(c.script.arg(opened)));
        const auto stoppedAsked = [&] {
            return std::find_if(asked.cbegin(), asked.cend(), [](const BrowserControl::Request& r) {
                return r.url.path().startsWith(QLatin1String("/stopped"));
            });
        };
        ASSERT_TRUE(processEventsUntil([&] { return stoppedAsked() != asked.cend(); }, 20000));
        const BrowserControl::Request request = *stoppedAsked();
        EXPECT_EQ(request.url.query(), QStringLiteral("by=") + c.by);
        EXPECT_EQ(origin(request.initiator), c.initiator) << request.initiator.toString().toStdString();
        EXPECT_FALSE(request.byProgram);
        // Held back: the engine ends it as a failed load, and the page stays.
        ASSERT_TRUE(processEventsUntil([&] { return !ended.isEmpty(); }, 20000));
        EXPECT_FALSE(ended.first().at(1).toBool());
        EXPECT_EQ(control.url(), server.url("/framed.html"));
        EXPECT_EQ(server.requestCount("/stopped.html"), 0) << "a request held back never leaves";
    }
    testing_support::saveGrab(control, "BrowserControl-held-back");
}

// A page of anybody else's that the user reached from the page, or its server, leads on to another
// address: the request check learns who led there. A script of that page (at once, by a timer, by
// a refresh) is that page's navigation, though the engine names it a redirect as it names a
// server's; a server's redirect is the navigation of the page that asked, with the servers that
// redirected it on its way.
TEST_F(BrowserControlTest, TheRequestCheckKnowsTheWayANavigationTookFromThePage)
{
    testing_support::LoopbackHttpServer foreign;
    const auto origin = [](const QUrl& url) { return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery); };
    const QString stopped = server.url("/stopped.html").toString();
    server.serve("/redirect", HttpAnswer::redirect(302, stopped.toUtf8()));
    foreign.serve("/redirect", HttpAnswer::redirect(302, server.url("/redirect").toEncoded()));
    QList<BrowserControl::Request> asked;
    control.setRequestCheck([&](const BrowserControl::Request& request) {
        asked << request;
        return !request.url.path().startsWith(QLatin1String("/stopped"));
    });
    struct Case {
        const char* name;
        // Where the page's link leads, and what the page there holds (%1: the stopped page).
        QString linked;
        QString foreignPage;
        QUrl initiator;
        QList<QUrl> redirects = {};
    };
    const Case cases[] = {
        { "a-foreign-pages-script", foreign.url("/replaces").toString(),
            "<script>location.replace('%1');</script>", origin(foreign.url("/")) },
        { "a-foreign-pages-script-setting-the-address", foreign.url("/sets").toString(),
            "<script>location.href = '%1';</script>", origin(foreign.url("/")) },
        { "a-foreign-pages-refresh", foreign.url("/refreshes").toString(),
            "<meta http-equiv=\"refresh\" content=\"0; url=%1\">", origin(foreign.url("/")) },
        { "a-foreign-pages-timer", foreign.url("/times").toString(),
            "<script>onload = function() { setTimeout(function() { location.replace('%1'); }, 0); "
            "};</script>",
            origin(foreign.url("/")) },
        { "the-pages-own-server", server.url("/redirect").toString(), "", origin(server.url("/")),
            { server.url("/redirect") } },
        { "a-foreign-server-and-the-pages-own", foreign.url("/redirect").toString(), "",
            origin(server.url("/")), { foreign.url("/redirect"), server.url("/redirect") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.foreignPage.isEmpty())
            foreign.serve(QUrl(c.linked).path(),
                HttpAnswer::page(
                    ("<html><body>foreign" + QString(c.foreignPage).arg(stopped) + "</body></html>")
                        .toUtf8()));
        server.serve("/linking.html",
            HttpAnswer::page(
                ("<html><body><a id=\"on\" href=\"" + c.linked + "\">on</a></body></html>").toUtf8()));
        ASSERT_TRUE(load(server.url("/linking.html")));
        asked.clear();
        follow("on");
        const auto stoppedAsked = [&] {
            return std::find_if(asked.cbegin(), asked.cend(), [](const BrowserControl::Request& r) {
                return r.url.path().startsWith(QLatin1String("/stopped"));
            });
        };
        ASSERT_TRUE(processEventsUntil([&] { return stoppedAsked() != asked.cend(); }, 20000));
        const BrowserControl::Request request = *stoppedAsked();
        EXPECT_EQ(origin(request.initiator), c.initiator) << request.initiator.toString().toStdString();
        EXPECT_FALSE(request.byProgram);
        EXPECT_EQ(request.redirects, c.redirects);
        EXPECT_EQ(std::count_if(asked.cbegin(), asked.cend(),
                      [](const BrowserControl::Request& r) {
                          return r.url.path().startsWith(QLatin1String("/stopped"));
                      }),
            1)
            << "asked about once";
    }
    EXPECT_EQ(server.requestCount("/stopped.html"), 0);
}

// The page's own navigation waits for its server while a frame of anybody else's inside the page
// navigates the whole page, in one of its ways, and the request check holds the frame's back. The
// page goes on with its own: its request is made again once the frame's has ended, and put to the
// check as the page's (a POST cannot be sent again: the page stays as it was for the user to send
// it once more). The order is the servers': they hold their answers until the frame has tried.
TEST_F(BrowserControlTest, ANavigationHeldBackLeavesThePagesOwnNavigationGoingOn)
{
    testing_support::LoopbackHttpServer foreign;
    const QString stopped = server.url("/stopped.html").toString();
    QList<BrowserControl::Request> asked;
    control.setRequestCheck([&](const BrowserControl::Request& request) {
        asked << request;
        return !request.url.path().startsWith(QLatin1String("/stopped"));
    });
    server.serve(
        "/next.html", HttpAnswer::page("<html><head><title>Next</title></head><body>next</body></html>"));
    server.serve("/sent", HttpAnswer::redirect(303, server.url("/next.html").toEncoded()));
    foreign.serve("/ready", HttpAnswer::page(""));
    foreign.serve("/frame.html",
        HttpAnswer::page("<html><body>frame<script>addEventListener('message', function(e) {"
                         " eval(e.data); }); fetch('/ready');</script></body></html>"));
    struct Case {
        const char* name;
        // The page's element the page's own navigation starts from, and the path the server holds.
        QString own;
        QString held;
        // What the frame runs to navigate the page to u.
        QString frames;
        bool goesOn;
    };
    const QString link = "<a id=\"own\" href=\"/next.html\">next</a>";
    const QString form = "<form method=\"post\" action=\"/sent\"><input name=\"a\" value=\"b\"><button "
                         "id=\"own\">send</button></form>";
    const QString aPostForm = "var f = document.createElement('form'); f.target = '_top'; f.method = 'post';"
                              " f.action = u; document.body.appendChild(f); f.submit();";
    const Case cases[] = {
        { "a-link-the-frame-replaces", link, "/next.html", "top.location.replace(u);", true },
        { "a-link-the-frame-posts", link, "/next.html", aPostForm, true },
        { "a-form-redirected-the-frame-replaces", form, "/next.html", "top.location.href = u;", true },
        { "a-post-the-frame-replaces", form, "/sent", "top.location.replace(u);", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve("/page.html",
            HttpAnswer::page(("<html><head><title>Page</title></head><body>" + c.own + "<iframe src=\""
                + foreign.url("/frame.html").toString() + "\"></iframe></body></html>")
                                 .toUtf8()));
        const int ready = foreign.requestCount("/ready");
        ASSERT_TRUE(load(server.url("/page.html")));
        ASSERT_TRUE(processEventsUntil([&] { return foreign.requestCount("/ready") > ready; }, 20000));
        const int heldBefore = server.requestCount(c.held);
        const int sentBefore = server.requestCount("/sent");
        server.holdAnswers(c.held);
        asked.clear();
        QSignalSpy loaded(&control, &BrowserControl::loadFinished);
        follow("own");
        ASSERT_TRUE(processEventsUntil([&] { return server.requestCount(c.held) > heldBefore; }, 20000));
        control.runScript(
            QStringLiteral("frames[0].postMessage(\"var u = '%1'; %2\", '*')").arg(stopped, c.frames));
        // The frame's navigation held back: asked about, and ended.
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return std::any_of(asked.cbegin(), asked.cend(), [](const BrowserControl::Request& r) {
                    return r.url.path().startsWith(QLatin1String("/stopped"));
                });
            },
            20000));
        if (c.goesOn) {
            EXPECT_TRUE(
                processEventsUntil([&] { return server.requestCount(c.held) > heldBefore + 1; }, 20000))
                << "the page's own request was never made again";
        }
        server.releaseAnswers(c.held);
        const QString ends = c.goesOn ? QStringLiteral("/next.html") : QStringLiteral("/page.html");
        EXPECT_TRUE(processEventsUntil(
            [&] {
                return std::any_of(loaded.begin(), loaded.end(), [&](const QList<QVariant>& load) {
                    return load.at(0).toUrl().path() == ends && load.at(1).toBool();
                }) || (!c.goesOn && !loaded.isEmpty());
            },
            20000));
        ASSERT_TRUE(testing_support::processPostedEvents());
        EXPECT_EQ(control.url().path(), ends);
        EXPECT_EQ(control.title(), c.goesOn ? QStringLiteral("Next") : QStringLiteral("Page"));
        EXPECT_EQ(server.requestCount("/sent"), sentBefore + (c.own == form ? 1 : 0)) << "a post sent once";
        const auto resumed = std::find_if(asked.crbegin(), asked.crend(),
            [](const BrowserControl::Request& r) { return r.url.path() == QLatin1String("/next.html"); });
        if (c.goesOn && resumed != asked.crend()) {
            EXPECT_FALSE(resumed->byProgram) << "asked about as the page's";
            EXPECT_EQ(resumed->initiator.port(), server.port());
        }
    }
    EXPECT_EQ(server.requestCount("/stopped.html"), 0);
    testing_support::saveGrab(control, "BrowserControl-own-navigation-goes-on");
}

// Asked to, the control takes every frame out of the page the moment the page itself begins to
// leave it (its link, its form, its script), before the page's request leaves: the server holds
// its answer, and the page still shown holds no frame. A move within the document, a download, a
// form the page's script keeps back or one aimed at a frame, and a frame of anybody else's that
// navigates the whole page leave the frames where they are, as does any leaving when the control
// was not asked.
TEST_F(BrowserControlTest, FramesGoBeforeThePagesOwnRequestLeavesWhenAskedTo)
{
    testing_support::LoopbackHttpServer foreign;
    QList<QUrl> asked;
    control.setRequestCheck([&](const BrowserControl::Request& request) {
        asked << request.url;
        return !request.url.path().startsWith(QLatin1String("/stopped"));
    });
    server.serve(
        "/next.html", HttpAnswer::page("<html><head><title>Next</title></head><body>next</body></html>"));
    server.serve("/sent", HttpAnswer::redirect(303, server.url("/next.html").toEncoded()));
    server.serve("/file.bin", HttpAnswer::sized("bytes"));
    server.serve("/kept", HttpAnswer::page(""));
    foreign.serve("/ready", HttpAnswer::page(""));
    foreign.serve("/frame.html",
        HttpAnswer::page("<html><body>frame<script>addEventListener('message', function(e) {"
                         " eval(e.data); }); fetch('/ready');</script></body></html>"));
    server.serve("/page.html",
        HttpAnswer::page((
            "<html><head><title>Page</title></head><body>"
            "<a id=\"link\" href=\"/next.html\">next</a>"
            "<form id=\"f\" method=\"post\" action=\"/sent\"><input name=\"a\" value=\"b\">"
            "<button id=\"send\">send</button></form>"
            "<button id=\"sends\" onclick=\"document.getElementById('f').submit()\">sends</button>"
            "<button id=\"moves\" onclick=\"location.href = '/next.html'\">moves</button>"
            "<a id=\"part\" href=\"#part\">part</a>"
            "<button id=\"pushes\" onclick=\"history.pushState(null, '', '/pushed')\">pushes</button>"
            "<a id=\"download\" download href=\"/file.bin\">file</a>"
            "<form method=\"post\" action=\"/sent\" onsubmit=\"fetch('/kept'); return false;\">"
            "<button id=\"keeps\">keeps</button></form>"
            "<form id=\"late\" method=\"post\" action=\"/sent\"><button id=\"keepsLate\">late</button></form>"
            "<script>addEventListener('submit', function(e) {"
            " if (e.target.id === 'late') { e.preventDefault(); fetch('/kept'); } });</script>"
            "<form id=\"named\" method=\"post\" action=\"/sent\"><input name=\"target\" value=\"t\">"
            "<input name=\"method\" value=\"m\"><button id=\"sendNamed\">named</button></form>"
            "<button id=\"sendsNamed\" onclick=\"document.getElementById('named').submit()\">sends "
            "named</button>"
            "<form method=\"post\" action=\"/sent\" target=\"ad\"><button id=\"into\">into</button></form>"
            "<iframe name=\"ad\" src=\""
            + foreign.url("/frame.html").toString() + "\"></iframe></body></html>")
                             .toUtf8()));
    struct Case {
        const char* name;
        // The page's element clicked, or empty for the frame's navigation of the whole page.
        const char* clicked;
        // The path whose request arrives (its answer held), or else the path the page then shows.
        QString arrives;
        QString shows;
        // Where the page goes once the held request is answered (empty: it stays).
        QString lands;
        bool asked;
        int framesLeft;
    };
    const Case cases[] = {
        { "its-link", "link", "/next.html", "", "/next.html", true, 0 },
        { "its-form", "send", "/sent", "", "/next.html", true, 0 },
        { "its-script-sends-its-form", "sends", "/sent", "", "/next.html", true, 0 },
        { "its-script-sets-its-address", "moves", "/next.html", "", "/next.html", true, 0 },
        { "a-move-to-a-part-of-it", "part", "", "/page.html#part", "", true, 1 },
        { "its-script-adds-a-history-entry", "pushes", "", "/pushed", "", true, 1 },
        { "a-download", "download", "/file.bin", "", "", true, 1 },
        { "its-form-its-script-keeps-back", "keeps", "/kept", "", "", true, 1 },
        { "its-form-a-later-listener-of-the-window-keeps-back", "keepsLate", "/kept", "", "", true, 1 },
        { "its-form-with-controls-named-target-and-method", "sendNamed", "/sent", "", "/next.html", true, 0 },
        { "its-script-sends-its-form-with-such-controls", "sendsNamed", "/sent", "", "/next.html", true, 0 },
        { "its-form-aimed-at-the-frame", "into", "/sent", "", "", true, 1 },
        { "the-frame-navigates-the-whole-page", "", "", "", "", true, 1 },
        { "its-link-when-not-asked", "link", "/next.html", "", "/next.html", false, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control.setFramesGoWhenPageLeaves(c.asked);
        const int ready = foreign.requestCount("/ready");
        ASSERT_TRUE(load(server.url("/page.html")));
        ASSERT_TRUE(processEventsUntil([&] { return foreign.requestCount("/ready") > ready; }, 20000));
        ASSERT_EQ(testing_support::evaluateInPage(control, "frames.length").toInt(), 1);
        const int before = c.arrives.isEmpty() ? 0 : server.requestCount(c.arrives);
        if (!c.arrives.isEmpty())
            server.holdAnswers(c.arrives);
        asked.clear();
        QSignalSpy loaded(&control, &BrowserControl::loadFinished);
        if (*c.clicked)
            follow(c.clicked);
        else
            control.runScript(QStringLiteral("frames[0].postMessage(\"top.location.href = '%1'\", '*')")
                                  .arg(server.url("/stopped.html").toString()));
        if (!c.arrives.isEmpty()) {
            ASSERT_TRUE(processEventsUntil([&] { return server.requestCount(c.arrives) > before; }, 20000));
        } else if (!c.shows.isEmpty()) {
            ASSERT_TRUE(processEventsUntil(
                [&] { return control.url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority) == c.shows; },
                20000));
        } else {
            // The frame's navigation held back, and ended.
            ASSERT_TRUE(processEventsUntil(
                [&] { return asked.contains(server.url("/stopped.html")) && !loaded.isEmpty(); }, 20000));
        }
        EXPECT_EQ(testing_support::evaluateInPage(control, "frames.length").toInt(), c.framesLeft);
        EXPECT_EQ(control.title(), QStringLiteral("Page")) << "the page still shown";
        testing_support::saveGrab(
            control, QStringLiteral("BrowserControl-frames-go-%1").arg(QLatin1String(c.name)));
        if (c.arrives.isEmpty())
            continue;
        server.releaseAnswers(c.arrives);
        // The page's own navigation ends where it leads before the next page is loaded.
        if (!c.lands.isEmpty()) {
            EXPECT_TRUE(landed(loaded, c.lands));
        }
    }
    EXPECT_EQ(server.requestCount("/stopped.html"), 0);
}

// Asked to, the control takes every frame out of the page shown at once, one in an open shadow
// tree too, whatever the page's script has done to the elements' own ways of leaving; the page
// stays. Before the first page there is nothing to take out.
TEST_F(BrowserControlTest, RemoveFramesTakesEveryFrameOutOfThePageShown)
{
    BrowserControl unstarted;
    unstarted.removeFrames();
    EXPECT_FALSE(unstarted.hasEngine());
    testing_support::LoopbackHttpServer foreign;
    foreign.serve("/frame.html", HttpAnswer::page("<html><body>frame</body></html>"));
    const QString frame = "<iframe src=\"" + foreign.url("/frame.html").toString() + "\"></iframe>";
    server.serve("/framed.html",
        HttpAnswer::page(("<html><head><title>Framed</title></head><body>The page" + frame
            + "<div id=\"host\"></div><script>document.getElementById('host').attachShadow({ mode: 'open' })"
              ".innerHTML = '"
            + frame
            + "'; Element.prototype.remove = function() {}; Node.prototype.removeChild = function(c) {"
              " return c; };</script></body></html>")
                             .toUtf8()));
    ASSERT_TRUE(load(server.url("/framed.html")));
    // A frame in a shadow tree is none of the window's frames.
    const QString framesHeld = QStringLiteral("document.querySelectorAll('iframe').length"
                                              " + document.getElementById('host').shadowRoot"
                                              ".querySelectorAll('iframe').length");
    ASSERT_EQ(testing_support::evaluateInPage(control, framesHeld).toInt(), 2);
    control.removeFrames();
    EXPECT_EQ(testing_support::evaluateInPage(control, framesHeld).toInt(), 0);
    EXPECT_EQ(control.title(), QStringLiteral("Framed")) << "the page stays";
    // Grabbed once the view shows the page without them: where the first frame's left border was
    // drawn (below the page's line of text), the page's white.
    EXPECT_TRUE(processEventsUntil(
        [&] { return control.grab().toImage().pixelColor(9, 100) == QColor(Qt::white); }, 20000));
    testing_support::saveGrab(control, "BrowserControl-frames-removed");
}

// A frame of another origin that tries to navigate the whole page again and again, each try held
// back, keeps a page the program asks for waiting a moment at most, never for as long as it tries.
TEST_F(BrowserControlTest, AFrameThatTriesAgainAndAgainDoesNotHoldUpTheProgramsNextPage)
{
    testing_support::LoopbackHttpServer foreign;
    int tries = 0;
    control.setRequestCheck([&](const BrowserControl::Request& request) {
        const bool stopped = request.url.path().startsWith(QLatin1String("/stopped"));
        tries += stopped;
        return !stopped;
    });
    foreign.serve("/frame.html",
        HttpAnswer::page(("<html><body><script>setInterval(function() { top.location.href = '"
            + server.url("/stopped.html").toString() + "'; }, 20);</script></body></html>")
                             .toUtf8()));
    server.serve("/tried.html",
        HttpAnswer::page(("<html><head><title>Tried</title></head><body><iframe src=\""
            + foreign.url("/frame.html").toString() + "\"></iframe></body></html>")
                             .toUtf8()));
    // The frame's first try may come before the page's own load has ended, and stops it: the load
    // of the page is then told failed, while the page and its frame show. What counts is that the
    // frame tries from the page shown.
    control.navigate(server.url("/tried.html"));
    ASSERT_TRUE(processEventsUntil([&] { return tries >= 3; }, 20000)) << "the frame tries";
    EXPECT_TRUE(load(server.url("/second.html")));
    EXPECT_TRUE(processEventsUntil([&] { return control.title() == QLatin1String("Second page"); }, 20000));
    EXPECT_EQ(server.requestCount("/stopped.html"), 0);
}

// A page's script is not the user. A navigation the page's script starts once the page has loaded
// (by the address, a click or a form of its own, a refresh, window.open on itself) is not the
// user's, nor is a redirect of the user's. The user's click on a link, or Return on it, is, once.
TEST_F(BrowserControlTest, OnlyTheUsersClickOrKeyStartsTheUsersNavigation)
{
    // Each navigation to /stopped.html is held back; whether it was the user's, as the owner asks.
    QList<bool> byUser;
    control.setRequestCheck([&](const BrowserControl::Request& request) {
        if (!request.url.path().startsWith(QLatin1String("/stopped")))
            return true;
        const bool user = control.takeUserNavigation(request.url);
        EXPECT_FALSE(control.takeUserNavigation(request.url)) << "once";
        byUser << user;
        return false;
    });
    const QString stopped = server.url("/stopped.html").toString();
    server.serve("/redirect.html", HttpAnswer::redirect(302, stopped.toUtf8()));
    const struct {
        const char* name;
        QString head;
        QString attempt;
    } scripts[] = {
        { "its-address", "", "location.href = '" + stopped + "';" },
        { "a-click-of-its-own", "", "document.getElementById('stop').click();" },
        { "a-form-it-sends", "<form id=\"f\" action=\"/stopped.html\"><input name=\"a\" value=\"1\"></form>",
            "document.getElementById('f').submit();" },
        { "a-refresh", "<meta http-equiv=\"refresh\" content=\"0; url=" + stopped + "\">", "" },
        { "window-open-on-itself", "", "window.open('" + stopped + "', '_self');" },
        { "its-servers-redirect", "", "location.href = '/redirect.html';" },
    };
    for (const auto& c : scripts) {
        SCOPED_TRACE(c.name);
        byUser.clear();
        const QString path = QStringLiteral("/script-%1.html").arg(QLatin1String(c.name));
        server.serve(path,
            HttpAnswer::page(("<html><head>" + c.head + "</head><body><a id=\"stop\" href=\"" + stopped
                + "\">stop</a><script>addEventListener('load', function() { setTimeout(function() { "
                + c.attempt + " }, 100); });</script></body></html>")
                                 .toUtf8()));
        ASSERT_TRUE(load(server.url(path)));
        ASSERT_TRUE(processEventsUntil([&] { return !byUser.isEmpty(); }, 20000));
        EXPECT_FALSE(byUser.first());
    }

    const struct {
        const char* name;
        const char* link;
        bool key;
        bool user;
    } users[] = {
        { "a-click", "stop", false, true },
        { "return-on-the-link", "stop", true, true },
        { "a-click-on-a-link-its-server-redirects", "redirect", false, false },
    };
    server.serve("/links.html",
        HttpAnswer::page("<html><body><a id=\"stop\" href=\"/stopped.html\">stop</a> "
                         "<a id=\"redirect\" href=\"/redirect.html\">redirected</a></body></html>"));
    for (const auto& c : users) {
        SCOPED_TRACE(c.name);
        byUser.clear();
        ASSERT_TRUE(load(server.url("/links.html")));
        if (c.key) {
            QWidget* view = control.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
            ASSERT_TRUE(view);
            QWidget* target = view->focusProxy() ? view->focusProxy() : view;
            control.activateWindow();
            target->setFocus();
            // The key lands once the page has taken the focus and the link holds it.
            ASSERT_TRUE(processEventsUntil(
                [&] {
                    const bool focused = testing_support::evaluateInPage(control,
                        QStringLiteral("document.getElementById('%1').focus(); document.hasFocus()"
                                       " && document.activeElement.id == '%1'")
                            .arg(QLatin1String(c.link)))
                                             .toBool();
                    if (focused)
                        QTest::keyClick(target, Qt::Key_Return);
                    return focused && processEventsUntil([&] { return !byUser.isEmpty(); }, 3000);
                },
                30000));
        } else {
            ASSERT_TRUE(testing_support::clickPageElement(
                control, QLatin1String(c.link), [&] { return !byUser.isEmpty(); }));
        }
        EXPECT_EQ(byUser.first(), c.user);
    }
}

// A page's boxes belong to its own window and hold up no other: a page that asks a thousand times
// (alert, confirm, prompt) while another window's button (a take's Stop) is clicked. The click
// lands while the page's box shows; the page is shown a few boxes, one at a time, in its own window,
// and is answered without one after that.
TEST_F(BrowserControlTest, APagesBoxesHoldUpNoOtherWindow)
{
    QPushButton stop(QStringLiteral("Stop"));
    stop.resize(120, 40);
    stop.move(600, 50);
    stop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stop));
    int stops = 0;
    QObject::connect(&stop, &QPushButton::clicked, [&] { ++stops; });
    // What the boxes the page shows are like; watched on every turn of the event loop, as a box
    // may hold the loop in a loop of its own.
    int boxesSeen = 0;
    int applicationModal = 0;
    bool stopTried = false;
    QPointer<QDialog> lastBox;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QDialog*>(top);
            if (!box || !box->isVisible() || box == lastBox)
                continue;
            lastBox = box;
            ++boxesSeen;
            if (!stopTried) {
                stopTried = true;
                QTest::mouseClick(stop.windowHandle(), Qt::LeftButton, {}, QPoint(60, 20));
            }
            // A box that holds up every window is closed here, else the test could not go on.
            if (box->windowModality() == Qt::ApplicationModal) {
                ++applicationModal;
                box->reject();
            }
        }
    });
    watch.start(0);
    server.serve("/asking.html",
        HttpAnswer::page("<html><head><title>Asking</title></head><body><script>"
                         "addEventListener('load', function() { setTimeout(function() { let yes = 0;"
                         " for (let i = 0; i < 1000; ++i) { alert('box ' + i); if (confirm('sure?')) ++yes;"
                         " if (prompt('name?', 'x') !== null) ++yes; }"
                         " document.title = 'asked ' + yes; }, 0); });</script></body></html>"));
    ASSERT_TRUE(load(server.url("/asking.html")));
    ASSERT_TRUE(
        processEventsUntil([&] { return control.title().startsWith(QLatin1String("asked")); }, 60000));
    ASSERT_TRUE(processEventsUntil([&] { return stopTried; }));
    EXPECT_TRUE(processEventsUntil([&] { return stops == 1; })) << "the other window's button was held up";
    EXPECT_EQ(applicationModal, 0);
    EXPECT_GE(boxesSeen, 1);
    EXPECT_LE(boxesSeen, 3) << "a page that keeps asking is answered without boxes";
    ASSERT_FALSE(lastBox.isNull());
    EXPECT_EQ(lastBox->windowModality(), Qt::WindowModal);
    EXPECT_EQ(lastBox->parentWidget(), control.window());
    EXPECT_EQ(control.title(), QLatin1String("asked 0")) << "questions are answered Cancel";
    testing_support::saveGrab(*lastBox, "BrowserControl-page-alert");
    watch.stop();
    delete lastBox.data();
}

// A page opens no window by itself: a thousand window.open calls of its script open none, fetch
// nothing and leave the page as it was.
TEST_F(BrowserControlTest, APageOpensNoWindowByItself)
{
    ASSERT_TRUE(load(server.url("/first.html")));
    const int windowsBefore = QApplication::topLevelWidgets().size();
    const QVariant opened = testing_support::evaluateInPage(control,
        QStringLiteral("(function() { let opened = 0; for (let i = 0; i < 1000; ++i)"
                       " if (window.open('/second.html?' + i)) ++opened; return opened; })()"),
        60000);
    ASSERT_TRUE(opened.isValid());
    EXPECT_EQ(opened.toInt(), 0);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    EXPECT_EQ(server.requestCount("/second.html"), 0);
    EXPECT_EQ(control.url().path(), QLatin1String("/first.html"));
}

TEST_F(BrowserControlTest, BackAndForwardFollowTheHistoryAndRefuseWhereThereIsNone)
{
    EXPECT_FALSE(control.goBack()) << "nothing shown yet";
    ASSERT_TRUE(load(server.url("/first.html")));
    EXPECT_FALSE(control.goBack());
    EXPECT_FALSE(control.goForward());
    ASSERT_TRUE(load(server.url("/second.html")));
    ASSERT_TRUE(processEventsUntil([&] { return control.canGoBack(); }));
    EXPECT_TRUE(control.goBack());
    ASSERT_TRUE(
        processEventsUntil([&] { return control.url().path() == QLatin1String("/first.html"); }, 20000));
    ASSERT_TRUE(processEventsUntil([&] { return control.canGoForward(); }));
    EXPECT_FALSE(control.canGoBack());
    EXPECT_TRUE(control.goForward());
    ASSERT_TRUE(
        processEventsUntil([&] { return control.url().path() == QLatin1String("/second.html"); }, 20000));
}

} // namespace

namespace {

TEST_F(BrowserControlTest, WithoutItsEngineEveryLoadIsReportedFailedAndTheNextControlTriesAgain)
{
    BrowserControl::setEngineModule(QStringLiteral("/nonexistent/tellora-webengine.so"));
    QSignalSpy loaded(&control, &BrowserControl::loadFinished);
    control.navigate(server.url("/first.html"));
    ASSERT_TRUE(processEventsUntil([&] { return !loaded.isEmpty(); }));
    EXPECT_FALSE(loaded.first().at(1).toBool());
    EXPECT_FALSE(control.hasEngine());
    EXPECT_FALSE(control.goBack());
    EXPECT_EQ(server.requestCount("/first.html"), 0);

    BrowserControl::setEngineModule(QString());
    EXPECT_TRUE(load(server.url("/first.html"))) << "the installed engine loads at the next page";
    EXPECT_TRUE(control.hasEngine());
}

} // namespace
