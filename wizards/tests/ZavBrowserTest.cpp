#include "shell/tests/MainWindowFixture.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/ServiceAddresses.h"
#include "platform/shellapi/tests/StubProgram.h"
#include "platform/web/BrowserControl.h"
#include "shell/FotoImageView.h"
#include "shell/GreetingCardBrowser.h"
#include "shell/StartupResources.h"
#include "shell/TfrFoto.h"
#include "sounds/SoundImageAttachment.h"
#include "testing/EventLoopWait.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/WebEngineTesting.h"
#include "wizards/TFoZavBrowser.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDesktopServices>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tellora;
using platform::web::BrowserControl;
using testing_support::HttpAnswer;
using testing_support::processEventsUntil;

// Receives the web addresses the desktop would open, for as long as it lives.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls()
    {
        for (const char* scheme : { "http", "https" })
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~OpenedUrls() override
    {
        for (const char* scheme : { "http", "https" })
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

namespace {

QByteArray page(const QString& title, const QString& body)
{
    return QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>")
        .arg(title, body)
        .toUtf8();
}

// The window over pages of a loopback server that stands in for the product site; the main
// window is the owner and the host of actions.
class ZavBrowserTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        if (!testing_support::onXScreen()) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        }
        testing_support::prepareWebEngine();
        MainWindowTest::SetUp();
        AppProps::setStringProperty(
            ServiceAddresses::settingsKey(), QLatin1String(ServiceAddresses::kProductSite), site(""));
        TFoZavBrowser::setConnectivityCheck([this] { return online; });
        path = qgetenv("PATH");
    }
    void TearDown() override
    {
        TFoZavBrowser::setConnectivityCheck(nullptr);
        GreetingCardBrowser::setInstance(nullptr);
        qputenv("PATH", path);
        MainWindowTest::TearDown();
        // Put back here, not in the case, so that a case that stops at a failed assertion leaves no
        // listener behind that reports into a list gone with the case, nor a missing engine.
        ErrorHandler::instance().setErrorListener(nullptr);
        platform::web::BrowserControl::setEngineModule(QString());
    }
    QString site(const QString& pathAndQuery) const { return server.url("").toString() + pathAndQuery; }
    static BrowserControl* browserOf(TFoZavBrowser* window) { return window->findChild<BrowserControl*>(); }
    static QString titleOf(TFoZavBrowser* window) { return window->findChild<QLabel*>()->text(); }
    // Waits until the window shows the page of that title (and its title bar says so).
    static bool shows(TFoZavBrowser* window, const QString& title)
    {
        return processEventsUntil(
            [&] { return browserOf(window)->title() == title && titleOf(window) == title; }, 20000);
    }
    // Follows a link of the page as a click would, once the page in the window holds it: a page
    // shown again may still be loading anew when its title is already the one it had, and its old
    // document, link and all, may be replaced between two scripts; so the link is looked for and
    // clicked in one.
    static void follow(TFoZavBrowser* window, const char* id)
    {
        const QString click = QStringLiteral("(function() { const link = document.getElementById('%1');"
                                             " if (!link) return false; link.click(); return true; })()")
                                  .arg(QLatin1String(id));
        ASSERT_TRUE(processEventsUntil([&] { return evaluate(window, click).toBool(); }, 20000))
            << "the page never held the link " << id;
    }
    // The result of script in the window's page.
    static QVariant evaluate(TFoZavBrowser* window, const QString& script)
    {
        QVariant result;
        bool done = false;
        browserOf(window)->runScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        processEventsUntil([&] { return done; }, 10000);
        return result;
    }
    // Clicks the middle of the page's element of that id with the mouse, as the user does, until
    // landed() holds: the engine takes a click only once it knows where the document that shows
    // there lies, which a page's frame (a process of its own) may tell it late. A click that does
    // not land does nothing.
    static void clickPageElement(TFoZavBrowser* window, const char* id, const std::function<bool()>& landed)
    {
        const QString where = QStringLiteral("(function() { const e = document.getElementById('%1');"
                                             " if (!e) return []; const r = e.getBoundingClientRect();"
                                             " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                  .arg(QLatin1String(id));
        QVariantList centre;
        ASSERT_TRUE(processEventsUntil(
            [&] {
                centre = evaluate(window, where).toList();
                return centre.size() == 2;
            },
            20000))
            << "the page never held " << id;
        // The engine's view takes the mouse through the widget it draws in.
        QWidget* view = browserOf(window)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
        ASSERT_TRUE(view);
        QWidget* target = view->focusProxy() ? view->focusProxy() : view;
        // The page's pixels are the view's at the page's zoom.
        const double zoom = browserOf(window)->zoomFactor();
        const QPoint at(qRound(centre[0].toDouble() * zoom), qRound(centre[1].toDouble() * zoom));
        for (int click = 0; click < 5; ++click) {
            QTest::mouseMove(target, at);
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
            if (processEventsUntil(landed, 5000))
                return;
        }
        FAIL() << "no click on " << id << " landed";
    }
    static QWidget* conditionalBar(TFoZavBrowser* window)
    {
        return window->findChild<QCheckBox*>()->parentWidget();
    }

    testing_support::LoopbackHttpServer server;
    bool online = true;
    QByteArray path;
    // The error reports of a case that listens for them.
    QStringList errors;
};

TEST_F(ZavBrowserTest, ConditionalHelpShowsOnceARunAndNotAgainOnceTheBoxIsTicked)
{
    server.serve("/help/en/intro.html",
        HttpAnswer::page(page("Getting started", "<a id=\"more\" href=\"/help/en/more.html\">more</a>")));
    server.serve("/help/en/more.html", HttpAnswer::page(page("More help", "Two")));
    server.serve("/help/en/rec.html", HttpAnswer::page(page("Recording", "Three")));
    open();
    const QString zudevavez = AppProps::subKey(QStringLiteral("Zudevavez"));

    TFoZavBrowser* help = TFoZavBrowser::showHelpConditional(window.get(), "intro.html", true);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->parentWidget(), window.get());
    ASSERT_TRUE(shows(help, "Getting started"));
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->browserMode(), zbLocalHelp);
    EXPECT_EQ(help->size(), QSize(700, 800).boundedTo(help->screen()->geometry().size()));
    EXPECT_TRUE(conditionalBar(help)->isVisible()) << "the bar comes with conditional help";
    QTest::qWait(300);
    saveGrab(*help, "ZavBrowser-conditional-help");
    EXPECT_EQ(TFoZavBrowser::showHelpConditional(window.get(), "intro.html", true), nullptr)
        << "once in a run";
    EXPECT_EQ(server.requestCount("/help/en/intro.html"), 1);

    QCheckBox* box = help->findChild<QCheckBox*>();
    EXPECT_EQ(box->text(), QStringLiteral("Don't show this window next time"));
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_TRUE(AppProps::hasProperty(zudevavez, "intro.html"));

    follow(help, "more");
    ASSERT_TRUE(shows(help, "More help"));
    EXPECT_FALSE(conditionalBar(help)->isVisible()) << "the bar goes with the first link followed";

    // A page turned away in an earlier run stays away until its box is cleared on plain help.
    AppProps::setStringProperty(zudevavez, "rec.html", QString());
    EXPECT_EQ(TFoZavBrowser::showHelpConditional(window.get(), "rec.html", true), nullptr);
    EXPECT_EQ(server.requestCount("/help/en/rec.html"), 0);
    EXPECT_EQ(TFoZavBrowser::showHelpConditional(window.get(), "rec.html", false), help)
        << "one window per owner";
    ASSERT_TRUE(shows(help, "Recording"));
    EXPECT_FALSE(conditionalBar(help)->isVisible());
    EXPECT_TRUE(box->isChecked()) << "the box tells what is stored";
    box->click();
    EXPECT_FALSE(AppProps::hasProperty(zudevavez, "rec.html"));
    EXPECT_NE(TFoZavBrowser::showHelpConditional(window.get(), "rec.html", true), nullptr);
}

