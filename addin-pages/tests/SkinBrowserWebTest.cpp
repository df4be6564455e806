#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/SoundEffect.h"
#include "addin-pages/TFoSkinBrowser.h"
#include "addin-pages/ZavSkinProvider.h"
#include "common/ServiceAddresses.h"
#include "common/SystemInfo.h"
#include "common/SystemUtils.h"
#include "platform/web/BrowserControl.h"
#include "shell/TFoDownloadProgress.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrack.h"
#include "testing/EventLoopWait.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/PageClicks.h"
#include "testing/SkinFixtures.h"
#include "testing/StandInBrowser.h"
#include "testing/WebEngineTesting.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QtEndian>
#include <memory>
#include <optional>

using platform::web::BrowserControl;
using testing_support::HttpAnswer;
using testing_support::LoopbackHttpServer;
using testing_support::processEventsUntil;

namespace {

// How long a page may take to load or to answer: the engine's helper processes are slow to start
// on a busy machine.
constexpr int kPageWait = 60000;

const QUuid kBlue("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
const QUuid kRed("{1b2c3d4e-5f60-7182-93a4-b5c6d7e8f9a0}");

QString braced(const QUuid& id)
{
    return id.toString(QUuid::WithBraces);
}

// Puts text on the X clipboard. The server refuses a selection whose time stamp is older than
// the last owner's (another program on the screen, or this one before its events were read):
// set again until the clipboard reads back the text.
void putOnClipboard(const QString& text)
{
    ASSERT_TRUE(processEventsUntil([&] {
        if (QGuiApplication::clipboard()->text() == text)
            return true;
        QGuiApplication::clipboard()->setText(text);
        return QGuiApplication::clipboard()->text() == text;
    })) << "the clipboard does not take "
        << text.toStdString();
}

// The skin browser over the real engine on the virtual X screen, the recorder window over the
// voice folder's sounds, the loopback server as the catalogue site and the skin server, and two
// skins in the user's skin folder.
class SkinBrowserWebTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        if (!testing_support::onXScreen()) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        }
        testing_support::prepareWebEngine();
        SoundDialogWindowTest::SetUp();
        useModule("mso-word");
        for (const char* name : { ServiceAddresses::kProductSite, ServiceAddresses::kSkinServer })
            AppProps::setStringProperty(ServiceAddresses::settingsKey(), name, site.url("/").toString());
        skins = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tellora/Skins";
        QDir(skins).removeRecursively();
        QDir().mkpath(skins);
        skin_fixtures::SkinEntries(
            "title=Blue\r\nauthor=Tests\r\nversion=2.0\r\ncolor.display.foreground=2040C0\r\n")
            .write(skins + "/" + braced(kBlue) + ".zip");
        skin_fixtures::SkinEntries(
            "title=Red\r\nauthor=Tests\r\nversion=2.0\r\ncolor.display.foreground=C02020\r\n")
            .write(skins + "/" + braced(kRed) + ".zip");
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        delete browser.data();
        setInternetConnectedCheck(nullptr);
        SoundDialogWindowTest::TearDown();
        ZavSkinProvider::freeInstance();
    }
    // The window on the catalogue site's page, and the browser on url, once its page has loaded.
    bool openBrowser(const QUrl& url)
    {
        TFoSoundDialog2& w = open();
        browser = new TFoSkinBrowser(&w, url);
        QSignalSpy loaded(browser->browser(), &BrowserControl::loadFinished);
        browser->show();
        return processEventsUntil([&] { return !loaded.isEmpty(); }, kPageWait);
    }
    bool pageShown(const char* fileName)
    {
        return processEventsUntil(
            [&] { return browser && browser->browser()->url().fileName() == QLatin1String(fileName); },
            kPageWait);
    }
    // Waits until one of the loads the spy on the browser's loadFinished saw has succeeded.
    static bool pageLoaded(const QSignalSpy& loads)
    {
        return processEventsUntil(
            [&] {
                return std::any_of(loads.begin(), loads.end(),
                    [](const QList<QVariant>& load) { return load.at(1).toBool(); });
            },
            kPageWait);
    }
    // Loads url in the browser and waits until it has loaded.
    bool load(const QUrl& url)
    {
        QSignalSpy loaded(browser->browser(), &BrowserControl::loadFinished);
        browser->browser()->navigate(url);
        return processEventsUntil([&] { return !loaded.isEmpty(); }, kPageWait)
            && loaded.first().at(1).toBool();
    }
    // How many elements of that class the page shows; -1 when the page does not answer in time.
    int countOf(const char* elementClass)
    {
        // An answer may come after the wait has given up, at the latest when the page goes: it
        // lands in what the callback holds, not in this call's frame.
        const auto answer = std::make_shared<std::optional<int>>();
        browser->browser()->runScript(QString("document.querySelectorAll('.%1').length").arg(elementClass),
            [answer](const QVariant& value) { *answer = value.toInt(); });
        return processEventsUntil([&] { return answer->has_value(); }, kPageWait) ? **answer : -1;
    }
    // The browser's grab once the engine has drawn the page: two grabs a moment apart agree and
    // show more than the empty page (or the last one after 10 s).
    QImage grabPainted(const QString& name)
    {
        QImage last;
        processEventsUntil(
            [&] {
                const QImage image = browser->grab().toImage();
                QSet<QRgb> colours;
                for (int y = 0; y < image.height(); y += 8)
                    for (int x = 0; x < image.width(); x += 8)
                        colours.insert(image.pixel(x, y));
                const bool settled = image == last && colours.size() > 4;
                last = image;
                QTest::qWait(150);
                return settled;
            },
            10000);
        return saveGrab(*browser, name);
    }
    // The sound library, emptied and holding a short WAV of each name; its folder. The library
    // lives for the whole test program.
    QString freshLibrary(std::initializer_list<const char*> names)
    {
        const QString library = SystemInfo::getSpecialFolder(26)->FullName() + "/Tellora/Sounds";
        QDir(library).removeRecursively();
        QDir().mkpath(library);
        for (const char* name : names)
            writeWav(library + "/" + QString::fromUtf8(name), 0.5);
        return library;
    }
    // The files the clip player was asked to play, in order.
    std::vector<std::string> clipsPlayed()
    {
        std::vector<std::string> files;
        for (const auto& call : fake()->callsOf("clipInitPlayback"))
            files.push_back(call.args.at(0));
        return files;
    }
    // Runs call in the page's own script, as an element's click handler does (the browser's
    // scripts run apart from the page's).
    void callOnPage(const QString& call)
    {
        browser->browser()->runScript(
            QString("var e = document.createElement('span');"
                    " e.setAttribute('onclick', \"%1\"); document.body.appendChild(e);"
                    " e.click(); e.remove();")
                .arg(call));
    }
    // Clicks the browser's page element that selector finds with the mouse, as the user does, until
    // landed() holds. A click that closes the browser lands.
    bool userClick(const QString& selector, const std::function<bool()>& landed)
    {
        return testing_support::clickPageSelector(
            *browser->browser(), selector, [&] { return browser.isNull() || landed(); });
    }
    // Whether the desktop's trash holds a file of that name (or of the name the trash gives it
    // beside an older one).
    static bool trashHolds(const QString& name)
    {
        const QFileInfo file(name);
        const QDir trash(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files");
        return !trash.entryList({ file.completeBaseName() + "*." + file.suffix() }, QDir::Files).isEmpty();
    }
    // Lets a navigation the page started reach the browser's check: the check answers it and
    // nothing shows whether it came.
    static void letNavigationArrive()
    {
        processEventsUntil([] { return false; }, 700);
    }
    // A click on the button of that class on the skin's tile, as the user's.
    static QString clickOn(const char* buttonClass, const QUuid& id)
    {
        return QString("document.querySelector(\".%1[onclick*='%2']\").click()").arg(buttonClass, braced(id));
    }
    // A click on the skin's tile (its title), away from the buttons.
    static QString clickTile(const QUuid& id)
    {
        return QString("document.querySelector(\".selectbutton[onclick*='%1']\").parentElement"
                       ".querySelector('.info').click()")
            .arg(braced(id));
    }

    LoopbackHttpServer site;
    QString skins;
    QPointer<TFoSkinBrowser> browser;
};

} // namespace

