#include <gtest/gtest.h>

#include "platform/web/HiddenBrowser.h"
#include "platform/web/WebTransport.h"
#include "testing/EventLoopWait.h"
#include "testing/LoopbackHttpServer.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QTcpServer>
#include <QThread>

using platform::web::HiddenBrowser;
using testing_support::HttpAnswer;
using testing_support::LoopbackHttpServer;
using testing_support::processEventsUntil;

namespace {

// A browser whose events are kept in order as "error <status> <path>" and "complete <path>", with
// the text and cookies it had at each completion.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        browser.setDefaultScheme(QStringLiteral("http"));
        QObject::connect(&browser, &HiddenBrowser::navigateError, [this](const QUrl& url, int status) {
            events << QStringLiteral("error %1 %2").arg(status).arg(url.path());
        });
        QObject::connect(&browser, &HiddenBrowser::documentComplete, [this](const QUrl& url) {
            events << QStringLiteral("complete ") + url.path();
            texts << browser.innerText();
        });
    }

    // Lets the event loop run until count documents completed; false on time-out.
    bool completed(int count = 1)
    {
        return processEventsUntil([&] { return texts.size() >= count; });
    }

    LoopbackHttpServer server;
    HiddenBrowser browser;
    QStringList events;
    QStringList texts;
};

} // namespace

TEST_F(BrowserTest, APageGivesItsTextAndTheCookiesAScriptCouldRead)
{
    HttpAnswer page = HttpAnswer::page("<html><body><p>imageWidth=640| nextaction=upload</p></body></html>");
    page.setCookies = { "a=1; Path=/", "sid=secret; Path=/; HttpOnly", "b=2" };
    server.serve("/Tellora.php", page);

    browser.navigate(server.url("/Tellora.php?user=ann").toString());
    ASSERT_TRUE(completed());
    EXPECT_EQ(events, QStringList { "complete /Tellora.php" });
    EXPECT_EQ(browser.innerText(), "imageWidth=640| nextaction=upload");
    EXPECT_EQ(browser.cookie(), "a=1; b=2");
    ASSERT_EQ(server.requests("/Tellora.php").size(), 1);
    EXPECT_EQ(server.requests("/Tellora.php")[0].method, "GET");
    EXPECT_EQ(server.requests("/Tellora.php")[0].target, "/Tellora.php?user=ann");
}

// A failed navigation reports the error first and then completes with the browser's own error
// page, whatever the server's page said.
TEST_F(BrowserTest, AFailedNavigationReportsTheErrorThenCompletesWithAnErrorPage)
{
    server.serve("/gone", HttpAnswer::page("<body>status=ok</body>"));
    server.queue("/gone", [] {
        HttpAnswer missing = HttpAnswer::page("<body>status=ok|url=http://x/</body>");
        missing.status = 404;
        return missing;
    }());
    browser.navigate(server.url("/gone").toString());
    ASSERT_TRUE(completed());
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(events, (QStringList { "error 404 /gone", "complete /gone" }));
    EXPECT_TRUE(browser.innerText().contains("404"));
    EXPECT_FALSE(browser.innerText().contains("status=ok"));

    // The next navigation to the same address succeeds as usual.
    browser.navigate(server.url("/gone").toString());
    ASSERT_TRUE(completed(2));
    EXPECT_EQ(texts.last(), "status=ok");
}

TEST_F(BrowserTest, NoConnectionReportsTheErrorThenCompletes)
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    browser.navigate(QStringLiteral("127.0.0.1:%1/Tellora.php?").arg(closedPort));
    ASSERT_TRUE(completed());
    EXPECT_EQ(events, (QStringList { "error 0 /Tellora.php", "complete /Tellora.php" }));
}

