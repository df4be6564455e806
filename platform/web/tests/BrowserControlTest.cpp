#include "platform/web/BrowserControl.h"
#include "testing/EventLoopWait.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/Screenshots.h"
#include "testing/WebEngineTesting.h"

#include <QSignalSpy>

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
    // Loads url and waits for the load to end; false on a timeout or a failed load.
    // Loads url and waits until it has loaded: a late end of the load before (a page another
    // round opened) is not taken for it.
    bool load(const QUrl& url)
    {
        QSignalSpy loaded(&control, &BrowserControl::loadFinished);
        control.navigate(url);
        return processEventsUntil(
            [&] {
                return std::any_of(loaded.begin(), loaded.end(), [&](const QList<QVariant>& load) {
                    return load.at(0).toUrl().path() == url.path() && load.at(1).toBool();
                });
            },
            20000);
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
    // page, or the page shown written anew); each round must end on that page, however the engine
    // orders the cancel and the new load.
    QString opened;
    control.setNavigationCheck([&](const QUrl& url, bool) {
        if (!url.path().startsWith(QLatin1String("/stopped")))
            return true;
        control.navigate(server.url(opened));
        return false;
    });
    for (const char* page : { "/second.html", "/first.html", "/second.html", "/first.html" }) {
        SCOPED_TRACE(page);
        opened = QLatin1String(page);
        ASSERT_TRUE(load(server.url("/first.html")));
        QSignalSpy loaded(&control, &BrowserControl::loadFinished);
        follow("stop");
        const auto openedLoaded = [&] {
            return std::any_of(loaded.begin(), loaded.end(), [&](const QList<QVariant>& load) {
                return load.at(0).toUrl().path() == opened && load.at(1).toBool();
            });
        };
        EXPECT_TRUE(processEventsUntil(openedLoaded, 20000)) << [&] {
            std::string seen;
            for (const QList<QVariant>& load : loaded)
                seen += load.at(0).toUrl().path().toStdString()
                    + (load.at(1).toBool() ? " ok; " : " failed; ");
            return seen + "shown " + control.url().path().toStdString();
        }();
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