TEST_F(SkinBrowserWebTest, TheSitesSelectButtonPutsTheSkinOnTheWindowAndTheSound)
{
    site.serve("/listskins.php",
        HttpAnswer::page("<html><head><title>Skins</title><script>function selectSkin(id) {"
                         " location.href = '/selectskin.php?skinid=' + id; }</script></head><body>"
                         "<button id=\"pick\" onclick=\"selectSkin('"
            + braced(kBlue).toUtf8() + "')\">Blue</button></body></html>"));
    ASSERT_TRUE(openBrowser(site.url("/listskins.php?view=client")));
    grabPainted("SkinBrowserWebTest-site");

    ASSERT_TRUE(userClick("#pick", [&] { return window->skin().SkinId() == kBlue; }));
    ASSERT_TRUE(processEventsUntil([&] { return window->skin().SkinId() == kBlue; }, kPageWait));
    ASSERT_TRUE(processEventsUntil([&] { return browser.isNull(); }));
    EXPECT_EQ(site.requestCount("/selectskin.php"), 0);
    EXPECT_EQ(skinInFile(), kBlue);
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

TEST_F(SkinBrowserWebTest, TheLocalListSelectsAndDeletesSkinsAndAForeignPageCannot)
{
    const QString list = ZavSkinProvider::getInstance().buildSkinPage(true);
    ASSERT_TRUE(openBrowser(QUrl(list)));
    EXPECT_EQ(countOf("deletebutton"), 2) << "the built-in skin has none";
    EXPECT_EQ(countOf("selectbutton"), 3);
    grabPainted("SkinBrowserWebTest-local-list");

    // A page of another server asks for a deletion while it loads: it loads, and nothing is
    // deleted.
    LoopbackHttpServer foreign;
    const QByteArray deletion
        = site.url("/selectcommand.php?cmd=deleteskin&skinid=" + braced(kRed)).toEncoded();
    foreign.serve("/evil.html",
        HttpAnswer::page(
            "<html><body>evil<script>location.href = '" + deletion + "';</script></body></html>"));
    QSignalSpy loaded(browser->browser(), &BrowserControl::loadFinished);
    browser->browser()->navigate(foreign.url("/evil.html"));
    ASSERT_TRUE(processEventsUntil([&] { return !loaded.isEmpty(); }, kPageWait));
    ASSERT_TRUE(pageShown("evil.html"));
    EXPECT_TRUE(QFile::exists(skins + "/" + braced(kRed) + ".zip"));
    EXPECT_FALSE(browser.isNull());

    // Our own list deletes through its script and shows the list again, without the skin.
    ASSERT_TRUE(load(QUrl(list)));
    QSignalSpy reloaded(browser->browser(), &BrowserControl::loadFinished);
    browser->browser()->runScript(clickOn("deletebutton", kRed));
    ASSERT_TRUE(pageLoaded(reloaded))
        << "loads: " << reloaded.size() << ", shown: " << browser->browser()->url().toString().toStdString()
        << ", deleted: " << !QFile::exists(skins + "/" + braced(kRed) + ".zip");
    EXPECT_FALSE(QFile::exists(skins + "/" + braced(kRed) + ".zip"));
    EXPECT_EQ(browser->browser()->url().fileName(), "skinlist.html");
    EXPECT_EQ(countOf("deletebutton"), 1);
    EXPECT_FALSE(browser.isNull());

    // Online, a click on a skin's tile shows the site's page of the skin.
    site.serve("/showskin.php", HttpAnswer::page("<html><body>the skin</body></html>"));
    browser->browser()->runScript(clickTile(kBlue));
    EXPECT_TRUE(processEventsUntil([&] { return site.requestCount("/showskin.php") == 1; }, kPageWait));
    EXPECT_TRUE(pageShown("showskin.php"));
    EXPECT_NE(window->skin().SkinId(), kBlue);
    ASSERT_TRUE(load(QUrl(list)));

    browser->browser()->runScript(clickOn("selectbutton", kBlue));
    ASSERT_TRUE(processEventsUntil([&] { return window->skin().SkinId() == kBlue; }, kPageWait));
    EXPECT_EQ(skinInFile(), kBlue);
    EXPECT_EQ(site.requestCount("/selectskin.php") + site.requestCount("/selectcommand.php"), 0);
}

TEST_F(SkinBrowserWebTest, OfflineTheWebSkinListWarnsAndShowsTheLocalOne)
{
    // Nothing listens on port 1 of this computer, and no test's server can take it (they take
    // free ports from the system), so the site refuses every connection.
    const QUrl gone(QStringLiteral("http://127.0.0.1:1/"));
    AppProps::setStringProperty(
        ServiceAddresses::settingsKey(), ServiceAddresses::kProductSite, gone.toString());
    // A network without the site (the connection test answers yes) is as offline to the user, who
    // asked for the site's list and is shown this computer's instead.
    const struct {
        bool connected;
        const char* list;
        const char* local;
        const char* grab;
    } cases[] = {
        { false, "/listskins.php?view=client", "skinlist.html", "SkinBrowserWebTest-offline" },
        { true, "/listskins.php?view=client", "skinlist.html", "SkinBrowserWebTest-site-unreachable" },
        { true, "/listsounds.php?view=client", "sounds.html", "SkinBrowserWebTest-site-unreachable-sounds" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grab);
        reports.clear();
        setInternetConnectedCheck([connected = c.connected] { return connected; });
        ASSERT_TRUE(openBrowser(ServiceAddresses::productPage(c.list)));
        ASSERT_TRUE(pageShown(c.local));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].text.startsWith("Unable to open web page.")) << reports[0].text.toStdString();
        grabPainted(c.grab);
        delete browser.data();
    }
    setInternetConnectedCheck([] { return false; });
    ASSERT_TRUE(openBrowser(ServiceAddresses::productPage("/listskins.php?view=client")));
    ASSERT_TRUE(pageShown("skinlist.html"));

    // Offline, a command of our own list is carried out without a word about the connection (the
    // engine ends the command's cancelled navigation as a failed load).
    ASSERT_TRUE(load(QUrl(ZavSkinProvider::getInstance().buildSkinPage(false))));
    reports.clear();
    QSignalSpy shownAgain(browser->browser(), &BrowserControl::loadFinished);
    browser->browser()->runScript(clickOn("deletebutton", kRed));
    ASSERT_TRUE(pageLoaded(shownAgain));
    EXPECT_FALSE(QFile::exists(skins + "/" + braced(kRed) + ".zip"));
    letNavigationArrive();
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();

    // Offline, a click on a skin's tile takes the skin instead of showing the site's page.
    browser->browser()->runScript(clickTile(kBlue));
    ASSERT_TRUE(processEventsUntil([&] { return window->skin().SkinId() == kBlue; }, kPageWait));
    EXPECT_EQ(skinInFile(), kBlue);
    ASSERT_TRUE(processEventsUntil([&] { return browser.isNull(); }));
}