// The connection comes from the network module, loaded by the first navigation: without the module
// that navigation fails as one without a connection does, its error page saying what is missing and
// why, and nothing is sent. With the module back, the next navigation loads.
TEST_F(BrowserTest, AMissingNetworkModuleFailsTheNavigationInWords)
{
    server.serve("/Tellora.php", HttpAnswer::page("<body>started</body>"));
    platform::web::setNetworkModule(QStringLiteral("/nonexistent/tellora-network.so"));
    browser.navigate(server.url("/Tellora.php").toString());
    platform::web::setNetworkModule(QString());
    ASSERT_TRUE(completed());
    EXPECT_EQ(events, (QStringList { "error 0 /Tellora.php", "complete /Tellora.php" }));
    EXPECT_TRUE(texts.last().startsWith("This page can't be displayed.\nThe network module, which loads web "
                                        "pages and sends recordings to web services, cannot be loaded: "))
        << texts.last().toStdString();
    EXPECT_TRUE(texts.last().contains("/nonexistent/tellora-network.so")) << texts.last().toStdString();
    EXPECT_TRUE(server.requests("/Tellora.php").isEmpty());

    browser.navigate(server.url("/Tellora.php").toString());
    ASSERT_TRUE(completed(2));
    EXPECT_EQ(browser.innerText(), "started");
}

// The service's replies are a few hundred bytes: a reply far larger (a page, a chunked one, or
// one whose end only the closing connection tells), a service that accepts and never answers and
// one that answers a byte now and then, never idle for long, each end in the error and the error
// page, not in a document or a navigation that never ends.
TEST_F(BrowserTest, AnOversizedReplyOrAServiceThatNeverAnswersFails)
{
    const QByteArray huge(30 * 1024 * 1024, 'a');
    HttpAnswer chunked = HttpAnswer::page(huge, "text/plain");
    chunked.chunked = true;
    HttpAnswer untilClose = HttpAnswer::page(huge, "text/plain");
    untilClose.untilClose = true;
    server.serve("/sized", HttpAnswer::page(huge, "text/plain"));
    server.serve("/chunked", chunked);
    server.serve("/untilClose", untilClose);
    // A byte every fifth of a second: the whole reply would take hours.
    server.serve("/trickle", HttpAnswer::slow(QByteArray(100000, 'a'), 1, 200));
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));

    const QString addresses[] = { server.url("/sized").toString(), server.url("/chunked").toString(),
        server.url("/untilClose").toString(), server.url("/trickle").toString(),
        QStringLiteral("http://127.0.0.1:%1/silent").arg(silent.serverPort()) };
    int count = 0;
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        events.clear();
        // Only the silent service waits for the time-out and only the trickling one for the
        // deadline: short ones, so the test need not wait minutes.
        browser.setRequestTimeout(address.endsWith("/silent") ? 300 : 60000);
        browser.setRequestDeadline(address.endsWith("/trickle") ? 1000 : 10 * 60000);
        browser.navigate(address);
        ASSERT_TRUE(completed(++count));
        const QString path = QUrl(address).path();
        EXPECT_EQ(events, (QStringList { "error 0 " + path, "complete " + path }));
        EXPECT_TRUE(texts.last().startsWith("This page can't be displayed."))
            << texts.last().left(80).toStdString();
        EXPECT_LT(texts.last().size(), 1000);
        EXPECT_FALSE(browser.busy());
    }

    // Limits a caller sets hold as well: a reply just at the limit is read, one byte more is not.
    // (The silent service's short time-out would cut these on a loaded machine.)
    browser.setRequestTimeout(60000);
    browser.setMaxDocumentBytes(10);
    server.serve("/ten", HttpAnswer::page("0123456789", "text/plain"));
    server.serve("/eleven", HttpAnswer::page("0123456789a", "text/plain"));
    browser.navigate(server.url("/ten").toString());
    ASSERT_TRUE(completed(++count));
    EXPECT_EQ(texts.last(), "0123456789");
    events.clear();
    browser.navigate(server.url("/eleven").toString());
    ASSERT_TRUE(completed(++count));
    EXPECT_EQ(events, (QStringList { "error 0 /eleven", "complete /eleven" }));
}