TEST_F(ZavBrowserTest, OfflinePlainHelpShowsTheBuiltInPageAndConditionalHelpNothing)
{
    online = false;
    open();
    TFoZavBrowser* skipped = TFoZavBrowser::showHelpConditional(window.get(), "intro.html", true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!skipped || !skipped->isVisible()) << "conditional help is skipped offline";

    TFoZavBrowser* help = TFoZavBrowser::showHelpConditional(window.get(), "index.html", false);
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(shows(help, "Connection Error"));
    EXPECT_TRUE(help->isVisible());
    const QString helpUrl = site("/help/en/index.html");
    EXPECT_EQ(evaluate(help, "document.querySelector('h1').textContent").toString(),
        QStringLiteral("Not connected to the Internet"));
    EXPECT_EQ(evaluate(help, "document.querySelector('a').getAttribute('href')").toString(), helpUrl);
    EXPECT_EQ(evaluate(help, "document.querySelector('a').textContent").toString(), helpUrl);
    EXPECT_EQ(server.requestCount("/help/en/index.html"), 0);
    QTest::qWait(300);
    saveGrab(*help, "ZavBrowser-offline-help");
}

TEST_F(ZavBrowserTest, AccessibilityShowsPagesLargerOnWhiteAndBackWithoutHistoryBeeps)
{
    AppProps::setAccessibilityLevel(2);
    StartupResources::initializeResources();
    server.serve("/news.html",
        HttpAnswer::page(
            page("News of the week", "<p style=\"font-size:14px\">Dark blue body, read on white.</p>")
                .replace("<body>", "<body style=\"background-color:#203060\">")));
    open();
    TFoZavBrowser* browser = TFoZavBrowser::showExternalPage(window.get(), site("/news.html"), zbBrowser);
    ASSERT_TRUE(shows(browser, "News of the week"));
    ASSERT_TRUE(processEventsUntil([&] { return qFuzzyCompare(browserOf(browser)->zoomFactor(), 1.6); }));
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return evaluate(browser, "getComputedStyle(document.body).backgroundColor").toString()
                == QLatin1String("rgb(255, 255, 255)");
        },
        10000));
    EXPECT_EQ(browser->size(), QSize(800, 600));
    QTest::qWait(300);
    saveGrab(*browser, "ZavBrowser-accessible-page");

    dialogs->beeps = 0;
    const auto buttons = browser->findChildren<QToolButton*>();
    auto button = [&](const char* hint) {
        for (QToolButton* b : buttons)
            if (b->toolTip() == QLatin1String(hint))
                return b;
        return static_cast<QToolButton*>(nullptr);
    };
    ASSERT_NE(button("Back"), nullptr);
    ASSERT_NE(button("Next"), nullptr);
    button("Back")->click();
    EXPECT_EQ(dialogs->beeps, 1) << "no page to go back to";
    button("Next")->click();
    EXPECT_EQ(dialogs->beeps, 2) << "no page to go forward to";
    EXPECT_EQ(browserOf(browser)->url(), QUrl(site("/news.html")));
}