TEST_F(SkinBrowserWebTest, TheClipboardWatchTakesAnIdentifierAndStopsAfterHalfAnHour)
{
    StandInBrowser applet;
    ASSERT_TRUE(openBrowser(QUrl(ZavSkinProvider::getInstance().buildSkinPage(true))));
    // Opening a page stops the watch; starting the applet starts it again.
    EXPECT_FALSE(browser->isWatchingClipboard());
    EXPECT_TRUE(browser->executeCommand("startapplet"));
    ASSERT_EQ(applet.opened.size(), 1);
    EXPECT_EQ(applet.opened[0], site.url("/"));
    ASSERT_TRUE(browser->isWatchingClipboard());

    // Texts that carry no identifier: the watch goes on for 9000 ticks and then stops.
    putOnClipboard(QString(30, 'a'));
    for (int tick = 0; tick < 9000; ++tick)
        browser->Timer1Timer();
    EXPECT_TRUE(browser->isWatchingClipboard());
    browser->Timer1Timer();
    EXPECT_FALSE(browser->isWatchingClipboard());

    // An identifier copied from the applet: taken at the next tick, the clipboard emptied and
    // the browser closed.
    browser->executeCommand("startapplet");
    putOnClipboard("xx" + braced(kBlue)); // 40 characters
    browser->Timer1Timer();
    EXPECT_FALSE(browser->isWatchingClipboard());
    EXPECT_EQ(window->skin().SkinId(), kBlue);
    EXPECT_EQ(skinInFile(), kBlue);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    ASSERT_TRUE(processEventsUntil([&] { return browser.isNull(); }));
}

TEST_F(SkinBrowserWebTest, TheWindowsSkinAndSoundActionsOpenTheCatalogue)
{
    for (const char* path : { "/listskins.php", "/createskin.php", "/listsounds.php" })
        site.serve(path, HttpAnswer::page("<html><body>catalogue</body></html>"));
    TFoSoundDialog2& w = open();
    struct Case {
        int action;
        const char* address;
    };
    std::vector<QPointer<TFoSkinBrowser>> browsers;
    for (const Case& c :
        { Case { 41, "/listskins.php?view=client" }, Case { 44, "/createskin.php?view=client" },
            Case { 61, "/listsounds.php?view=client" }, Case { 60, "/selectcommand.php?cmd=localsounds" } }) {
        SCOPED_TRACE(c.action);
        w.executeAction(c.action, false);
        const auto opened = w.findChildren<TFoSkinBrowser*>();
        ASSERT_EQ(opened.size(), qsizetype(browsers.size() + 1));
        browsers.push_back(opened.back());
        EXPECT_TRUE(browsers.back()->isVisible());
        EXPECT_EQ(browsers.back()->findChild<QLineEdit*>("edUrl")->text(), site.url(c.address).toString());
    }
    // The catalogue's pages were asked for; the local sound command never left the computer.
    EXPECT_TRUE(processEventsUntil(
        [&] {
            return site.requestCount("/listskins.php") == 1 && site.requestCount("/createskin.php") == 1
                && site.requestCount("/listsounds.php") == 1;
        },
        kPageWait));
    EXPECT_EQ(site.requestCount("/selectcommand.php"), 0);
    for (const QPointer<TFoSkinBrowser>& opened : browsers)
        delete opened.data();
}