// The post goes out as given: the body byte for byte, the header lines as written, and a Cookie
// header of the caller's own once, without the cookies the browser keeps for that server.
TEST_F(BrowserTest, APostSendsItsBodyAndHeadersAsGiven)
{
    HttpAnswer session = HttpAnswer::page("<body>ok</body>");
    session.setCookies = { "jar=kept; Path=/" };
    server.serve("/start", session);
    server.serve("/post", HttpAnswer::page("status=ok", "text/plain"));
    browser.navigate(server.url("/start").toString());
    ASSERT_TRUE(completed());
    ASSERT_EQ(browser.cookie(), "jar=kept");

    const QByteArray body("--b\r\n\0\xff\r\nbytes\r\n--b--\r\n", 24);
    browser.navigate(server.url("/post").toString(), body,
        "Cookie: PHPSESSID=abc; x=1\r\nContent-Type: multipart/form-data; boundary=b\r\n\r\n");
    ASSERT_TRUE(completed(2));
    ASSERT_EQ(server.requests("/post").size(), 1);
    const testing_support::HttpRequest post = server.requests("/post")[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.body, body);
    EXPECT_EQ(post.header("Content-Type"), "multipart/form-data; boundary=b");
    EXPECT_EQ(post.headerCount("Cookie"), 1);
    EXPECT_EQ(post.header("Cookie"), "PHPSESSID=abc; x=1");
    EXPECT_EQ(texts.last(), "status=ok");

    // Without a Cookie header of its own a request carries the browser's cookies.
    browser.navigate(server.url("/start").toString());
    ASSERT_TRUE(completed(3));
    EXPECT_EQ(server.requests("/start").last().header("Cookie"), "jar=kept");
}

TEST_F(BrowserTest, RedirectsAreFollowed)
{
    server.serve("/old", HttpAnswer::redirect(302, "/new"));
    server.serve("/new", HttpAnswer::page("<body>moved here</body>"));
    browser.navigate(server.url("/old").toString());
    ASSERT_TRUE(completed());
    EXPECT_EQ(events, QStringList { "complete /new" });
    EXPECT_EQ(browser.innerText(), "moved here");
    EXPECT_EQ(browser.locationUrl().path(), "/new");
}

// Only web addresses are loaded: anything else fails as a navigation that reached nothing.
TEST_F(BrowserTest, OnlyHttpAndHttpsAddressesAreNavigated)
{
    const char* refused[] = { "file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/x",
        "data:text/html,hi", "http://", "" };
    int navigations = 0;
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        browser.navigate(QString::fromLatin1(address));
        ASSERT_TRUE(completed(++navigations));
        EXPECT_TRUE(events[events.size() - 2].startsWith("error 0")) << events.join(", ").toStdString();
        EXPECT_FALSE(browser.innerText().isEmpty());
    }
}