TEST_F(ZavBrowserTest, ThePagesMicrophoneLinkOpensTheHostsMicrophoneSettingsAndThePageStays)
{
    const QString bin = dir + "/bin";
    StubProgram pavucontrol(bin, "pavucontrol");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    server.serve("/help/en/mic.html",
        HttpAnswer::page(page("Microphone help",
            QStringLiteral("<a id=\"mic\" href=\"%1\">Microphone settings</a> <a id=\"speakers\" "
                           "href=\"%2\">Speakers</a>")
                .arg(site("/selectcommand.php?cmd=micsettings"),
                    site("/selectcommand.php?cmd=speakersettings")))));
    open();
    TFoZavBrowser* help = TFoZavBrowser::showHelpConditional(window.get(), "mic.html", false);
    ASSERT_TRUE(shows(help, "Microphone help"));

    struct Case {
        const char* link;
        QStringList arguments; // the sound settings' device page
    };
    const Case cases[] = { { "mic", { "--tab=4" } }, { "speakers", { "--tab=3" } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        std::optional<QStringList> started;
        clickPageElement(help, c.link, [&] {
            started = pavucontrol.waitForArguments(std::chrono::milliseconds(20));
            return started.has_value();
        });
        ASSERT_TRUE(processEventsUntil([&] {
            if (!started)
                started = pavucontrol.waitForArguments(std::chrono::milliseconds(20));
            return started.has_value();
        }));
        EXPECT_EQ(*started, c.arguments);
    }
    QTest::qWait(200);
    EXPECT_EQ(browserOf(help)->url(), QUrl(site("/help/en/mic.html"))) << "the page stays";
    EXPECT_EQ(server.requestCount("/selectcommand.php"), 0);
}

// A page's script is not the user. A help page of the site whose script goes to the skin catalogue
// and the sound settings by turns, twenty times, starts no program: neither the desktop's browser
// nor the sound settings. The user's click on the page's link starts the sound settings once, and
// the script that the click sets going starts them no more.
TEST_F(ZavBrowserTest, ASitePagesScriptStartsNoProgram)
{
    const QString mic = site("/selectcommand.php?cmd=micsettings");
    const QString catalogue = site("/listskins.php?view=client");
    server.serve("/after.html", HttpAnswer::page(page("After", "after")));
    server.serve("/help/en/turns.html",
        HttpAnswer::page(page("Turns",
            QStringLiteral("<script>addEventListener('load', function() { for (let n = 0; n < 20; ++n)"
                           " setTimeout(function() { location.href = n % 2 ? '%1' : '%2'; }, 100 + 50 * n);"
                           " setTimeout(function() { location.href = '/after.html'; }, 1600); });</script>")
                .arg(mic, catalogue))));
    server.serve("/help/en/click.html",
        HttpAnswer::page(page("Click",
            QStringLiteral(
                "<a id=\"mic\" href=\"%1\" onclick=\"setTimeout(function() { for (let n = 0; n < 5;"
                " ++n) setTimeout(function() { location.href = '%1'; }, 50 * n);"
                " setTimeout(function() { location.href = '/after.html'; }, 800); }, 300)\">"
                "Microphone settings</a>")
                .arg(mic))));
    ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { errors << msg; });
    // Without the sound settings program every start of it is an error that says so.
    qputenv("PATH", QFile::encodeName(dir + "/no-programs"));
    OpenedUrls opened;
    open();

    TFoZavBrowser* help = TFoZavBrowser::showHelpConditional(window.get(), "turns.html", false);
    ASSERT_TRUE(shows(help, "Turns"));
    ASSERT_TRUE(processEventsUntil([&] { return server.requestCount("/after.html") > 0; }, 30000));
    ASSERT_TRUE(testing_support::processPostedEvents());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(opened.urls.isEmpty()) << opened.urls.value(0).toString().toStdString();

    help = TFoZavBrowser::showHelpConditional(window.get(), "click.html", false);
    ASSERT_TRUE(shows(help, "Click"));
    clickPageElement(help, "mic", [&] { return !errors.isEmpty(); });
    ASSERT_TRUE(processEventsUntil([&] { return server.requestCount("/after.html") > 1; }, 30000));
    ASSERT_TRUE(testing_support::processPostedEvents());
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors.front().contains("pavucontrol")) << errors.front().toStdString();
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_EQ(server.requestCount("/selectcommand.php") + server.requestCount("/listskins.php"), 0);
}