TEST_F(SkinBrowserWebTest, TheIdentifierDialogTakesATypedOrPastedSkin)
{
    ASSERT_TRUE(openBrowser(QUrl(ZavSkinProvider::getInstance().buildSkinPage(true))));
    // Nothing on the clipboard: "readskinid" asks for the identifier.
    EXPECT_TRUE(browser->executeCommand("readskinid"));
    auto* dialog = browser->findChild<QDialog*>("SkinIdDialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    auto* edit = dialog->findChild<QLineEdit*>("edSkinId");
    EXPECT_TRUE(edit->text().isEmpty());
    saveGrab(*dialog, "SkinBrowserWebTest-skin-id-dialog");

    // Not an identifier: a beep, the dialog goes, the browser stays.
    edit->setText("not a skin");
    const int beeps = dialogs->beeps;
    dialog->findChild<QPushButton*>("btnOk")->click();
    EXPECT_EQ(dialogs->beeps, beeps + 1);
    ASSERT_TRUE(processEventsUntil([&] { return browser->findChild<QDialog*>("SkinIdDialog") == nullptr; }));
    EXPECT_EQ(window->skin().SkinId(), ZavSkin::defaultSkinId());

    // An identifier on the clipboard fills the dialog, in lower case; OK takes it and closes the browser.
    putOnClipboard(kBlue.toString(QUuid::WithoutBraces).toUpper() + " copied");
    dialog = browser->showSkinIdDialog();
    EXPECT_EQ(dialog->findChild<QLineEdit*>("edSkinId")->text(), braced(kBlue).toLower());
    dialog->findChild<QPushButton*>("btnOk")->click();
    EXPECT_EQ(window->skin().SkinId(), kBlue);
    EXPECT_EQ(skinInFile(), kBlue);
    ASSERT_TRUE(processEventsUntil([&] { return browser.isNull(); }));
}

TEST_F(SkinBrowserWebTest, TheStatusLineShowsTheLinkUnderTheMouse)
{
    site.serve("/listskins.php",
        HttpAnswer::page(
            "<html><body style=\"margin:0\"><a id=\"more\" href=\"/more.php\" style=\"display:block;"
            "width:300px;height:100px\">more skins</a></body></html>"));
    ASSERT_TRUE(openBrowser(site.url("/listskins.php?view=client")));
    auto* status = browser->findChild<QLabel*>("lblStatus");
    // The mouse goes to the innermost widget that shows the page.
    QWidget* view = nullptr;
    for (QWidget* child : browser->browser()->findChildren<QWidget*>())
        if (child->isVisible() && child->width() > 300)
            view = child;
    ASSERT_TRUE(view);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            QTest::mouseMove(view, QPoint(50, 50));
            QTest::mouseMove(view, QPoint(60, 60));
            return status->text().endsWith("/more.php");
        },
        kPageWait))
        << status->text().toStdString();
}

TEST_F(SkinBrowserWebTest, TheLocalSoundPagePlaysLibrarySoundsAndNothingElse)
{
    const QString library = freshLibrary({ "it's <x>.wav", "rain.wav" });
    writeWav(library + "/../outside.wav", 0.5);
    const std::string rain = (library + "/rain.wav").toStdString();
    const std::string quoted = (library + "/it's <x>.wav").toStdString();
    TFoSoundDialog2& w = open();
    fake()->clearCalls();
    browser = new TFoSkinBrowser(&w, QUrl(SoundEffect::buildSoundEffectsPage()));
    browser->show();
    ASSERT_TRUE(pageShown("sounds.html"));
    ASSERT_TRUE(processEventsUntil([&] { return countOf("playbutton") == 2; }, kPageWait));
    grabPainted("SkinBrowserWebTest-sound-page");
    const auto playedAre = [&](const std::vector<std::string>& expected) {
        return processEventsUntil([&] { return clipsPlayed() == expected; }, kPageWait);
    };

    // A sound's play button and its name play it through the clip player; the page stays.
    browser->browser()->runScript("document.querySelector(\".playbutton[onclick*='rain.wav']\").click()");
    ASSERT_TRUE(playedAre({ rain })) << clipsPlayed().size();
    browser->browser()->runScript("document.querySelector('.sound2 a').click()");
    ASSERT_TRUE(playedAre({ rain, quoted })) << clipsPlayed().size();
    EXPECT_EQ(browser->browser()->url().fileName(), "sounds.html");
    EXPECT_FALSE(browser.isNull());

    // Names that are no plain library file play nothing: the sound played after each is the only
    // new one.
    std::vector<std::string> expected { rain, quoted };
    for (const char* script : { "playSound('../outside.wav')", "playSound('..')", "playSound('missing.wav')",
             "location.href = 'http://tellora.invalid/playsound?file=%2E%2E%2Foutside.wav'" }) {
        SCOPED_TRACE(script);
        callOnPage(script);
        letNavigationArrive();
        callOnPage("playSound('rain.wav')");
        expected.push_back(rain);
        ASSERT_TRUE(playedAre(expected)) << clipsPlayed().back();
    }

    // A page that is not ours cannot play a library sound.
    LoopbackHttpServer foreign;
    foreign.serve("/evil.html",
        HttpAnswer::page("<html><body>evil<script>location.href = "
                         "'http://tellora.invalid/playsound?file=rain.wav';</script></body></html>"));
    QSignalSpy loaded(browser->browser(), &BrowserControl::loadFinished);
    browser->browser()->navigate(foreign.url("/evil.html"));
    ASSERT_TRUE(processEventsUntil([&] { return !loaded.isEmpty(); }, kPageWait));
    ASSERT_TRUE(pageShown("evil.html"));
    letNavigationArrive();
    EXPECT_EQ(browser->browser()->url().fileName(), "evil.html");
    EXPECT_EQ(clipsPlayed(), expected);
}

TEST_F(SkinBrowserWebTest, TheLocalSoundPageImportsASoundAndShowsIt)
{
    const QString library = freshLibrary({ "it's <x>.wav" });
    const QString drum = dir + "/drum.wav";
    writeWav(drum, 0.7);
    dialogs->openAnswers.push_back({ drum });
    TFoSoundDialog2& w = open();
    browser = new TFoSkinBrowser(&w, QUrl(SoundEffect::buildSoundEffectsPage()));
    browser->show();
    ASSERT_TRUE(pageShown("sounds.html"));
    ASSERT_TRUE(processEventsUntil([&] { return countOf("selectbutton") == 1; }, kPageWait));

    // With no recording being prepared, the browser stays and shows the library with the sound.
    browser->browser()->runScript("document.querySelector(\"a[href*='cmd=importsound']\").click()");
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(library + "/drum.wav"); }, kPageWait));
    EXPECT_EQ(testing_support::readFileBytes((library + "/drum.wav").toStdString()),
        testing_support::readFileBytes(drum.toStdString()));
    ASSERT_TRUE(processEventsUntil([&] { return countOf("selectbutton") == 2; }, kPageWait));
    EXPECT_EQ(countOf("selectbutton[onclick*=\"drum.wav\"]"), 1);
    EXPECT_EQ(browser->browser()->url().fileName(), "sounds.html");
    QFile page(library + "/sounds.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << "written anew";
    EXPECT_TRUE(page.readAll().contains("drum.wav"));
    EXPECT_EQ(site.requestCount("/selectcommand.php"), 0);
    grabPainted("SkinBrowserWebTest-imported-sound");
}

