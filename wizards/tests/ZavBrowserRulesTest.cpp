/*
 * Tests the browser window's decisions as plain function calls, with no window, engine or server:
 * where the window goes, what an address turns into, who may ask for an action or send a form,
 * what a loaded page means, and how titles and page names are shortened. Apart from the title
 * test, each test walks a table whose rows pass in everything the function needs, so rows don't
 * depend on one another and their order is free. SCOPED_TRACE names the row in a failure, and the
 * EXPECT checks let the later rows still run.
 */
#include "wizards/ZavBrowserRules.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace tellora;

// Where a place differs, gtest shows it as "x,y wxh" (found by argument lookup for QRect).
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

namespace {

// In each monitor the first rectangle is the whole screen and the second its work area. Here the
// lower 40 rows are taken, so a window may reach down to 1040, not 1080.
const BrowserMonitor kWide { QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040) };
const BrowserMonitor kLow { QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 690) };
// Starts where kWide ends, at x 1920, so its left edge isn't 0 and a limit wrongly fixed at 0
// would show up.
const BrowserMonitor kSecond { QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1000) };

// A first place is the owner's right edge plus 10 and its top plus 40. If that doesn't fit across,
// the window goes 10 to the left of the owner; afterwards it is held within the work area. Once
// the window has a mode, its own corner is the starting point instead and only the size follows
// the new mode.
TEST(ZavBrowserPlaceTest, FirstPlaceBesideTheOwnerLaterPlacesKeepIt)
{
    struct Case {
        const char* name;
        QRect owner;
        QRect window;
        // zbUnknown together with an empty window rectangle stands for a window that has not been
        // placed yet.
        TZavBrowserMode current;
        TZavBrowserMode mode;
        std::vector<BrowserMonitor> monitors;
        QRect expected;
    };
    // The edge rows in numbers: an owner at 810, 400 wide, gives 810 + 400 + 10 = 1220, and 1220 +
    // 700 = 1920 just fits. At 811 the sum is 1921, so the window goes left to 811 - 10 - 700 =
    // 101. At 300 the left place would be -410, which becomes 0. An owner top of 400 gives 440 +
    // 800 = 1240, past 1040, so the top moves up to 1040 - 800 = 240.
    const Case cases[] = {
        { "right of the owner, 40 lower", QRect(100, 100, 400, 600), {}, zbUnknown, zbLocalHelp, { kWide },
            QRect(510, 140, 700, 800) },
        { "the right edge just reaches the work area", QRect(810, 100, 400, 300), {}, zbUnknown, zbLocalHelp,
            { kWide }, QRect(1220, 140, 700, 800) },
        { "one pixel more goes left of the owner", QRect(811, 100, 400, 300), {}, zbUnknown, zbLocalHelp,
            { kWide }, QRect(101, 140, 700, 800) },
        { "left, but never past the work area's left edge", QRect(300, 100, 1400, 300), {}, zbUnknown,
            zbLocalHelp, { kWide }, QRect(0, 140, 700, 800) },
        { "moved up to end at the work area's bottom, above the panel", QRect(100, 400, 400, 600), {},
            zbUnknown, zbLocalHelp, { kWide }, QRect(510, 240, 700, 800) },
        { "taller than the work area: its height", QRect(0, 0, 200, 200), {}, zbUnknown, zbLocalHelp,
            { kLow }, QRect(210, 0, 700, 690) },
        { "greeting cards first", QRect(100, 100, 400, 300), {}, zbUnknown, zbGreetingCard, { kWide },
            QRect(510, 140, 1024, 768) },
        { "a later mode keeps the place", QRect(100, 100, 400, 600), QRect(510, 140, 700, 800), zbLocalHelp,
            zbGreetingCard, { kWide }, QRect(510, 140, 1024, 768) },
        { "a later mode ignores where the owner went", QRect(900, 300, 400, 600), QRect(510, 140, 700, 800),
            zbLocalHelp, zbBrowser, { kWide }, QRect(510, 140, 800, 600) },
        { "on the owner's monitor right of the first", QRect(2000, 100, 400, 300), {}, zbUnknown, zbLocalHelp,
            { kWide, kSecond }, QRect(2410, 140, 700, 800) },
        { "left on the second monitor stops at its own left edge", QRect(2400, 100, 400, 300), {}, zbUnknown,
            zbLocalHelp, { kWide, kSecond }, QRect(1920, 140, 700, 800) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeForMode(c.owner, c.window, c.current, c.mode, c.monitors), c.expected);
    }
}