TEST_F(ZavBrowserTest, InsertECardPutsTheChosenCardIntoThePhotoFrame)
{
    QByteArray card;
    {
        QBuffer buffer(&card);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 160));
        QPainter(&picture).fillRect(40, 40, 240, 120, QColor(250, 220, 40));
        picture.save(&buffer, "jpeg");
    }
    server.serve("/cards/birthday.jpg", HttpAnswer::picture(card));
    const QString cardUrl = server.url("/cards/birthday.jpg").toString();
    const QString localCard = QUrl::fromLocalFile(voice + "/a.wav").toString();
    server.serve("/greetingcards/",
        HttpAnswer::page(page("Greeting cards",
            QStringLiteral("<a id=\"birthday\" href=\"%1\"><img src=\"%2\" width=\"160\"></a> "
                           "<a id=\"local\" href=\"%3\">A file</a>")
                .arg(site("/getaudiocard.php?card=") + cardUrl, cardUrl,
                    site("/getaudiocard.php?card=") + localCard))));
    TFoZavBrowser::installGreetingCardService();
    open();
    window->showFotoFrame();
    TfrFoto& frame = *window->fotoFrame();
    const ISoundTrackPtr sound = window->getSound();
    ASSERT_TRUE(sound);
    auto cards = [&] {
        auto* attachment = dynamic_cast<SoundImageAttachment*>(sound->getAttachment());
        return attachment ? attachment->getImageCount() : 0;
    };

    struct Case {
        const char* link;
        int cardsAfter;
        // What the user is told, when the card is not added.
        const char* told;
    };
    // A card address of another scheme than the web's adds nothing and says why; the web picture
    // is added.
    const Case cases[] = { { "local", 0, "it is no web address" }, { "birthday", 1, nullptr } };
    ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { errors << msg; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        dialogs->beeps = 0;
        errors.clear();
        const int pageLoads = server.requestCount("/greetingcards/");
        window->executeAction(ACTION_ECARD, false);
        TFoZavBrowser* cardsWindow = TFoZavBrowser::getLiveInstance(window.get());
        ASSERT_NE(cardsWindow, nullptr);
        // Until the page has loaded anew, the window still shows the one the case before left, title
        // and link alike, and the end of that case's refused card may only now be told (a load
        // that failed). A link followed there is no user's click: the engine drops it while the
        // new load is under way, and no card comes.
        QSignalSpy loaded(browserOf(cardsWindow), &BrowserControl::loadFinished);
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return server.requestCount("/greetingcards/") > pageLoads
                    && std::any_of(loaded.begin(), loaded.end(), [](const QList<QVariant>& load) {
                           return load.at(0).toUrl().path() == "/greetingcards/" && load.at(1).toBool();
                       });
            },
            20000));
        ASSERT_TRUE(shows(cardsWindow, "Greeting cards"));
        EXPECT_EQ(cardsWindow->browserMode(), zbGreetingCard);
        if (c.cardsAfter == 0) {
            QTest::qWait(300);
            saveGrab(*cardsWindow, "ZavBrowser-greeting-cards");
        }
        clickPageElement(cardsWindow, c.link, [&] { return !errors.isEmpty() || cards() > 0; });
        ASSERT_TRUE(processEventsUntil([&] { return !errors.isEmpty() || cards() > 0; }, 20000));
        EXPECT_FALSE(cardsWindow->isVisible()) << "the page goes once a card is chosen";
        EXPECT_EQ(cards(), c.cardsAfter);
        if (c.told) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors.front().contains(QLatin1String(c.told))) << errors.front().toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        }
        EXPECT_EQ(dialogs->beeps, 0);
    }
    auto* attachment = dynamic_cast<SoundImageAttachment*>(sound->getAttachment());
    ASSERT_TRUE(attachment);
    EXPECT_EQ(QImageReader(attachment->getImage(0)->FullName()).size(), QSize(320, 200));
    // The frame shows the card once it is read.
    const QString cardFile = attachment->getImage(0)->FullName();
    ASSERT_TRUE(processEventsUntil([&] {
        const FotoImageView& view = *frame.imageView();
        return view.fileName() == cardFile && !view.isLoading() && view.hasPicture();
    }));
    const QImage shown = saveGrab(*window, "ZavBrowser-card-in-photo-frame");
    const QImage framePicture = frame.imageView()->grab().toImage();
    const QColor middle = framePicture.pixelColor(framePicture.width() / 2, framePicture.height() / 2);
    EXPECT_GT(middle.red(), 200) << "the card's yellow middle shows in the frame";
    EXPECT_GT(middle.green(), 180);
    EXPECT_LT(middle.blue(), 120);
}

