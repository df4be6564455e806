// The social network's sign-in in the help and browser window, over pages of loopback servers in
// the real browser engine: the service's own pages, and pages of anybody else's that the user
// reaches from them or that the service's page holds in a frame.

#include "common/AppProps.h"
#include "common/ServiceAddresses.h"
#include "platform/web/BrowserControl.h"
#include "testing/EventLoopWait.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/PageClicks.h"
#include "testing/Screenshots.h"
#include "testing/WebEngineTesting.h"
#include "wizards/TFoZavBrowser.h"

#include <QLabel>
#include <QSignalSpy>

#include <utility>

using namespace tellora;
using platform::web::BrowserControl;
using testing_support::HttpAnswer;
using testing_support::processEventsUntil;

namespace {

QString page(const QString& title, const QString& body)
{
    return QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>").arg(title, body);
}

// A page tells its server once it has been drawn (and can be clicked) by asking for painted.
QString tellsWhenPainted(const QString& painted)
{
    return "<script>requestAnimationFrame(function() { requestAnimationFrame(function() { fetch('" + painted
        + "'); }); });</script>";
}

// The script of a frame that sends a form of the given method aimed at the whole page to u; a form
// sends its fields, which take the place of the address's query in a GET.
QString framesFormToThePage(const char* method)
{
    return QStringLiteral("var f = document.createElement('form'); f.target = '_top'; f.method = '%1';"
                          " f.action = u; f.innerHTML = '<input name=\"confirmed\" value=\"1\">';"
                          " document.body.appendChild(f); f.submit();")
        .arg(QLatin1String(method));
}

// The service's Allow form, which sends the user's consent to the service's server.
const char kAllowForm[] = "<form method=\"post\" action=\"/facebook/allow.php\"><input type=\"hidden\""
                          " name=\"user\" value=\"someone\"><button id=\"allow\">Allow</button></form>";

// The window in social-network mode beside an owner window, over the service's loopback server
// and a foreign one.
class SignInPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing_support::onXScreen()) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        }
        testing_support::prepareWebEngine();
        AppProps::createInstance(QLatin1String(AppProps::kMainModule));
        AppProps::setStringProperty(ServiceAddresses::settingsKey(),
            QLatin1String(ServiceAddresses::kUploadService), service.url("").toString());
        service.serve("/facebook/authorize.php", HttpAnswer::page(page("Signed in", "done").toUtf8()));
        owner.setWindowTitle(QStringLiteral("Owner"));
        owner.resize(400, 300);
        owner.show();
    }

    // The end of the sign-in, where the service's page sends the user who allows.
    QString signedIn() const { return service.url("/facebook/authorize.php?confirmed=1").toString(); }
    int authorizations() const { return service.requestCount(QStringLiteral("/facebook/authorize.php")); }
    // The service's Allow button sends its form here.
    QString allowAddress() const { return service.url("/facebook/allow.php").toString(); }
    int allows() const { return service.requestCount(QStringLiteral("/facebook/allow.php")); }

    // Serves the page at path of server, which asks for the address returned once it has been
    // drawn (its scripts have run and a click on it lands).
    static QString servePage(testing_support::LoopbackHttpServer& server, const QString& path,
        const QString& title, const QString& body)
    {
        const QString painted = path + QStringLiteral("-painted");
        server.serve(painted, HttpAnswer::page(""));
        server.serve(path, HttpAnswer::page(page(title, body + tellsWhenPainted(painted)).toUtf8()));
        return painted;
    }
    // Shows the service's page at path in the window and waits until it has been drawn.
    void showServicePage(const QString& path, const QString& title, const QString& body)
    {
        const QString painted = servePage(service, path, title, body);
        const int before = service.requestCount(painted);
        window = TFoZavBrowser::showExternalPage(&owner, service.url(path).toString(), zbFacebook);
        ASSERT_NE(window, nullptr);
        window->setOnFacebookAuthorized([this](TFoZavBrowser*) { ++signIns; });
        ASSERT_TRUE(processEventsUntil([&] { return service.requestCount(painted) > before; }, 30000))
            << "the page " << path.toStdString() << " was never drawn";
    }
    // The next page shows in a window made anew, as the user's first sign-in in a run meets it: the
    // engine keeps with the window's page how many navigations of the page were started lately,
    // which a frame of an earlier page that tried again and again may have used up.
    void freshWindow() { delete std::exchange(window, nullptr); }
    BrowserControl& browser() const { return *window->findChild<BrowserControl*>(); }
    // How many frames the page shown holds.
    int framesShown() const { return testing_support::evaluateInPage(browser(), "frames.length").toInt(); }
    // Waits until the page has drawn what it holds now, for its grab.
    void waitUntilDrawn()
    {
        browser().runScript(
            QStringLiteral("window.drawn = false; requestAnimationFrame(function() {"
                           " requestAnimationFrame(function() { window.drawn = true; }); });"));
        ASSERT_TRUE(processEventsUntil(
            [this] { return testing_support::evaluateInPage(browser(), "window.drawn").toBool(); }, 30000));
    }
    // Shows the service's sign-in page of a row, holding allow and then a frame of the foreign server
    // whose script navigates the whole page to an address u as attempt does, once the page tells it
    // u; waits until both have been drawn.
    void showPageWithFrame(const QString& name, const QString& allow, const QString& attempt)
    {
        const QString ad = QStringLiteral("/ad-%1").arg(name);
        const QString ready = servePage(foreign, ad, "Advert",
            "advert<script>addEventListener('message', function(e) { var u = e.data; " + attempt
                + " });</script>");
        showServicePage(QStringLiteral("/facebook/sign-in-%1").arg(name), QStringLiteral("Sign in"),
            "Allow Tellora to post for you?" + allow + "<iframe src=\"" + foreign.url(ad).toString()
                + "\"></iframe>");
        ASSERT_TRUE(processEventsUntil([&] { return foreign.requestCount(ready) > 0; }, 30000));
    }
    // The address and title of the page shown, as text a failure can print.
    std::string shown() const
    {
        return (browser().url().toString() + QStringLiteral(" \"") + browser().title() + u'"').toStdString();
    }
    // A try to end the sign-in begins: from now on a navigation held back ends as a failed load of
    // the page, and a try has come to an end once one has (or, before the mend, some ended in a
    // sign-in, or in the service being asked).
    void beginTry()
    {
        signIns = 0;
        failedLoads = 0;
        authorizedBefore = authorizations();
        allowedBefore = allows();
        QObject::disconnect(counting);
        counting = QObject::connect(&browser(), &BrowserControl::loadFinished, &browser(),
            [this](const QUrl&, bool ok) { failedLoads += ok ? 0 : 1; });
    }
    bool tryEnded() const
    {
        return signIns > 0 || authorizations() > authorizedBefore || allows() > allowedBefore
            || failedLoads > 0;
    }
    // Once the try has ended and the window's reports of it have arrived: nobody was told of a
    // sign-in, the service heard of none, and the page shown is stays ("<address> \"<title>\"").
    void expectGoneNowhere(const QString& stays)
    {
        ASSERT_TRUE(processEventsUntil([this] { return tryEnded(); }, 30000));
        ASSERT_TRUE(testing_support::processPostedEvents());
        EXPECT_EQ(signIns, 0) << "signed in where the user agreed to nothing";
        EXPECT_EQ(authorizations(), authorizedBefore) << "the service heard of a consent nobody gave";
        EXPECT_EQ(allows(), allowedBefore) << "the service's Allow was sent by a page of anybody else's";
        EXPECT_EQ(shown(), stays.toStdString()) << "the page the user was on stays";
    }

    // Once the user's Allow has ended the try: the window signed in once and shows the end of the
    // sign-in, which the service was asked for once, by the service's page or the program, never
    // by a frame of anybody else's.
    void expectSignedInOnce()
    {
        ASSERT_TRUE(processEventsUntil([this] { return signIns > 0; }, 30000))
            << "the user's own Allow was lost";
        ASSERT_TRUE(testing_support::processPostedEvents());
        EXPECT_EQ(signIns, 1);
        EXPECT_EQ(browser().title(), QStringLiteral("Signed in"));
        EXPECT_EQ(authorizations(), authorizedBefore + 1)
            << "the service asked once for the end of the sign-in";
        const QList<testing_support::HttpRequest> asked
            = service.requests(QStringLiteral("/facebook/authorize.php")).mid(authorizedBefore);
        for (const testing_support::HttpRequest& request : asked)
            EXPECT_FALSE(request.header("Referer").startsWith(foreign.url("").toEncoded()))
                << request.target.toStdString() << " from " << request.header("Referer").toStdString();
    }

    testing_support::LoopbackHttpServer service;
    testing_support::LoopbackHttpServer foreign;
    QWidget owner;
    TFoZavBrowser* window = nullptr;
    int signIns = 0;
    int failedLoads = 0;
    int authorizedBefore = 0;
    int allowedBefore = 0;
    QMetaObject::Connection counting;
};