// The owner is given with its frame, but the result is the client area without it, so the frame's
// margins must be added on the way in and left free at every edge.
TEST(ZavBrowserPlaceTest, TheFrameWithItsCloseBoxStaysInsideTheWorkArea)
{
    // A laptop's screen with a panel of 32 pixels, and openbox's title bar and borders.
    const BrowserMonitor laptop { QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 736) };
    // Left, top, right, bottom. The tallest client area is therefore 736 - 20 - 5 = 711, with its
    // top at 20.
    const QMargins frame(1, 20, 1, 5);
    struct Case {
        const char* name;
        QRect owner; // its frame
        QRect window;
        TZavBrowserMode current;
        TZavBrowserMode mode;
        QRect expected; // the client area
    };
    // The help row: 240 + 362 + 10 + 1 for the left border = 613, and 800 is cut to 711. The third
    // row: 100 + 40 + 20 = 160 would end at 765 with the bottom border, so the top becomes 736 - 5
    // - 600 = 131. The last row: 600 + 1024 is too wide, so the left becomes 1366 - 1 - 1024 =
    // 341.
    const Case cases[] = {
        { "the greeting cards over the main window: left of it, cut to the work area", QRect(0, 0, 872, 650),
            {}, zbUnknown, zbGreetingCard, QRect(1, 20, 1024, 711) },
        { "the recording help beside the round head, which has no frame", QRect(240, 100, 362, 404), {},
            zbUnknown, zbLocalHelp, QRect(613, 20, 700, 711) },
        { "beside the owner's frame with its own", QRect(100, 100, 300, 200), {}, zbUnknown, zbBrowser,
            QRect(411, 131, 800, 600) },
        { "a later mode keeps the place, moved in by its frame", QRect(100, 100, 300, 200),
            QRect(600, 100, 800, 600), zbBrowser, zbGreetingCard, QRect(341, 20, 1024, 711) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = placeForMode(c.owner, c.window, c.current, c.mode, { laptop }, frame);
        EXPECT_EQ(placed, c.expected);
        // Checks the rule itself beside the exact numbers, so a row added with a wrong expected
        // place can't hide a frame that sticks out.
        EXPECT_TRUE(laptop.workArea.contains(placed.marginsAdded(frame)));
    }
}