// Every way a frame inside a page of the site can start a navigation, for every action the
// window runs: a foreign frame navigating itself, the whole page (by its address, a form aimed at
// the top, window.open on the top or into a new window) or a frame that holds a page of the site
// (its own, or one beside it). None of them runs the action: no greeting card is taken (the card
// is even one of the site's), no sound settings open, no skin catalogue goes to the desktop's
// browser, and the page stays. Only the site's own page and the program ask for actions.
TEST_F(ZavBrowserTest, AFrameInsideASitePageRunsNoAction)
{
    server.serve("/cards/birthday.jpg", HttpAnswer::picture(QByteArray()));
    server.serve("/greetingcards/", HttpAnswer::page(page("Greeting cards", "cards")));
    const QString card = site("/cards/birthday.jpg");
    const QStringList actions
        = { site("/getaudiocard.php?card=") + card, site("/selectcommand.php?cmd=micsettings"),
              site("/selectcommand.php?cmd=speakersettings"), site("/listskins.php?view=client") };
    testing_support::LoopbackHttpServer foreign;
    // After its tries (which the engine may refuse at once), each frame asks for a page of its own
    // server: once that arrives, every try has been put to the window.
    const QString after = foreign.url("/after.html").toString();
    foreign.serve("/after.html", HttpAnswer::page("<html><body>after</body></html>"));
    server.serve("/inner.html", HttpAnswer::page("<html><body>site frame</body></html>"));
    const QString siteFrame = "<iframe name=\"siteframe\" src=\"" + site("/inner.html") + "\"></iframe>";
    struct Case {
        const char* name;
        // What the foreign frame holds besides its script, and how it tries an address u.
        QString body;
        QString attempt;
        // The site page holds a frame of the site beside the foreign one.
        bool besideASiteFrame;
    };
    const Case cases[] = {
        { "itself", "", "location.href = u;", false },
        { "the-top", "", "top.location.href = u;", false },
        { "a-form-to-the-top", "",
            "var a = new URL(u); var f = document.createElement('form'); f.target = '_top';"
            " f.action = a.origin + a.pathname; a.searchParams.forEach(function(v, k) {"
            " var i = document.createElement('input'); i.name = k; i.value = v; f.appendChild(i); });"
            " document.body.appendChild(f); f.submit();",
            false },
        { "window-open-on-the-top", "", "window.open(u, '_top');", false },
        { "window-open", "", "window.open(u);", false },
        { "its-own-site-frame", siteFrame, "frames[0].location.href = u;", false },
        { "a-site-frame-beside-it", "", "parent.frames['siteframe'].location.href = u;", true },
    };
    ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { errors << msg; });
    // Without the sound settings program every start of it is an error that says so.
    qputenv("PATH", QFile::encodeName(dir + "/no-programs"));
    OpenedUrls opened;
    TFoZavBrowser::installGreetingCardService();
    open();
    window->showFotoFrame();
    window->executeAction(ACTION_ECARD, false);
    TFoZavBrowser* cards = TFoZavBrowser::getLiveInstance(window.get());
    ASSERT_NE(cards, nullptr);
    ASSERT_TRUE(shows(cards, "Greeting cards"));
    QString tries;
    for (const QString& action : actions)
        tries += "'" + action + "', ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ad = QStringLiteral("/ad-%1.html").arg(QLatin1String(c.name));
        foreign.serve(ad,
            HttpAnswer::page(("<html><body>advert" + c.body + "<script>var tries = [" + tries
                + "]; function attempt(u) { " + c.attempt
                + " } tries.forEach(function(u, n) { setTimeout(function() { try { attempt(u); } catch (e) "
                  "{} },"
                  " 500 + 200 * n); }); setTimeout(function() { location.href = '"
                + after + "'; }, 800 + 200 * tries.length);</script></body></html>")
                                 .toUtf8()));
        const QString framed = QStringLiteral("/framed-%1.html").arg(QLatin1String(c.name));
        server.serve(framed,
            HttpAnswer::page(page("Cards of the week",
                "cards" + (c.besideASiteFrame ? siteFrame : QString()) + "<iframe src=\""
                    + foreign.url(ad).toString() + "\"></iframe>")));
        const int afterBefore = foreign.requestCount("/after.html");
        EXPECT_EQ(TFoZavBrowser::showExternalPage(window.get(), site(framed), zbGreetingCard), cards);
        ASSERT_TRUE(
            processEventsUntil([&] { return foreign.requestCount("/after.html") > afterBefore; }, 30000));
        ASSERT_TRUE(testing_support::processPostedEvents());
        EXPECT_TRUE(cards->isVisible()) << "no card was taken";
        EXPECT_EQ(browserOf(cards)->url(), QUrl(site(framed)));
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_TRUE(opened.urls.isEmpty()) << opened.urls.value(0).toString().toStdString();
        errors.clear();
        opened.urls.clear();
    }
    EXPECT_EQ(server.requestCount("/cards/birthday.jpg"), 0);
    for (const char* path : { "/getaudiocard.php", "/selectcommand.php", "/listskins.php" })
        EXPECT_EQ(server.requestCount(path), 0) << path;
    auto* attachment = dynamic_cast<SoundImageAttachment*>(window->getSound()->getAttachment());
    EXPECT_TRUE(!attachment || attachment->getImageCount() == 0);
    QTest::qWait(300);
    saveGrab(*cards, "ZavBrowser-framed-card-page");
}