TEST_F(SkinBrowserWebTest, TheLocalSoundPageSelectsASoundFileOfTheComputer)
{
    freshLibrary({ "it's <x>.wav" });
    const QString drum = dir + "/drum.wav";
    writeWav(drum, 0.7);
    SoundEffect::clearNextEffectSettings();
    TFoSoundDialog2& w = open();
    browser = new TFoSkinBrowser(&w, QUrl(SoundEffect::buildSoundEffectsPage()));
    browser->show();
    ASSERT_TRUE(processEventsUntil([&] { return countOf("selectbutton") == 1; }, kPageWait));
    const QString clickSelectFile = "document.querySelector(\"a[href*='cmd=selectsoundfile']\").click()";

    // Cancelled: the page stays, and the command never reaches the site.
    browser->browser()->runScript(clickSelectFile);
    ASSERT_TRUE(processEventsUntil([&] { return dialogs->opensAsked.size() == 1; }, kPageWait));
    letNavigationArrive();
    EXPECT_EQ(browser->browser()->url().fileName(), "sounds.html");
    EXPECT_TRUE(SoundEffect::getNextEffectSettings().filename.isEmpty());

    // A chosen file becomes the next recording's sound, and the browser closes.
    dialogs->openAnswers.push_back({ drum });
    browser->browser()->runScript(clickSelectFile);
    ASSERT_TRUE(processEventsUntil([&] { return browser.isNull(); }, kPageWait));
    EXPECT_EQ(SoundEffect::getNextEffectSettings().filename, drum);
    EXPECT_EQ(site.requestCount("/selectcommand.php"), 0);
    SoundEffect::clearNextEffectSettings();
}

TEST_F(SkinBrowserWebTest, AWebSoundDownloadsUnderAProgressWindowAndACancelledOneLeavesNothing)
{
    const QString library = freshLibrary({});
    const QString source = dir + "/long.wav";
    writeWav(source, 2.0);
    QFile sourceFile(source);
    ASSERT_TRUE(sourceFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = sourceFile.readAll();
    // Pieces of 2 KiB a fifth of a second apart: the download takes a few seconds.
    site.serve("/sounds/slow.wav", HttpAnswer::slow(bytes, 2048, 200));
    site.serve("/sounds/cancelled.wav", HttpAnswer::slow(bytes, 2048, 200));
    site.serve("/listsounds.php",
        HttpAnswer::page("<html><body><a class=\"slow\" href=\"/selectitem.php?sound1=slow.wav\">Slow</a>"
                         "<a class=\"cancelled\" href=\"/selectitem.php?sound1=cancelled.wav\">Cut</a>"
                         "</body></html>"));
    const auto progressWindow = [] {
        QPointer<TFoDownloadProgress> found;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* progress = dynamic_cast<TFoDownloadProgress*>(top); progress && progress->isVisible())
                found = progress;
        return found;
    };
    const auto startDownload = [&](const char* link) {
        browser = new TFoSkinBrowser(window.get(), site.url("/listsounds.php?view=client"));
        browser->show();
        EXPECT_TRUE(processEventsUntil([&] { return countOf(link) == 1; }, kPageWait));
        EXPECT_TRUE(userClick(QString(".%1").arg(link), [&] { return progressWindow() != nullptr; }));
        QPointer<TFoDownloadProgress> progress;
        EXPECT_TRUE(processEventsUntil([&] { return (progress = progressWindow()) != nullptr; }, kPageWait));
        return progress;
    };
    open();

    // The progress window shows while the sound comes and goes when it has come.
    QPointer<TFoDownloadProgress> progress = startDownload("slow");
    ASSERT_TRUE(progress);
    EXPECT_TRUE(processEventsUntil([&] { return browser.isNull(); }));
    // The bar has moved, or the window has gone.
    const auto barMoved = [&progress] {
        return progress.isNull() || progress->findChild<QProgressBar*>("pbDownload")->value() > 0;
    };
    ASSERT_TRUE(processEventsUntil(barMoved, kPageWait));
    ASSERT_FALSE(progress.isNull()) << "the window went before the download had begun";
    saveGrab(*progress, "SkinBrowserWebTest-download-progress");
    ASSERT_TRUE(processEventsUntil([&] { return progress.isNull() || !progress->isVisible(); }, 30000));
    EXPECT_EQ(testing_support::readFileBytes((library + "/slow.wav").toStdString()),
        testing_support::readFileBytes(source.toStdString()));

    // Cancelled halfway: the window goes, and the library holds nothing of the sound.
    progress = startDownload("cancelled");
    ASSERT_TRUE(progress);
    ASSERT_TRUE(processEventsUntil(barMoved, kPageWait));
    ASSERT_FALSE(progress.isNull());
    QTest::mouseClick(progress->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return progress.isNull() || !progress->isVisible(); }, 30000));
    EXPECT_EQ(site.requestCount("/sounds/cancelled.wav"), 1);
    EXPECT_EQ(QDir(library).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList { "slow.wav" });
    EXPECT_EQ(site.requestCount("/selectitem.php"), 0);
}