// An address counts as an action only if the site, the path, the query and, for a card, the mode
// all fit; otherwise it is let through as an ordinary page.
TEST(ZavBrowserWatchTest, AddressesBecomeActionsOnlyWhereTheyBelong)
{
    const BrowserAddresses site = BrowserAddresses::current();
    const QString product = QStringLiteral("https://www.tellora.net");
    // The rows below are built on this site. ASSERT stops here if other addresses are in force,
    // since the rows would then fail for a reason that has nothing to do with the rules.
    ASSERT_EQ(site.greetingCardPrefix, product + "/getaudiocard.php?card=") << "the built-in product site";
    using V = NavigationVerdict;
    struct Case {
        const char* name;
        QString url;
        TZavBrowserMode mode;
        V::Kind kind;
        // The address after "card=" for a GreetingCard verdict, otherwise empty. The row with a
        // space expects it back as written, not as %20.
        QString card;
        // Whether this navigation takes away the bar of conditional help. The advertisement's
        // address is the one row that leaves it, since a banner loading is no step by the user.
        bool endsConditionalPage;
    };
    const Case cases[] = {
        { "an ordinary page", product + "/help/en/index.html", zbLocalHelp, V::LetThrough, {}, true },
        { "an advertisement leaves the bar alone", "https://ads.tellora.net/banner?id=3", zbLocalHelp,
            V::LetThrough, {}, false },
        { "the skin catalogue goes to the desktop's browser", product + "/listskins.php?view=client",
            zbLocalHelp, V::OpenInDefaultBrowser, {}, true },
        { "the catalogue without view=client stays", product + "/listskins.php", zbBrowser, V::LetThrough, {},
            true },
        { "a card in greeting-card mode", product + "/getaudiocard.php?card=https://cards.example/a b.jpg",
            zbGreetingCard, V::GreetingCard, "https://cards.example/a b.jpg", true },
        { "a card in help mode is only a page",
            product + "/getaudiocard.php?card=https://cards.example/a.jpg", zbLocalHelp, V::LetThrough, {},
            true },
        { "a card command of another site is only a page",
            "https://cards.example/getaudiocard.php?card=https://cards.example/a.jpg", zbGreetingCard,
            V::LetThrough, {}, true },
        { "microphone settings", product + "/selectcommand.php?cmd=micsettings", zbLocalHelp,
            V::MicrophoneSettings, {}, true },
        { "speaker settings in any mode", product + "/selectcommand.php?cmd=speakersettings", zbGreetingCard,
            V::SpeakerSettings, {}, true },
        { "a command with more to it is only a page", product + "/selectcommand.php?cmd=micsettings&x=1",
            zbLocalHelp, V::LetThrough, {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const V verdict = watchNavigation(QUrl(c.url), c.mode, site);
        EXPECT_EQ(verdict.kind, c.kind);
        EXPECT_EQ(verdict.card, c.card);
        EXPECT_EQ(verdict.endsConditionalPage, c.endsConditionalPage);
    }
}

// Who may ask for an action: the program, or a document of the product site's own server (its
// origin, as the engine gives it); anybody else's frame, a sandboxed one without an origin, or
// the site's name at another port or scheme may not.
TEST(ZavBrowserWatchTest, OnlyTheProgramAndTheSitesOwnDocumentsRunActions)
{
    // Initiators are compared with this address as origins: scheme, host and port, whatever the
    // path.
    const QUrl site(QStringLiteral("https://www.tellora.net/"));
    const struct {
        const char* initiator;
        bool byProgram;
        // The third row runs because host names ignore case and 443 is the default port of https.
        // An empty initiator settles nothing by itself: the program's runs, a document's does not.
        bool runs;
    } cases[] = {
        { "", true, true },
        { "https://www.tellora.net", false, true },
        { "https://WWW.Tellora.net:443", false, true },
        { "https://ads.example", false, false },
        { "http://www.tellora.net", false, false },
        { "https://www.tellora.net:8443", false, false },
        { "", false, false },
    };
    for (const auto& c : cases) {
        // Two rows have an empty initiator, so the trace adds who asked to tell them apart.
        SCOPED_TRACE(std::string(c.initiator) + (c.byProgram ? " by the program" : ""));
        EXPECT_EQ(mayRunActions(QUrl(QLatin1String(c.initiator)), c.byProgram, site), c.runs);
    }
}

// The user's consent to the sign-in: the service's own page (or the program) led there, and only the
// service's server redirected on the way. A foreign page the user reached, or another server's
// redirect anywhere on the way, is none.
TEST(ZavBrowserWatchTest, OnlyTheServicesOwnWayToTheEndOfTheSignInIsTheUsersConsent)
{
    const QUrl service(QStringLiteral("https://upload.tellora.net/"));
    const QUrl own(QStringLiteral("https://upload.tellora.net/facebook/allow.php"));
    const QUrl foreign(QStringLiteral("https://terms.example/next"));
    const struct {
        const char* way;
        const char* initiator;
        bool byProgram;
        // The addresses that answered with a redirect, in order. Both mixed orders are tried:
        // looking only at the first entry would accept own then foreign, and looking only at the
        // last would accept foreign then own. An empty list raises no objection.
        QList<QUrl> redirects;
        bool consents;
    } cases[] = {
        { "the service's page", "https://upload.tellora.net", false, {}, true },
        { "the service's page, its server redirecting", "https://upload.tellora.net", false, { own, own },
            true },
        { "the program, the service's server redirecting", "", true, { own }, true },
        { "a foreign page", "https://terms.example", false, {}, false },
        { "the service's page, a foreign server redirecting", "https://upload.tellora.net", false,
            { foreign }, false },
        { "the service's page, a foreign server then the service's redirecting", "https://upload.tellora.net",
            false, { foreign, own }, false },
        { "the service's page, its server then a foreign one redirecting", "https://upload.tellora.net",
            false, { own, foreign }, false },
        { "the program, a foreign server redirecting", "", true, { foreign }, false },
        { "the service's name at another port", "https://upload.tellora.net:8443", false, {}, false },
        { "a document without an origin", "", false, {}, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        EXPECT_EQ(consentsToSignIn(QUrl(QLatin1String(c.initiator)), c.byProgram, c.redirects, service),
            c.consents);
    }
}

// A form's request reaches the service's server only from the service's own page or the program;
// any page may ask it for a page.
TEST(ZavBrowserWatchTest, OnlyTheServicesOwnPageSendsTheServiceAForm)
{
    // The refusal needs three things at once: the target is the service, the method is not GET,
    // and the initiator or a redirect on the way is foreign. The last two rows each drop one of
    // these and are sent.
    const QUrl service(QStringLiteral("https://upload.tellora.net/"));
    const QUrl allow(QStringLiteral("https://upload.tellora.net/facebook/allow.php"));
    const QUrl foreignForm(QStringLiteral("https://terms.example/forward"));
    const struct {
        const char* way;
        QUrl url;
        // PUT is refused like POST, so the rule must not test for POST alone.
        const char* method;
        const char* initiator;
        bool byProgram;
        QList<QUrl> redirects;
        bool sent;
    } cases[] = {
        { "the service's page posts its Allow", allow, "POST", "https://upload.tellora.net", false, {},
            true },
        { "the program posts", allow, "POST", "", true, {}, true },
        { "a foreign page posts the Allow", allow, "POST", "https://terms.example", false, {}, false },
        { "a foreign page puts to the service", allow, "PUT", "https://terms.example", false, {}, false },
        { "a foreign page's post redirected to the service", allow, "POST", "https://terms.example", false,
            { foreignForm }, false },
        { "the service's post redirected by a foreign server", allow, "POST", "https://upload.tellora.net",
            false, { foreignForm }, false },
        { "a document without an origin posts", allow, "POST", "", false, {}, false },
        { "a foreign page's link to the service", allow, "GET", "https://terms.example", false, {}, true },
        { "a foreign page posts to its own server", foreignForm, "POST", "https://terms.example", false, {},
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        EXPECT_EQ(maySendToService(c.url, QByteArray(c.method), QUrl(QLatin1String(c.initiator)), c.byProgram,
                      c.redirects, service),
            c.sent);
    }
}

// The sign-in is looked at before accessibility: the first row has level 2 and still gives
// Authorised. Outside zbFacebook the same address is judged by the level alone.
TEST(ZavBrowserWatchTest, ALoadedPageIsAnAuthorisationOnlyInSocialModeElseItIsMadeAccessible)
{
    const BrowserAddresses site = BrowserAddresses::current();
    // The further parameter after confirmed=1 doesn't spoil the match, unlike the command
    // addresses, where anything added makes an ordinary page.
    const QUrl confirmed(
        QStringLiteral("https://upload.tellora.net/facebook/authorize.php?confirmed=1&code=7"));
    const QUrl other(QStringLiteral("https://www.tellora.net/help/en/index.html"));
    struct Case {
        const char* name;
        QUrl url;
        TZavBrowserMode mode;
        int level;
        LoadVerdict verdict;
    };
    const Case cases[] = {
        { "sign-in done", confirmed, zbFacebook, 2, LoadVerdict::Authorised },
        { "sign-in page outside social mode", confirmed, zbBrowser, 0, LoadVerdict::Plain },
        { "not yet confirmed", QUrl("https://upload.tellora.net/facebook/authorize.php?confirmed=0"),
            zbFacebook, 1, LoadVerdict::Accessible },
        { "no accessibility", other, zbLocalHelp, 0, LoadVerdict::Plain },
        { "accessibility", other, zbLocalHelp, 1, LoadVerdict::Accessible },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(watchLoad(c.url, c.mode, c.level, site), c.verdict);
    }
    EXPECT_DOUBLE_EQ(accessibilityZoom(1), 1.3);
    EXPECT_DOUBLE_EQ(accessibilityZoom(2), 1.6);
    // The zoom stops rising at level 2, so 7 gives 1.6 and not a page several times its size.
    EXPECT_DOUBLE_EQ(accessibilityZoom(7), 1.6);
}

TEST(ZavBrowserTitleTest, ALongTitleIsCutAfterAWholeWord)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the measured widths independent of the screen's resolution.
    font.setPixelSize(20);
    const QFontMetrics metrics(font);
    const QString title = QStringLiteral("Recording a message with the microphone");
    // A room of exactly the title's width is enough, so nothing is cut at the limit.
    EXPECT_EQ(cutAtWord(title, metrics, metrics.horizontalAdvance(title)), title);
    // Measured with the dots, which take room too. The 3 spare pixels are too few for another
    // word, so the cut must fall after "message", with no space before the dots.
    const int room = metrics.horizontalAdvance(QStringLiteral("Recording a message...")) + 3;
    EXPECT_EQ(cutAtWord(title, metrics, room), QStringLiteral("Recording a message..."));
    // No space to cut at, so this title has to be cut inside the word.
    const QString word = QStringLiteral("Microphonesettingsandspeakersettings");
    const QString cut = cutAtWord(word, metrics, 120);
    // How many letters fit depends on the font, so the width and the beginning are checked rather
    // than an exact text. The beginning rules out a result of bare dots.
    EXPECT_LE(metrics.horizontalAdvance(cut), 120);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("Micro"))) << cut.toStdString();

    // The name is what follows the last separator, be it a backslash, a slash or, as in
    // "c:intro.html", a colon.
    EXPECT_EQ(pageFileName(QStringLiteral("help\\intro.html")), QStringLiteral("intro.html"));
    EXPECT_EQ(
        pageFileName(QStringLiteral("https://www.tellora.net/help/en/rec.html")), QStringLiteral("rec.html"));
    EXPECT_EQ(pageFileName(QStringLiteral("c:intro.html")), QStringLiteral("intro.html"));
}

} // namespace