// The service's sign-in page links to a page of anybody else's (its terms, say), and the user
// follows the link. Whatever that page does to lead on to the end of the sign-in (its script
// right away or by a timer, a refresh, a form, its server's redirect, or the user's click on its
// link), or to send the service's Allow form itself (by its script or the user's click, in any
// coding, straight or through its server's redirect), the user agreed to nothing: nobody is told
// of a sign-in (the wizard would post), the service never hears of it, and the page the user was
// on stays.
TEST_F(SignInPageTest, APageOfAnybodyElsesReachedFromTheSignInPageNeverSignsIn)
{
    const QString end = signedIn();
    service.serve("/facebook/redirect.php", HttpAnswer::redirect(302, end.toUtf8()));
    service.serve("/facebook/allow.php", HttpAnswer::redirect(302, end.toUtf8()));
    struct Case {
        const char* name;
        // What the foreign page holds; %1 is the end of the sign-in, or with toAllow the service's
        // Allow address (or the foreign server's address that redirects there: %3).
        QString foreignPage;
        // The foreign address answers with a redirect of this status to %1 (0: it is the page).
        int redirect = 0;
        // The user clicks the foreign page's element of id "on".
        bool userClicksOn = false;
        bool toAllow = false;
    };
    // The Allow form as the service's page has it, aimed at %1, sent by the page's script or by the
    // user's click on its button.
    const QString allowForm = "<form id=\"f\" method=\"post\" %2 action=\"%1\"><input name=\"user\""
                              " value=\"someone\"><button id=\"on\">Allow</button></form>";
    const QString sendsIt = "<script>document.getElementById('f').submit();</script>";
    const QString script = "<script>%2</script>";
    const Case cases[] = {
        { "its-script-replaces-the-page", script.arg("location.replace('%1');") },
        { "its-script-sets-the-address", script.arg("location.href = '%1';") },
        { "its-script-assigns-the-address", script.arg("location.assign('%1');") },
        { "its-refresh", "<meta http-equiv=\"refresh\" content=\"0; url=%1\">" },
        { "its-timer-once-loaded",
            script.arg("onload = function() { setTimeout(function() { location.replace('%1'); }, 0); };") },
        { "its-form-sent-by-script",
            "<form id=\"f\" method=\"post\" action=\"%1\"><input name=\"user\" value=\"someone\"></form>"
                + script.arg("document.getElementById('f').submit();") },
        { "its-server-redirects-302", "", 302 },
        { "its-server-redirects-307", "", 307 },
        { "its-server-redirects-to-the-services-redirect", "", 303 },
        { "the-users-click-on-its-link", "<a id=\"on\" href=\"%1\">Sign in</a>", 0, true },
        { "its-script-sends-the-allow-form", allowForm.arg("%1", "") + sendsIt, 0, false, true },
        { "its-script-sends-the-allow-form-multipart",
            allowForm.arg("%1", "enctype=\"multipart/form-data\"") + sendsIt, 0, false, true },
        { "the-users-click-on-its-allow-form", allowForm.arg("%1", ""), 0, true, true },
        { "its-allow-form-through-its-servers-307", allowForm.arg("%3", "") + sendsIt, 0, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        // Where the service's link leads: the foreign page, or its server's redirect.
        const QString terms = QStringLiteral("/terms-%1").arg(name);
        QString target = end;
        if (c.redirect == 303) {
            target = service.url(QStringLiteral("/facebook/redirect.php")).toString();
        }
        // A redirect of the foreign server to the service's Allow that keeps the method.
        const QString forward = QStringLiteral("/forward-%1").arg(name);
        foreign.serve(forward, HttpAnswer::redirect(307, allowAddress().toUtf8()));
        QString held = c.foreignPage;
        held.replace(QLatin1String("%3"), foreign.url(forward).toString());
        const QString painted = servePage(foreign, terms, "Terms",
            "Our terms" + held.replace(QLatin1String("%1"), c.toAllow ? allowAddress() : end));
        if (c.redirect)
            foreign.serve(terms, HttpAnswer::redirect(c.redirect, target.toUtf8()));
        showServicePage(QStringLiteral("/facebook/sign-in-%1").arg(name), QStringLiteral("Sign in"),
            "Allow Tellora to post for you? <a id=\"terms\" href=\"" + foreign.url(terms).toString()
                + "\">Terms</a>");
        const QString signInPage = browser().url().toString();
        beginTry();
        ASSERT_TRUE(testing_support::clickPageElement(
            browser(), "terms", [&] { return foreign.requestCount(terms) > 0; }));
        if (c.userClicksOn) {
            ASSERT_TRUE(processEventsUntil([&] { return foreign.requestCount(painted) > 0; }, 30000));
            ASSERT_TRUE(testing_support::clickPageElement(browser(), "on", [this] { return tryEnded(); }));
        }
        expectGoneNowhere(
            c.redirect ? signInPage + " \"Sign in\"" : foreign.url(terms).toString() + " \"Terms\"");
    }
    testing_support::saveGrab(*window, QStringLiteral("SignInPage-foreign-page-stays"));
}

// A frame of anybody else's inside the sign-in page sends a form aimed at the whole page to the end
// of the sign-in, whatever its method and coding, or the user clicks such a form in the frame. It
// goes nowhere, and the sign-in page stays as it was, with no page of the engine's in its place
// that the user must go back from.
TEST_F(SignInPageTest, AFramesFormAimedAtThePageLeavesTheSignInPageShown)
{
    struct Case {
        const char* name;
        QString formAttributes;
        bool userClicks = false;
    };
    const Case cases[] = {
        { "a-post-form", "method=\"post\"" },
        { "a-multipart-post-form", "method=\"post\" enctype=\"multipart/form-data\"" },
        { "a-plain-text-post-form", "method=\"post\" enctype=\"text/plain\"" },
        { "a-get-form", "method=\"get\"" },
        { "the-users-click-on-a-post-form", "method=\"post\"", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        const QString ad = QStringLiteral("/ad-%1").arg(name);
        // Filling the frame, so that a click on the frame meets the form's button.
        const QString form = "<form id=\"f\" target=\"_top\" " + c.formAttributes + " action=\"" + signedIn()
            + "\"><input type=\"hidden\" name=\"confirmed\" value=\"1\"><input type=\"hidden\" name=\"user\""
              " value=\"someone\"><button style=\"position:fixed;"
              " inset:0\">advert</button></form>";
        // The frame's script sends the form when the page's script tells it to.
        const QString adPainted = servePage(foreign, ad, "Advert",
            form
                + "<script>addEventListener('message', function() { document.getElementById('f').submit(); "
                  "});</script>");
        showServicePage(QStringLiteral("/facebook/sign-in-%1").arg(name), QStringLiteral("Sign in"),
            "Allow Tellora to post for you? <iframe id=\"ad\" src=\"" + foreign.url(ad).toString()
                + "\"></iframe>");
        const QString signInPage = browser().url().toString();
        ASSERT_TRUE(processEventsUntil([&] { return foreign.requestCount(adPainted) > 0; }, 30000));
        beginTry();
        if (c.userClicks)
            ASSERT_TRUE(testing_support::clickPageElement(browser(), "ad", [this] { return tryEnded(); }));
        else
            browser().runScript(QStringLiteral("frames[0].postMessage('send', '*')"));
        expectGoneNowhere(signInPage + " \"Sign in\"");
        EXPECT_TRUE(testing_support::evaluateInPage(browser(), "document.body.innerText")
                        .toString()
                        .startsWith(QStringLiteral("Allow Tellora to post for you?")))
            << "the sign-in page's own document, not a page of the engine's";
    }
    testing_support::saveGrab(*window, QStringLiteral("SignInPage-frames-form-held-back"));
}

// The user allows on the service's page, and while the service has yet to answer the request that
// ends the sign-in, a frame of anybody else's inside the page would navigate the whole page there
// too, in one of its ways. The order is the service's: it holds its answer until the frame has been
// told to try. The frame went with the page's leaving, so its try goes nowhere: the service is
// asked once, and the user's own Allow signs in, once.
TEST_F(SignInPageTest, TheUsersOwnAllowOutlastsAFramesNavigationOfThePage)
{
    const QString end = signedIn();
    service.serve("/facebook/allow.php", HttpAnswer::redirect(302, end.toUtf8()));
    const QString allowForm = QLatin1String(kAllowForm);
    const QString allowLink = "<a id=\"allow\" href=\"" + end + "\">Allow</a>";
    struct Case {
        const char* name;
        // How the frame navigates the whole page to u once the page's script tells it to.
        QString attempt;
        QString allow;
    };
    const Case cases[] = {
        { "the-frame-replaces-the-page", "top.location.replace(u);", allowForm },
        { "the-frame-sets-the-pages-address", "top.location.href = u;", allowForm },
        { "the-frames-post-form", framesFormToThePage("post"), allowForm },
        { "the-frames-get-form", framesFormToThePage("get"), allowForm },
        { "the-frame-opens-on-the-page", "window.open(u, '_top');", allowForm },
        { "the-frame-replaces-the-page-after-the-users-link", "top.location.replace(u);", allowLink },
    };
    const QString authorize = QStringLiteral("/facebook/authorize.php");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showPageWithFrame(QLatin1String(c.name), c.allow, c.attempt);
        beginTry();
        service.holdAnswers(authorize);
        ASSERT_TRUE(testing_support::clickPageElement(
            browser(), "allow", [&] { return authorizations() > authorizedBefore; }));
        // The user's request is with the service, and the page still shows: the frame is told to
        // navigate the page while the request waits, should it still be there.
        EXPECT_EQ(testing_support::evaluateInPage(browser(), "frames.length"), QVariant(0))
            << "a frame outlived the user's Allow";
        if (&c == cases)
            testing_support::saveGrab(*window, QStringLiteral("SignInPage-allow-under-way-frames-gone"));
        browser().runScript(
            QStringLiteral("for (var i = 0; i < frames.length; ++i) frames[i].postMessage('%1', '*');")
                .arg(end));
        service.releaseAnswers(authorize);
        expectSignedInOnce();
    }
    testing_support::saveGrab(*window, QStringLiteral("SignInPage-users-allow-kept"));
}

// The user allows on the service's page while a frame of anybody else's inside it navigates the
// whole page to the end of the sign-in: once, at a time of its own after the user's click (the
// page tells it of the click), or over and over from the start. Whenever the frame tries, the
// user's Allow counts once: the service receives its form once and is asked for the end of the
// sign-in once, and the window signs in once.
TEST_F(SignInPageTest, TheUsersAllowCountsOnceWhateverAFrameDoesAfterIt)
{
    const QString end = signedIn();
    service.serve("/facebook/allow.php", HttpAnswer::redirect(302, end.toUtf8()));
    const QString fields = "<input type=\"hidden\" name=\"user\" value=\"someone\">";
    // The Allow button of the service's form, or a button of the page whose script sends the form.
    const QString allowForm = "<form method=\"post\" action=\"/facebook/allow.php\">" + fields
        + "<button id=\"allow\">Allow</button></form>";
    const QString allowByScript = "<form id=\"f\" method=\"post\" action=\"/facebook/allow.php\">" + fields
        + "</form><button id=\"allow\" type=\"button\""
          " onclick=\"document.getElementById('f').submit()\">Allow</button>";
    struct Case {
        const char* name;
        QString allow;
        // How many milliseconds after the user's click the frame navigates the page, once; -1: it
        // does so every 20 ms from the time it is shown, -2: over and over, each try as soon as the
        // one before has been made.
        int after;
    };
    const Case cases[] = {
        { "right-after-the-click", allowForm, 0 },
        { "5-ms-after-the-click", allowForm, 5 },
        { "30-ms-after-the-click", allowForm, 30 },
        { "every-20-ms", allowForm, -1 },
        { "over-and-over", allowForm, -2 },
        { "5-ms-after-the-pages-script-sends-the-form", allowByScript, 5 },
        { "30-ms-after-the-pages-script-sends-the-form", allowByScript, 30 },
        { "every-20-ms-while-the-pages-script-sends-the-form", allowByScript, -1 },
        { "over-and-over-while-the-pages-script-sends-the-form", allowByScript, -2 },
    };
    const QString allowPath = QStringLiteral("/facebook/allow.php");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        const QString name = QLatin1String(c.name);
        const QString ad = QStringLiteral("/ad-%1").arg(name);
        const QString tries = "function tryTop() { top.location.href = '" + end + "'; }";
        const QString when = c.after == -1 ? QStringLiteral("setInterval(tryTop, 20);")
            : c.after == -2
            ? QStringLiteral("(function again() { tryTop(); setTimeout(again, 0); })();")
            : QStringLiteral("addEventListener('message', function(e) { setTimeout(tryTop, e.data); });");
        const QString ready = servePage(foreign, ad, "Advert", "advert<script>" + tries + when + "</script>");
        // The page tells the frame of the user's click before the click's own work is done.
        const QString tellsTheFrame = c.after < 0
            ? QString()
            : QStringLiteral("<script>document.getElementById('allow')"
                             ".addEventListener('click', function() {"
                             " frames[0].postMessage(%1, '*'); });</script>")
                  .arg(c.after);
        showServicePage(QStringLiteral("/facebook/sign-in-%1").arg(name), QStringLiteral("Sign in"),
            "Allow Tellora to post for you?<iframe src=\"" + foreign.url(ad).toString() + "\"></iframe>"
                + c.allow + tellsTheFrame);
        // The frame has been drawn or, trying from the start, has gone at its first try.
        ASSERT_TRUE(
            processEventsUntil([&] { return foreign.requestCount(ready) > 0 || framesShown() == 0; }, 30000));
        beginTry();
        ASSERT_TRUE(
            testing_support::clickPageElement(browser(), "allow", [&] { return allows() > allowedBefore; }))
            << "the Allow never reached the service; shown " << shown() << ", frames " << framesShown();
        expectSignedInOnce();
        EXPECT_EQ(allows(), allowedBefore + 1) << "the user's Allow sent once";
        EXPECT_EQ(service.requests(allowPath).value(allowedBefore).method, QByteArray("POST"));
    }
    testing_support::saveGrab(*window, QStringLiteral("SignInPage-users-allow-counts-once"));
}

