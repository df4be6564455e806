// A post to the social network end to end, as "Post to Facebook" runs it: the sign-in in the
// help and browser window on the loopback service's pages in the real browser engine, the session
// start, the recipient list, the real preparation building the movie and its preview picture, and
// every file posted.

#include "wizards/tests/UploadFixture.h"
#include "wizards/tests/UploadSounds.h"

#include "platform/web/BrowserControl.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackList.h"
#include "testing/PageClicks.h"
#include "testing/RealRecorder.h"
#include "testing/Screenshots.h"
#include "testing/WebEngineTesting.h"
#include "wizards/TFoZavBrowser.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace tellora;
using testing_support::HttpAnswer;
using testing_support::HttpRequest;
using testing_support::processEventsUntil;

namespace {

QByteArray postedFileName(const QByteArray& body)
{
    const qsizetype at = body.indexOf("filename=\"");
    return at < 0 ? QByteArray() : body.mid(at + 10, body.indexOf('"', at + 10) - at - 10);
}

// The service's sign-in page: its link stands for the user's consent; terms, when given, is the
// address of its terms on a page of anybody else's. It tells painted once it has been drawn.
QByteArray signInPage(const QUrl& terms = {}, const QUrl& painted = {})
{
    QByteArray page = "<html><head><title>Sign in</title></head><body><p>Allow Tellora to post for you?</p>"
                      "<a id=\"allow\" href=\"/facebook/authorize.php?confirmed=1\">Allow</a>";
    if (!terms.isEmpty())
        page += " <a id=\"terms\" href=\"" + terms.toEncoded() + "\">Terms</a>";
    if (!painted.isEmpty())
        page += "<script>requestAnimationFrame(function() { requestAnimationFrame(function() { fetch('"
            + painted.toEncoded() + "'); }); });</script>";
    return page + "</body></html>";
}

class PostingFlow : public UploadTest {
protected:
    void SetUp() override
    {
        if (!testing_support::onXScreen()) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        }
        testing_support::prepareWebEngine();
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        UploadTest::SetUp();
        openWizard(wpFacebook, &owner);
        server.serve("/facebook/authorize.php", HttpAnswer::page(signInPage()));
        server.serve("/facebook/Tellora.php",
            HttpAnswer::page(QStringLiteral("<body>posturl=%1| nextaction=upload</body>")
                                 .arg(server.url("/post.php").toString())
                                 .toUtf8()));
        server.serve("/facebook/listItems.php", HttpAnswer::page("<body>OK|Page B=2|Page A=1</body>"));
        server.serve("/post.php", HttpAnswer::page("<body>status=ok|url=http://127.0.0.1/post/42</body>"));
    }
    void TearDown() override
    {
        if (TFoZavBrowser* browser = TFoZavBrowser::getLiveInstance(&owner))
            delete browser;
        UploadTest::TearDown();
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
    }
    // The browser window shows the sign-in page.
    TFoZavBrowser* signInShown()
    {
        TFoZavBrowser* browser = nullptr;
        processEventsUntil(
            [&] {
                browser = TFoZavBrowser::getLiveInstance(&owner);
                auto* control = browser ? browser->findChild<platform::web::BrowserControl*>() : nullptr;
                return control && control->title() == "Sign in" && browser->isVisible();
            },
            30000);
        return browser;
    }
};