TEST_F(BrowserTest, AnAddressWithoutSchemeGetsTheDefaultOne)
{
    const struct {
        const char* address;
        const char* scheme;
        const char* url;
    } cases[] = {
        { "host.example/Tellora.php?", "https", "https://host.example/Tellora.php?" },
        { "localhost:8080/a?b=c", "http", "http://localhost:8080/a?b=c" },
        { "HTTP://Host/a", "https", "http://host/a" },
        { "file:/etc/passwd", "https", "file:///etc/passwd" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HiddenBrowser::addressOf(c.address, c.scheme), QUrl(c.url)) << c.address;

    server.serve("/Tellora.php", HttpAnswer::page("<body>started</body>"));
    browser.navigate(QStringLiteral("127.0.0.1:%1/Tellora.php?").arg(server.port()));
    ASSERT_TRUE(completed());
    EXPECT_EQ(browser.innerText(), "started");
}

// A new navigation replaces the one in flight: only the new one's events come.
TEST_F(BrowserTest, ANewNavigationDropsTheOneInFlight)
{
    server.serve("/slow", HttpAnswer::slow("<body>slow page</body>", 4, 50));
    server.serve("/fast", HttpAnswer::page("<body>fast page</body>"));
    browser.navigate(server.url("/slow").toString());
    ASSERT_TRUE(processEventsUntil([&] { return server.requestCount("/slow") == 1; }));
    browser.navigate(server.url("/fast").toString());
    ASSERT_TRUE(completed());
    processEventsUntil([] { return false; }, 1500);
    EXPECT_EQ(events, QStringList { "complete /fast" });
    EXPECT_EQ(browser.innerText(), "fast page");
}

// A post that the server takes slowly but steadily goes through whole, however long it takes: the
// bytes the server takes are progress, also while the connection's buffers hold the rest of the
// post and the network layer can hand them nothing more for a long while. A server that stops
// taking the post fails it after the idle time-out, buffers or not.
TEST_F(BrowserTest, APostTheServerTakesSlowlyGoesThroughAndOneItStopsTakingFails)
{
    // 16 KiB every 200 ms: a megabyte takes about 13 s, four idle time-outs of 3 s, most of it
    // lying in the connection's buffers from the start. (A time-out of a second was shorter than a
    // test server's pause on busy cores.)
    server.readRequestsSlowly(16 * 1024, 200);
    server.serve("/post", HttpAnswer::page("status=ok", "text/plain"));
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QByteArray body(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7 + i / 4093);
    struct Case {
        QString address;
        QStringList events;
    };
    const Case cases[] = {
        { server.url("/post").toString(), { "complete /post" } },
        { QStringLiteral("http://127.0.0.1:%1/post").arg(silent.serverPort()),
            { "error 0 /post", "complete /post" } },
    };
    browser.setRequestTimeout(3000);
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        events.clear();
        browser.navigate(c.address, body, "Content-Type: application/octet-stream\r\n");
        ASSERT_TRUE(processEventsUntil([&] { return texts.size() > count; }, 180000));
        ++count;
        EXPECT_EQ(events, c.events);
    }
    EXPECT_EQ(texts.first(), "status=ok");
    ASSERT_EQ(server.requests("/post").size(), 1);
    EXPECT_TRUE(server.requests("/post")[0].body == body);
}

// A service that floods its answer holds no more of the computer's memory than the largest
// document, even while the browser's thread is busy elsewhere: the connection takes only what
// the browser can read, and it is closed once the document is too large.
TEST_F(BrowserTest, AFloodingServiceFillsNoMoreThanTheBrowserReads)
{
    server.serve("/flood", HttpAnswer::endless(QByteArray(4096, 'f')));
    browser.navigate(server.url("/flood").toString());
    ASSERT_TRUE(processEventsUntil([&] { return server.bytesSent("/flood") > 0; }));
    // The browser's thread is busy (it takes no events) until the service has sent far more than
    // any buffer of the connection holds, or its sending has stood still for a while.
    constexpr qint64 kFarMore = 256 * 1024 * 1024;
    qint64 last = -1;
    int still = 0;
    QDeadlineTimer busy(60000);
    while (!busy.hasExpired() && server.bytesSent("/flood") < kFarMore && still < 20) {
        const qint64 now = server.bytesSent("/flood");
        still = now == last ? still + 1 : 0;
        last = now;
        QThread::msleep(50);
    }
    EXPECT_LT(server.bytesSent("/flood"), 64 * 1024 * 1024)
        << "the service sent on while nobody read what it sent";
    ASSERT_TRUE(completed());
    EXPECT_EQ(events, (QStringList { "error 0 /flood", "complete /flood" }));
    EXPECT_TRUE(texts.last().startsWith("This page can't be displayed.")) << texts.last().toStdString();
    // Nothing of the flood is kept open.
    EXPECT_TRUE(processEventsUntil([&] { return server.openConnections() == 0; }));
    EXPECT_FALSE(browser.busy());
}