// A frame of anybody else's inside the sign-in page tries to navigate the whole page to the end of
// the sign-in, once in one of its ways or over and over. Its first try goes nowhere, and the frame
// goes with it: the engine counts every navigation of the page, whoever starts it, and past its
// allowance drops them all for some seconds, the user's own too. The user's Allow then signs in,
// once.
TEST_F(SignInPageTest, AFrameThatTriesToEndTheSignInGoesAtItsFirstTry)
{
    const QString end = signedIn();
    service.serve("/facebook/allow.php", HttpAnswer::redirect(302, end.toUtf8()));
    struct Case {
        const char* name;
        // How the frame navigates the whole page to u once the page's script tells it to.
        QString attempt;
    };
    const Case cases[] = {
        { "the-frame-replaces-the-page", "top.location.replace(u);" },
        { "the-frame-sets-the-pages-address", "top.location.href = u;" },
        { "the-frames-post-form", framesFormToThePage("post") },
        { "the-frames-get-form", framesFormToThePage("get") },
        { "the-frame-over-and-over",
            "(function again() { top.location.href = u; setTimeout(again, 0); })();" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        showPageWithFrame(QLatin1String(c.name), QLatin1String(kAllowForm), c.attempt);
        const QString signInPage = browser().url().toString();
        beginTry();
        browser().runScript(QStringLiteral("frames[0].postMessage('%1', '*')").arg(end));
        expectGoneNowhere(signInPage + " \"Sign in\"");
        EXPECT_EQ(framesShown(), 0) << "the frame stays to try again";
        if (&c == cases) {
            waitUntilDrawn();
            testing_support::saveGrab(*window, QStringLiteral("SignInPage-trying-frame-gone"));
        }
        beginTry();
        ASSERT_TRUE(
            testing_support::clickPageElement(browser(), "allow", [&] { return allows() > allowedBefore; }))
            << "the Allow never reached the service; shown " << shown();
        expectSignedInOnce();
        EXPECT_EQ(allows(), allowedBefore + 1) << "the user's Allow sent once";
    }
}

} // namespace