TEST_F(PostingFlow, APageIHaveLikedFromSignInToTheLastPost)
{
    SoundTrackList sounds;
    sounds.Add(soundWithPhoto(QStringLiteral("Harbour")));
    manager->setSounds(&sounds);
    manager->start();
    child<QLineEdit>("edTitle")->setText(QStringLiteral("Harbour"));
    child<QPlainTextEdit>("memMessage")->setPlainText(QStringLiteral("Listen to the gulls"));
    tick("rbLikedPage");
    pressContinue();

    // No reference yet: the sign-in comes first, in the help window beside the owner.
    ASSERT_EQ(activeStep(), "TStepFacebookAuthorize");
    TFoZavBrowser* browser = signInShown();
    ASSERT_TRUE(browser);
    const QString reference = AppProps::getFacebookReference();
    ASSERT_EQ(reference.size(), 32);
    ASSERT_GE(server.requestCount("/facebook/authorize.php"), 1);
    EXPECT_EQ(server.requests("/facebook/authorize.php").first().target,
        "/facebook/authorize.php?ref=" + reference.toLatin1() + "&intro=start&extperms=user_likes");
    EXPECT_EQ(browser->browserMode(), zbFacebook);
    testing_support::saveGrab(*browser, QStringLiteral("Posting_flow_sign_in"));

    // The user allows it: the confirmed page hides the window and the wizard goes on by itself.
    browser->findChild<platform::web::BrowserControl*>()->runScript(
        QStringLiteral("document.getElementById('allow').click()"));
    ASSERT_TRUE(reached("TStepFacebookFriendsEtc", 30000)) << activeStep().toStdString();
    EXPECT_FALSE(browser->isVisible());
    ASSERT_EQ(server.requestCount("/facebook/Tellora.php"), 1);
    EXPECT_EQ(server.requests("/facebook/Tellora.php").first().target,
        "/facebook/Tellora.php?nextaction=upload&ref=" + reference.toLatin1() + "&checktoken=1");

    auto* list = child<QListWidget>("lbItems");
    ASSERT_TRUE(
        processEventsUntil([&] { return list->isVisibleTo(manager->Step()) && list->count() == 2; }, 10000));
    EXPECT_EQ(list->item(0)->text(), "Page A");
    EXPECT_EQ(list->item(1)->text(), "Page B");
    list->setCurrentRow(1);
    pressContinue();

    ASSERT_TRUE(reached("TStepActivatePage", 180000)) << activeStep().toStdString();
    EXPECT_EQ(manager->Step()->title(), "Transfer complete");
    testing_support::saveGrab(*window, QStringLiteral("Posting_flow_result"));
    EXPECT_EQ(child<QLineEdit>("edUrl")->text(), "http://127.0.0.1/post/42");
    EXPECT_TRUE(AppProps::isFacebookTested());
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();

    // The movie and its preview picture were posted; the last post names the page and the message.
    const QList<HttpRequest> posts = server.requests("/post.php");
    ASSERT_GE(posts.size(), 2);
    QList<QByteArray> names;
    for (const HttpRequest& post : posts)
        names << postedFileName(post.body);
    EXPECT_TRUE(names.contains("preview.jpg")) << "posted: " << names.join(',').toStdString();
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const QByteArray& n) {
        return n.endsWith(".swf");
    })) << names.join(',').toStdString();
    for (int i = 0; i < posts.size(); ++i) {
        const bool last = i == posts.size() - 1;
        EXPECT_EQ(formField(posts[i].body, "itemid"), last ? "2" : "<none>") << i;
        EXPECT_EQ(formField(posts[i].body, "itemtype"), last ? "likes" : "<none>") << i;
        EXPECT_EQ(formField(posts[i].body, "message"), last ? "Listen+to+the+gulls" : "<none>") << i;
    }
}