TEST_F(SkinBrowserWebTest, TheSoundPagesShowSelectDeleteAndDownloadLibrarySounds)
{
    // Start from a library without its page.
    const QString library = freshLibrary({ "it's <x>.wav", "gone.wav" });
    const QString rainSource = dir + "/rain-source.wav";
    writeWav(rainSource, 0.5);
    QFile rainFile(rainSource);
    ASSERT_TRUE(rainFile.open(QIODevice::ReadOnly));
    site.serve("/sounds/rain.wav", HttpAnswer::sized(rainFile.readAll()));
    site.serve("/listsounds.php",
        HttpAnswer::page(
            "<html><body><a class=\"rain\" href=\"/selectitem.php?sound1=rain.wav&amp;level1=50&amp;"
            "loop1\">Rain</a></body></html>"));
    AbstractPageFactory::clearRegistry();
    createRecorderWindowPageFactories();
    AppProps::setRecordingMode(rmWmaDubbing);
    AppProps::setRecordingOptions(0); // the take waits paused
    TFoSoundDialog2& w = open();
    QTest::mouseClick(w.findChild<QWidget*>("btnRecord"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil(
        [] { return SoundMgr::getInstance().State() == SoundMgrPausingRecord::instance(); }));
    const auto soundShown = [&w](const QString& name) {
        return processEventsUntil(
            [&] {
                const auto* label = w.findChild<QLabel*>("edSoundFile");
                return label && label->text() == name;
            },
            kPageWait);
    };

    // The local sound command shows the library page; deleting takes a sound off it.
    browser = new TFoSkinBrowser(&w, site.url("/selectcommand.php?cmd=localsounds"));
    browser->show();
    ASSERT_TRUE(pageShown("sounds.html"));
    ASSERT_TRUE(processEventsUntil([&] { return countOf("selectbutton") == 2; }, kPageWait));
    grabPainted("SkinBrowserWebTest-local-sounds");
    browser->browser()->runScript(
        "location.href = '" + site.url("/selectcommand.php?cmd=deletesound&file=gone.wav").toString() + "'");
    ASSERT_TRUE(processEventsUntil([&] { return !QFile::exists(library + "/gone.wav"); }, kPageWait));
    ASSERT_TRUE(processEventsUntil([&] { return countOf("selectbutton") == 1; }, kPageWait));
    EXPECT_TRUE(QFile::exists(library + "/it's <x>.wav"));

    // Its select button hands the sound to the recording page and closes the browser.
    browser->browser()->runScript("document.querySelector('.selectbutton').click()");
    ASSERT_TRUE(soundShown("it's <x>.wav"));
    ASSERT_TRUE(processEventsUntil([&] { return browser.isNull(); }));

    // "Select web sound effect..." opens the site's sound list; a web sound missing here is
    // fetched from the site into the library first.
    auto* webSounds = w.findChild<TOzSpeedButton*>("btnWebSounds");
    ASSERT_NE(webSounds, nullptr);
    emit webSounds->OnClick();
    ASSERT_TRUE(processEventsUntil([&] { return !w.findChildren<TFoSkinBrowser*>().isEmpty(); }));
    browser = w.findChildren<TFoSkinBrowser*>().back();
    ASSERT_TRUE(pageShown("listsounds.php"));
    ASSERT_TRUE(processEventsUntil([&] { return countOf("rain") == 1; }, kPageWait));
    ASSERT_TRUE(userClick(".rain", [&] { return site.requestCount("/sounds/rain.wav") > 0; }));
    ASSERT_TRUE(soundShown("rain.wav"))
        << site.requestCount("/sounds/rain.wav") << " " << site.requestCount("/selectitem.php") << " "
        << QFile::exists(library + "/rain.wav") << " "
        << w.findChild<QLabel*>("edSoundFile")->text().toStdString();
    EXPECT_EQ(site.requestCount("/sounds/rain.wav"), 1);
    EXPECT_EQ(site.requestCount("/selectitem.php"), 0);
    EXPECT_TRUE(QFile::exists(library + "/rain.wav"));
    EXPECT_FALSE(QFile::exists(library + "/sounds.html")) << "written anew with the new sound";
    EXPECT_EQ(w.findChild<QSlider*>("slider")->value(), 50);
    EXPECT_TRUE(w.findChild<QCheckBox*>("checkLoop")->isChecked());

    // An imported sound goes to the recording page, and the browser closes.
    const QString drum = dir + "/drum.wav";
    writeWav(drum, 0.7);
    dialogs->openAnswers.push_back({ drum });
    browser = new TFoSkinBrowser(&w, QUrl(SoundEffect::buildSoundEffectsPage()));
    browser->show();
    ASSERT_TRUE(processEventsUntil([&] { return countOf("selectbutton") == 2; }, kPageWait));
    browser->browser()->runScript("document.querySelector(\"a[href*='cmd=importsound']\").click()");
    ASSERT_TRUE(soundShown("drum.wav"));
    EXPECT_TRUE(QFile::exists(library + "/drum.wav"));
    ASSERT_TRUE(processEventsUntil([&] { return browser.isNull(); }));

    // A skin the site selects while the take is prepared goes onto the window and onto the take.
    site.serve("/listskins.php",
        HttpAnswer::page("<html><body><a class=\"blue\" href=\"/selectskin.php?skinid="
            + braced(kBlue).toUtf8() + "\">Blue</a></body></html>"));
    browser = new TFoSkinBrowser(&w, site.url("/listskins.php?view=client"));
    browser->show();
    ASSERT_TRUE(processEventsUntil([&] { return countOf("blue") == 1; }, kPageWait));
    ASSERT_TRUE(userClick(".blue", [&] { return w.skin().SkinId() == kBlue; }));
    ASSERT_TRUE(processEventsUntil([&] { return w.skin().SkinId() == kBlue; }, kPageWait));
    EXPECT_EQ(w.getSound()->getSkinId(), kBlue);
    SoundMgr::getInstance().stop();
    ASSERT_TRUE(
        processEventsUntil([] { return SoundMgr::getInstance().State() == SoundMgrIdle::instance(); }));
    AbstractPageFactory::clearRegistry();
}

// Every way a frame inside a site page can start a navigation that runs a command: of itself, of
// the whole page (a frame can navigate the top), through a form aimed at the top, through
// window.open, and of a frame holding a page of the site itself. None runs a command: only the
// site's own page (and the program) asks for one.
TEST_F(SkinBrowserWebTest, AFrameInsideASitePageRunsNoCommand)
{
    const QString library = freshLibrary({ "keepme.wav" });
    const QByteArray deletion = site.url("/selectcommand.php?cmd=deletesound&file=keepme.wav").toEncoded();
    LoopbackHttpServer foreign;
    // After its try (which the engine may refuse at once), each frame asks for a page of its own
    // server: once that arrives, the try has been put to the browser.
    const QByteArray after = foreign.url("/after.html").toEncoded();
    foreign.serve("/after.html", HttpAnswer::page("<html><body>after</body></html>"));
    site.serve("/inner.html", HttpAnswer::page("<html><body>site frame</body></html>"));
    const QByteArray siteFrame
        = "<iframe name=\"siteframe\" src=\"" + site.url("/inner.html").toEncoded() + "\"></iframe>";
    struct Case {
        const char* name;
        // What the foreign frame holds besides its script, and what its script tries first.
        QByteArray body;
        QByteArray attempt;
        // The site page holds a frame of the site beside the foreign one.
        bool besideASiteFrame;
    };
    const Case cases[] = {
        { "itself", "", "location.href = '" + deletion + "';", false },
        { "the-top", "", "top.location.href = '" + deletion + "';", false },
        { "a-form-to-the-top",
            "<form id=\"f\" target=\"_top\" action=\"" + site.url("/selectcommand.php").toEncoded()
                + "\"><input name=\"cmd\" value=\"deletesound\"><input name=\"file\" value=\"keepme.wav\">"
                  "</form>",
            "document.getElementById('f').submit();", false },
        { "window-open-on-the-top", "", "window.open('" + deletion + "', '_top');", false },
        { "window-open", "", "window.open('" + deletion + "');", false },
        { "its-own-site-frame", siteFrame, "frames[0].location.href = '" + deletion + "';", false },
        { "a-site-frame-beside-it", "", "parent.frames['siteframe'].location.href = '" + deletion + "';",
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const QString ad = QStringLiteral("/ad-%1.html").arg(QLatin1String(c.name));
        foreign.serve(ad,
            HttpAnswer::page("<html><body>advert" + c.body + "<script>setTimeout(function() { try { "
                + c.attempt + " } catch (e) {} setTimeout(function() { location.href = '" + after
                + "'; }, 300); }, 500);</script></body></html>"));
        const QString page = QStringLiteral("/framed-%1.html").arg(QLatin1String(c.name));
        site.serve(page,
            HttpAnswer::page("<html><body>sounds" + (c.besideASiteFrame ? siteFrame : QByteArray())
                + "<iframe src=\"" + foreign.url(ad).toEncoded() + "\"></iframe></body></html>"));
        const int afterBefore = foreign.requestCount("/after.html");
        ASSERT_TRUE(openBrowser(site.url(page)));
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return foreign.requestCount("/after.html") > afterBefore
                    || !QFile::exists(library + "/keepme.wav");
            },
            kPageWait));
        EXPECT_TRUE(QFile::exists(library + "/keepme.wav"));
        ASSERT_FALSE(browser.isNull());
        EXPECT_EQ(browser->browser()->url(), site.url(page));
        EXPECT_EQ(site.requestCount("/selectcommand.php"), 0);
        EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
        delete browser.data();
        if (!QFile::exists(library + "/keepme.wav"))
            freshLibrary({ "keepme.wav" });
    }
}