// Every way a foreign frame inside the service's sign-in page can navigate the whole page to the
// end of the sign-in: by the top's address (set, assigned, replaced), a form or a link aimed at the
// top, window.open on the top, or the user's click on the frame's link or form that goes to its
// own server, which redirects there. None of them is the user's consent: the window tells nobody
// the sign-in is done (the wizard would post the user's photos), the service never hears of it and
// the sign-in page stays. The service's own page leading there still signs the user in, once: by
// its script, or by the user's click on its sign-in form, which its server answers with a
// redirect to the end of the sign-in.
TEST_F(ZavBrowserTest, OnlyTheServicesOwnPageEndsTheSignIn)
{
    AppProps::setStringProperty(
        ServiceAddresses::settingsKey(), QLatin1String(ServiceAddresses::kUploadService), site(""));
    server.serve("/facebook/authorize.php", HttpAnswer::page(page("Signed in", "done")));
    const QString signedIn = site("/facebook/authorize.php?confirmed=1");
    testing_support::LoopbackHttpServer foreign;
    // After its try (which the engine may refuse at once), the frame asks for a page of its own
    // server: once that arrives, the try has been put to the window.
    const QString after = foreign.url("/after.html").toString();
    foreign.serve("/after.html", HttpAnswer::page("<html><body>after</body></html>"));
    // Aimed at the top, filling the frame, so that a click on the frame meets it.
    const QString aLinkToTheTop
        = "<a target=\"_top\" href=\"%1\" style=\"position:fixed; inset:0\">advert</a>";
    const QString aFormToTheTop = "<form target=\"_top\" method=\"post\" action=\"%1\"><button"
                                  " style=\"position:fixed; inset:0\">advert</button></form>";
    const QString theSignInForm
        = "<form method=\"post\" action=\"%1\"><input name=\"user\" value=\"someone\">"
          "<button id=\"allow\">Allow</button></form>";
    struct Case {
        const char* name;
        // How a document tries the address u by script, or the markup of what the user clicks,
        // whose %1 is the address.
        QString attempt;
        bool byTheService;
        bool byClick = false;
        // The address tried answers with a redirect of this status to the end of the sign-in, from
        // the server of the document that tries it (0: the end of the sign-in is tried itself).
        int redirect = 0;
    };
    const Case cases[] = {
        { "the-tops-address", "top.location.href = u;", false },
        { "the-top-assigned", "top.location.assign(u);", false },
        { "the-top-replaced", "top.location.replace(u);", false },
        { "the-top-set-whole", "top.location = u;", false },
        { "a-form-to-the-top",
            "var a = new URL(u); var f = document.createElement('form'); f.target = '_top';"
            " f.action = a.origin + a.pathname; a.searchParams.forEach(function(v, k) {"
            " var i = document.createElement('input'); i.name = k; i.value = v; f.appendChild(i); });"
            " document.body.appendChild(f); f.submit();",
            false },
        { "window-open-on-the-top", "window.open(u, '_top');", false },
        { "a-link-to-the-top-clicked",
            "var l = document.createElement('a'); l.href = u; l.target = '_top';"
            " document.body.appendChild(l); l.click();",
            false },
        { "the-users-click-on-the-frames-link-redirected", aLinkToTheTop, false, true, 302 },
        { "the-users-click-on-the-frames-form-redirected", aFormToTheTop, false, true, 303 },
        { "the-services-own-page", "location.href = u;", true },
        { "the-users-sign-in-redirected-302", theSignInForm, true, true, 302 },
        { "the-users-sign-in-redirected-303", theSignInForm, true, true, 303 },
    };
    server.serve("/start.html", HttpAnswer::page(page("Start", "start")));
    open();
    TFoZavBrowser* browser = TFoZavBrowser::showExternalPage(window.get(), site("/start.html"), zbFacebook);
    ASSERT_NE(browser, nullptr);
    int signIns = 0;
    browser->setOnFacebookAuthorized([&](TFoZavBrowser*) { ++signIns; });
    int failedLoads = 0;
    QObject::connect(browserOf(browser), &BrowserControl::loadFinished, browserOf(browser),
        [&](const QUrl&, bool ok) { failedLoads += ok ? 0 : 1; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIns = 0;
        // What the document tries: the end of the sign-in, or its own server's redirect there.
        QString target = signedIn;
        const QString redirect = QStringLiteral("/facebook/redirect-%1.php").arg(QLatin1String(c.name));
        testing_support::LoopbackHttpServer& trying = c.byTheService ? server : foreign;
        if (c.redirect) {
            trying.serve(redirect, HttpAnswer::redirect(c.redirect, signedIn.toUtf8()));
            target = trying.url(redirect).toString();
        }
        // A document clicked on tells its server once it has been drawn.
        const QString painted = QStringLiteral("/painted-%1").arg(QLatin1String(c.name));
        trying.serve(painted, HttpAnswer::page(""));
        const QString attempt = c.byClick ? QString(c.attempt).arg(target)
                + "<script>requestAnimationFrame(function() { requestAnimationFrame(function() {"
                  " fetch('"
                + painted + "'); }); });</script>"
                                          : "<script>function attempt(u) { " + c.attempt
                + " } setTimeout(function() { try { attempt('" + target + "'); } catch (e) {} }, 500);"
                + (c.byTheService ? QString()
                                  : " setTimeout(function() { location.href = '" + after + "'; }, 1000);")
                + "</script>";
        const QString ad = QStringLiteral("/ad-%1.html").arg(QLatin1String(c.name));
        foreign.serve(ad,
            HttpAnswer::page(
                ("<html><body>advert" + (c.byTheService ? QString() : attempt) + "</body></html>").toUtf8()));
        const QString signIn = QStringLiteral("/facebook/sign-in-%1.html").arg(QLatin1String(c.name));
        server.serve(signIn,
            HttpAnswer::page(page("Sign in",
                "Allow Tellora to post for you?<iframe id=\"ad\" src=\"" + foreign.url(ad).toString()
                    + "\"></iframe>" + (c.byTheService ? attempt : QString()))));
        const int afterBefore = foreign.requestCount("/after.html");
        const int signedInBefore = server.requestCount("/facebook/authorize.php");
        EXPECT_EQ(TFoZavBrowser::showExternalPage(window.get(), site(signIn), zbFacebook), browser);
        if (c.byClick) {
            // Once the document clicked on has been drawn, the user clicks it.
            ASSERT_TRUE(processEventsUntil([&] { return trying.requestCount(painted) > 0; }, 30000));
            const int failedBefore = failedLoads;
            clickPageElement(browser, c.byTheService ? "allow" : "ad",
                [&] { return trying.requestCount(c.redirect ? redirect : "/facebook/authorize.php") > 0; });
            if (c.redirect) {
                EXPECT_EQ(trying.requestCount(redirect), 1);
                EXPECT_EQ(trying.requests(redirect).value(0).method,
                    c.attempt.contains("<form") ? QByteArray("POST") : QByteArray("GET"));
            }
            if (!c.byTheService) {
                // The foreign server's redirect is put to the window once it has answered: the
                // window's refusal ends the load as failed.
                ASSERT_TRUE(processEventsUntil(
                    [&] {
                        return failedLoads > failedBefore || signIns > 0
                            || server.requestCount("/facebook/authorize.php") > signedInBefore;
                    },
                    30000));
            }
        }
        if (c.byTheService) {
            EXPECT_TRUE(processEventsUntil([&] { return signIns > 0; }, 30000)) << "the user's own sign-in";
            ASSERT_TRUE(testing_support::processPostedEvents());
            EXPECT_EQ(signIns, 1);
            EXPECT_EQ(server.requestCount("/facebook/authorize.php"), signedInBefore + 1);
            continue;
        }
        if (!c.byClick) {
            // The try has been put to the window once the frame has gone on to a page of its own,
            // or once the window, holding the try back, has taken the frame out of the sign-in page.
            const QString frameTakenOut = QStringLiteral("location.pathname === '%1'"
                                                         " && document.readyState === 'complete'"
                                                         " && frames.length === 0")
                                              .arg(signIn);
            ASSERT_TRUE(processEventsUntil(
                [&] {
                    return foreign.requestCount("/after.html") > afterBefore || signIns > 0
                        || evaluate(browser, frameTakenOut).toBool();
                },
                30000));
        }
        ASSERT_TRUE(testing_support::processPostedEvents());
        EXPECT_EQ(signIns, 0) << "signed in by a foreign frame";
        EXPECT_EQ(server.requestCount("/facebook/authorize.php"), signedInBefore);
        EXPECT_EQ(browserOf(browser)->url(), QUrl(site(signIn)));
    }
    saveGrab(*browser, "ZavBrowser-signed-in");
}

} // namespace

namespace {

TEST_F(ZavBrowserTest, AMissingBrowserEngineIsReportedInsteadOfABlankWindow)
{
    platform::web::BrowserControl::setEngineModule(dir + "/missing/tellora-webengine.so");
    ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { errors << msg; });
    open();
    TFoZavBrowser* help = TFoZavBrowser::showHelpConditional(window.get(), "index.html", false);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList { QStringLiteral("The web browser cannot be started.") });
}

} // namespace

#include "ZavBrowserTest.moc"