// The service's sign-in page links to its terms on a page of anybody else's, whose script sends the
// page on to the end of the sign-in as if the user had allowed. The user follows the link: the
// wizard waits on, nothing is posted and the service never hears of a consent. Back on the sign-in
// page, the user's own Allow goes on with the post.
TEST_F(PostingFlow, APageOfAnybodyElsesReachedFromTheSignInPageStartsNoUpload)
{
    testing_support::LoopbackHttpServer foreign;
    const QString end = server.url("/facebook/authorize.php?confirmed=1").toString();
    foreign.serve("/terms.html",
        HttpAnswer::page("<html><head><title>Terms</title></head><body>Our terms<script>location.replace('"
            + end.toUtf8() + "');</script></body></html>"));
    server.serve("/painted", HttpAnswer::page(""));
    server.serve("/facebook/authorize.php",
        HttpAnswer::page(signInPage(foreign.url("/terms.html"), server.url("/painted"))));
    SoundTrackList sounds;
    sounds.Add(soundWithPhoto(QStringLiteral("Harbour")));
    manager->setSounds(&sounds);
    manager->start();
    child<QLineEdit>("edTitle")->setText(QStringLiteral("Harbour"));
    tick("rbLikedPage");
    pressContinue();
    ASSERT_EQ(activeStep(), "TStepFacebookAuthorize");
    TFoZavBrowser* browser = signInShown();
    ASSERT_TRUE(browser);
    auto* control = browser->findChild<platform::web::BrowserControl*>();
    ASSERT_TRUE(processEventsUntil([&] { return server.requestCount("/painted") > 0; }, 30000));
    const auto consents = [&] {
        const QList<HttpRequest> asked = server.requests("/facebook/authorize.php");
        return std::count_if(asked.begin(), asked.end(),
            [](const HttpRequest& r) { return r.target.contains("confirmed=1"); });
    };
    int failedLoads = 0;
    QObject::connect(control, &platform::web::BrowserControl::loadFinished, control,
        [&](const QUrl&, bool ok) { failedLoads += ok ? 0 : 1; });
    ASSERT_TRUE(testing_support::clickPageElement(
        *control, "terms", [&] { return foreign.requestCount("/terms.html") > 0; }));
    // The terms page's try ends as a failed load of the page it was held back from (before the mend,
    // it went on with the post).
    ASSERT_TRUE(processEventsUntil(
        [&] { return failedLoads > 0 || activeStep() != "TStepFacebookAuthorize"; }, 30000));
    ASSERT_TRUE(testing_support::processPostedEvents());
    EXPECT_EQ(activeStep(), "TStepFacebookAuthorize") << "the wizard went on without the user's consent";
    EXPECT_EQ(consents(), 0);
    EXPECT_EQ(server.requestCount("/facebook/Tellora.php"), 0);
    EXPECT_EQ(server.requestCount("/post.php"), 0);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(control->title(), "Terms") << "the page the user was on stays";
    testing_support::saveGrab(*browser, QStringLiteral("Posting_flow_foreign_terms"));

    // Back on the sign-in page, the user allows.
    const int paintedBefore = server.requestCount("/painted");
    const auto buttons = browser->findChildren<QToolButton*>();
    const auto back
        = std::find_if(buttons.begin(), buttons.end(), [](QToolButton* b) { return b->toolTip() == "Back"; });
    ASSERT_NE(back, buttons.end());
    (*back)->click();
    ASSERT_TRUE(processEventsUntil(
        [&] { return control->title() == "Sign in" && server.requestCount("/painted") > paintedBefore; },
        30000));
    ASSERT_TRUE(testing_support::clickPageElement(*control, "allow", [&] { return consents() > 0; }));
    ASSERT_TRUE(reached("TStepFacebookFriendsEtc", 30000)) << activeStep().toStdString();
    EXPECT_FALSE(browser->isVisible());
    EXPECT_EQ(server.requestCount("/facebook/Tellora.php"), 1);
    EXPECT_EQ(consents(), 1);
}

TEST_F(PostingFlow, ChangeOfUserSignsInAfreshAsSomeoneElse)
{
    const QString former = QStringLiteral("0123456789abcdef0123456789abcdef");
    AppProps::setFacebookReference(former);
    manager->start();
    tick("cbChangeUser");
    pressContinue();
    ASSERT_EQ(activeStep(), "TStepFacebookAuthorize");
    ASSERT_TRUE(signInShown());
    const QString reference = AppProps::getFacebookReference();
    EXPECT_NE(reference, former);
    EXPECT_EQ(server.requests("/facebook/authorize.php").first().target,
        "/facebook/authorize.php?ref=" + reference.toLatin1() + "&intro=changeuser");
    // Continue without waiting for the page: the session starts with the new reference.
    pressContinue();
    ASSERT_TRUE(processEventsUntil([&] { return server.requestCount("/facebook/Tellora.php") == 1; }, 10000));
    EXPECT_EQ(server.requests("/facebook/Tellora.php").first().target,
        "/facebook/Tellora.php?nextaction=upload&ref=" + reference.toLatin1());
}

} // namespace