// A page's script is not the user: every way a site page's own script can navigate the page to a
// command (its address after the page has loaded, a click or a form it sends itself, a refresh,
// window.open on itself, a page of the site that its server redirects there) deletes nothing. The
// user's click on the very link does, into the trash.
TEST_F(SkinBrowserWebTest, ASitePagesScriptIsNotTheUser)
{
    const QString library = freshLibrary({ "keepme.wav" });
    const QString deletion = site.url("/selectcommand.php?cmd=deletesound&file=keepme.wav").toString();
    site.serve("/redirect.php", HttpAnswer::redirect(302, deletion.toUtf8()));
    site.serve("/after.html", HttpAnswer::page("<html><body>after</body></html>"));
    struct Case {
        const char* name;
        // What the page holds besides the link, and what its script tries once it has loaded.
        QString head;
        QString attempt;
    };
    const Case cases[] = {
        { "its-address", "", "location.href = '" + deletion + "';" },
        { "a-click-of-its-own", "", "document.getElementById('command').click();" },
        { "a-form-it-sends",
            "<form id=\"f\" action=\"/selectcommand.php\"><input name=\"cmd\" value=\"deletesound\">"
            "<input name=\"file\" value=\"keepme.wav\"></form>",
            "document.getElementById('f').submit();" },
        { "a-refresh", "<meta http-equiv=\"refresh\" content=\"0; url=" + deletion + "\">", "" },
        { "window-open-on-itself", "", "window.open('" + deletion + "', '_self');" },
        { "its-servers-redirect", "", "location.href = '/redirect.php';" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const QString page = QStringLiteral("/list-%1.php").arg(QLatin1String(c.name));
        site.serve(page,
            HttpAnswer::page(("<html><head>" + c.head + "</head><body><a id=\"command\" href=\"" + deletion
                + "\">delete</a><script>addEventListener('load', function() { setTimeout(function() { "
                + c.attempt
                + " }, 300); setTimeout(function() { location.href = '/after.html'; }, 1500);"
                  " });</script></body></html>")
                                 .toUtf8()));
        const int afterBefore = site.requestCount("/after.html");
        ASSERT_TRUE(openBrowser(site.url(page)));
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return site.requestCount("/after.html") > afterBefore
                    || !QFile::exists(library + "/keepme.wav");
            },
            kPageWait));
        EXPECT_TRUE(QFile::exists(library + "/keepme.wav"));
        ASSERT_FALSE(browser.isNull());
        EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
        delete browser.data();
        if (!QFile::exists(library + "/keepme.wav"))
            freshLibrary({ "keepme.wav" });
    }
    EXPECT_EQ(site.requestCount("/selectcommand.php"), 0);

    site.serve("/list.php",
        HttpAnswer::page(
            ("<html><body><a id=\"command\" href=\"" + deletion + "\">delete</a></body></html>").toUtf8()));
    ASSERT_TRUE(openBrowser(site.url("/list.php")));
    ASSERT_TRUE(userClick("#command", [&] { return !QFile::exists(library + "/keepme.wav"); }));
    EXPECT_TRUE(trashHolds("keepme.wav"));
    ASSERT_TRUE(pageShown("sounds.html"));
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

TEST_F(SkinBrowserWebTest, ACommandOfASiteListPageIsNoNetworkFailure)
{
    const QString library = freshLibrary({ "gone.wav", "kept.wav" });
    struct Case {
        const char* list;
        QString command;
        const char* shown;
    };
    const Case cases[] = {
        { "/listsounds.php", "deletesound&file=gone.wav", "sounds.html" },
        { "/listskins.php", "deleteskin&skinid=" + braced(kRed), "skinlist.html" },
        { "/listsounds.php", "localsounds", "sounds.html" },
        { "/listskins.php", "localsounds", "sounds.html" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        site.serve(c.list,
            HttpAnswer::page("<html><body><a id=\"command\" href=\"/selectcommand.php?cmd="
                + QUrl::toPercentEncoding(c.command, "&={}") + "\">command</a></body></html>"));
        reports.clear();
        ASSERT_TRUE(openBrowser(site.url(QString(c.list) + "?view=client")));
        ASSERT_TRUE(userClick(
            "#command", [&] { return browser->browser()->url().fileName() == QLatin1String(c.shown); }));
        ASSERT_TRUE(pageShown(c.shown));
        EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
        delete browser.data();
    }
    EXPECT_FALSE(QFile::exists(library + "/gone.wav"));
    EXPECT_TRUE(trashHolds("gone.wav")) << "a deleted sound goes to the trash";
    EXPECT_TRUE(QFile::exists(library + "/kept.wav"));
    EXPECT_FALSE(QFile::exists(skins + "/" + braced(kRed) + ".zip"));
}

// A web sound that does not arrive whole, or that arrives as what no real sound is (a page, far
// more bytes than any sound, something from another server, a sound whose header announces
// minutes it does not hold), is reported and leaves nothing in the library.
TEST_F(SkinBrowserWebTest, ASoundThatCannotBeFetchedIsReported)
{
    const QString library = freshLibrary({});
    const QByteArray wav(4000, 'x');
    site.serve("/sounds/cut.wav", HttpAnswer::dropped(wav, 1000));
    site.serve("/sounds/page.wav", HttpAnswer::page("<html><body>no such sound</body></html>"));
    site.serve("/sounds/huge.wav", HttpAnswer::sized(QByteArray(SoundEffect::kMaxDownloadBytes + 1, 'x')));
    LoopbackHttpServer elsewhere;
    const QString real = dir + "/real.wav";
    writeWav(real, 0.5);
    QFile realFile(real);
    ASSERT_TRUE(realFile.open(QIODevice::ReadOnly));
    elsewhere.serve("/real.wav", HttpAnswer::sized(realFile.readAll()));
    site.serve("/sounds/elsewhere.wav", HttpAnswer::redirect(302, elsewhere.url("/real.wav").toEncoded()));
    // A whole answer of 1,000 bytes whose header says 19 minutes: its first sample decodes.
    realFile.seek(0);
    QByteArray lie = realFile.read(1000);
    ASSERT_EQ(lie.size(), 1000);
    const qsizetype dataAt = lie.indexOf("data");
    ASSERT_GT(dataAt, 0);
    ASSERT_LT(dataAt + 8, lie.size());
    const quint32 announced = 19 * 60 * 8000 * 2;
    qToLittleEndian(announced, lie.data() + dataAt + 4);
    qToLittleEndian(quint32(dataAt + announced), lie.data() + 4);
    site.serve("/sounds/lie.wav", HttpAnswer::sized(lie));
    const char* links[] = { "missing", "cut", "page", "huge", "elsewhere", "lie" };
    QByteArray page = "<html><body>";
    for (const char* link : links)
        page += QByteArray("<a class=\"") + link + "\" href=\"/selectitem.php?sound1=" + link + ".wav\">"
            + link + "</a>";
    site.serve("/listsounds.php", HttpAnswer::page(page + "</body></html>"));
    open();
    for (const char* link : links) {
        SCOPED_TRACE(link);
        reports.clear();
        browser = new TFoSkinBrowser(window.get(), site.url("/listsounds.php?view=client"));
        browser->show();
        ASSERT_TRUE(processEventsUntil([&] { return countOf(link) == 1; }, kPageWait));
        ASSERT_TRUE(userClick(QString(".%1").arg(link), [&] { return !reports.empty(); }));
        ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }, kPageWait));
        EXPECT_TRUE(reports[0].text.startsWith("The sound effect could not be fetched"))
            << reports[0].text.toStdString();
        EXPECT_TRUE(reports[0].text.contains(QString("/sounds/%1.wav").arg(link)))
            << reports[0].text.toStdString();
        EXPECT_TRUE(processEventsUntil([&] { return browser.isNull(); }));
        EXPECT_TRUE(QDir(library).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    EXPECT_EQ(elsewhere.requestCount("/real.wav"), 0) << "a redirect off the site is not followed";
}

// A web skin picked on the site whose archive does not come (the server has none) is said, and
// the selected sound's file keeps its name and its skin: nothing of a skin that never arrived is
// stored.
TEST_F(SkinBrowserWebTest, AWebSkinThatDoesNotArriveIsToldAndStoredNowhere)
{
    const QUuid missing("{2c3d4e5f-6071-8293-a4b5-c6d7e8f9a0b1}");
    site.serve("/listskins.php",
        HttpAnswer::page("<html><body><a class=\"missing\" href=\"/selectskin.php?skinid="
            + braced(missing).toUtf8() + "\">Missing</a></body></html>"));
    TFoSoundDialog2& w = open();
    ASSERT_TRUE(w.getSound());
    const QString soundFile = w.getSound()->getClassification()->FullName();
    const QByteArray soundBytes = fileBytes(soundFile);
    const QStringList voiceFiles = QDir(voice).entryList(QDir::Files);
    browser = new TFoSkinBrowser(&w, site.url("/listskins.php?view=client"));
    browser->show();
    ASSERT_TRUE(processEventsUntil([&] { return countOf("missing") == 1; }, kPageWait));
    ASSERT_TRUE(userClick(".missing", [&] { return !reports.empty(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }, kPageWait));
    QCoreApplication::processEvents();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].text.startsWith("The skin could not be fetched")) << reports[0].text.toStdString();
    EXPECT_EQ(fileBytes(soundFile), soundBytes);
    EXPECT_EQ(QDir(voice).entryList(QDir::Files), voiceFiles);
    EXPECT_NE(w.skin().SkinId(), missing);
    EXPECT_EQ(site.requestCount("/selectskin.php"), 0);
}
