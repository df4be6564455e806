#include "addin-pages/tests/TrayPageFakes.h"
#include "sounds/tests/SoundLayerFixture.h"

#include "common/AppProps.h"
#include "shell/ZavSkin.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "testing/Screenshots.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace tellora;
using namespace tray_fakes;

namespace {

struct Adjust {
    bool open;
    int width;
    int height;
    bool operator==(const Adjust&) const = default;
};

class TrayManagerTest : public SoundLayerTest {
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        SoundMgr::getInstance();
        AbstractPageFactory::clearRegistry();
        registerFakeFactories();
        gJournal = &journal;
        tray = std::make_unique<TrayManager>(
            host,
            [this](bool open, int w, int h) {
                adjusts.push_back({ open, w, h });
            },
            QSize(920, 640));
        tray->setHelpShower([this](QWidget* owner, const QString& page) {
            EXPECT_EQ(owner, &host.form);
            helps.push_back(page);
        });
        host.closeTray = [this] { tray->hideTray(); };
    }
    void TearDown() override
    {
        flushReleased();
        tray.reset();
        gJournal = nullptr;
        AbstractPageFactory::clearRegistry();
        SoundLayerTest::TearDown();
    }

    // Pages released so far are freed.
    static void flushReleased() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QString active() const { return tray->getActivePage() ? tray->getActivePage()->pageClassName() : "-"; }
    QString alternate() const
    {
        return tray->getAlternatePage() ? tray->getAlternatePage()->pageClassName() : "-";
    }
    std::vector<std::string> takeJournal() { return std::exchange(journal.lines, {}); }

    Host host;
    Journal journal;
    std::vector<Adjust> adjusts;
    std::vector<QString> helps;
    std::unique_ptr<TrayManager> tray;
};

} // namespace

// The controls a page makes lie on the host's form, and go with the page, last made first.
TEST_F(TrayManagerTest, FreeingAPageFreesItsControlsLastToFirst)
{
    auto* page = new MenuPage(host);
    std::vector<QString> freed;
    for (QObject* control : page->components()) {
        EXPECT_EQ(control->parent(), &host.form);
        QObject::connect(control, &QObject::destroyed, [&freed, name = control->metaObject()->className()] {
            freed.push_back(QString::fromLatin1(name));
        });
    }
    delete page;
    EXPECT_EQ(freed, (std::vector<QString> { "QPushButton", "QLabel" }));
    EXPECT_TRUE(host.form.findChildren<QWidget*>().isEmpty());
}

// Showing or hiding a page that is already so leaves its controls as they are.
TEST_F(TrayManagerTest, ShowingOrHidingTwiceTouchesTheControlsOnce)
{
    host.form.show();
    const struct {
        const char* name;
        bool hideFirst;
        bool second;
    } cases[] = {
        { "hidden twice", true, false },
        { "shown while never hidden", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuPage page(host);
        if (c.hideFirst)
            page.setVisible(false);
        // The user's own change to one control, which a second call must not undo.
        page.title->setVisible(c.second ? false : true);
        page.setVisible(c.second);
        EXPECT_EQ(page.title->isVisible(), !c.second);
        EXPECT_EQ(page.done->isVisible(), !c.hideFirst);
        EXPECT_EQ(page.visible(), c.second);
    }
}

// The page's own "Done" closes the tray from inside its click: the page and the button outlive
// the click and are freed once it is over; the controls vanish at once.
TEST_F(TrayManagerTest, APageWhoseOwnButtonClosesTheTrayIsFreedAfterTheClick)
{
    host.form.show();
    auto* page = static_cast<MenuPage*>(tray->showTray("MenuPageFactory"));
    ASSERT_NE(page, nullptr);
    QPointer<AbstractPage> pageAlive = page;
    QPointer<QPushButton> done = page->done;
    bool aliveAfterClose = false;
    // Runs after the page's own handler, still inside the click.
    QObject::connect(done, &QPushButton::clicked, [&] { aliveAfterClose = pageAlive && done; });

    testing_support::saveGrab(host.form, "TrayManager_PageBeforeItsDoneClick");
    QTest::mouseClick(done, Qt::LeftButton);

    EXPECT_TRUE(aliveAfterClose);
    EXPECT_EQ(host.actions, std::vector<int> { 73 });
    EXPECT_EQ(tray->getActivePage(), nullptr);
    EXPECT_EQ(adjusts.back(), (Adjust { false, 0, 0 }));
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->isVisible());
    testing_support::saveGrab(host.form, "TrayManager_PageClosedByItsOwnButton");
    flushReleased();
    EXPECT_FALSE(pageAlive);
    EXPECT_FALSE(done);
}

TEST_F(TrayManagerTest, ShowTrayReusesOnlyAVisiblePageWhoseNameLiesInTheFactoryName)
{
    AbstractPage* menu = tray->showTray("MenuPageFactory");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(adjusts, (std::vector<Adjust> { { true, 920, 640 } }));
    // Asked again: the same page, no callback.
    EXPECT_EQ(tray->showTray("MenuPageFactory"), menu);
    EXPECT_EQ(adjusts.size(), 1u);

    // The folder page's class name is not inside its factory's name: a new page every time.
    QPointer<AbstractPage> folder = tray->showTray("DirectoryListPageFactory");
    ASSERT_TRUE(folder);
    AbstractPage* again = tray->showTray("directorylistpagefactory");
    EXPECT_NE(again, folder.data());
    EXPECT_EQ(active(), "DirectoryFileListPage");
    takeJournal();
    flushReleased();
    EXPECT_FALSE(folder);

    // An unknown factory changes nothing.
    EXPECT_EQ(tray->showTray("FotoPageFactory"), nullptr);
    EXPECT_EQ(tray->getActivePage(), again);
    EXPECT_EQ(adjusts.size(), 3u);
    EXPECT_TRUE(takeJournal().empty());
}

// A factory that fails leaves the page that was there as the active page.
TEST_F(TrayManagerTest, AFailingFactoryKeepsTheOldPage)
{
    AbstractPage* menu = tray->showTray("MenuPageFactory");
    static_cast<Factory<OptionsPage>*>(AbstractPageFactory::getPageFactory("OptionsPageFactory"))->failNext
        = true;
    EXPECT_THROW(tray->showTray("OptionsPageFactory"), std::runtime_error);
    EXPECT_EQ(tray->getActivePage(), menu);
    EXPECT_TRUE(takeJournal().empty());
}

TEST_F(TrayManagerTest, EmptyRequestsAndClosingAnEmptyTray)
{
    // The add-in: an empty request on an empty tray does nothing.
    AppProps::createInstance("mso-word");
    EXPECT_EQ(tray->showTray(""), nullptr);
    EXPECT_TRUE(adjusts.empty());
    // Closing an empty tray still closes the window's tray.
    tray->hideTray();
    EXPECT_EQ(adjusts, (std::vector<Adjust> { { false, 0, 0 } }));

    // An empty request shows the hidden active page again, without touching the size.
    AbstractPage* menu = tray->showTray("MenuPageFactory");
    menu->setVisible(false);
    adjusts.clear();
    EXPECT_EQ(tray->showTray(""), menu);
    EXPECT_TRUE(menu->visible());
    EXPECT_TRUE(adjusts.empty());
}

TEST_F(TrayManagerTest, ActionsBeepOrGoToTheActivePage)
{
    tray->executeAction(956);
    tray->executeAction(30);
    EXPECT_EQ(dialogs->beeps, 1);
    EXPECT_EQ(tray->getActivePage(), nullptr);
    EXPECT_TRUE(adjusts.empty());

    tray->showTray("MenuPageFactory");
    tray->executeAction(207);
    EXPECT_EQ(takeJournal(), std::vector<std::string> { "MenuPage action 207" });
}

TEST_F(TrayManagerTest, AudioSetupPageOpensOnlyOnAnEmptyTray)
{
    tray->showTray("MenuPageFactory");
    tray->showAudioSetupPage();
    EXPECT_EQ(active(), "MenuPage");
    EXPECT_TRUE(dialogs->shown.empty());

    tray->hideTray();
    tray->showAudioSetupPage();
    EXPECT_EQ(active(), "OptionsPage");
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "Not implemented");
}

// A take that starts while the options are shown leaves them in place.
TEST_F(TrayManagerTest, ATakeStartingOverTheOptionsKeepsThem)
{
    tray->showTray("OptionsPageFactory");
    tray->onStateChanged(SoundMgrInitializingRecord::instance());
    EXPECT_EQ(active(), "OptionsPage");
    QCoreApplication::processEvents();
    EXPECT_TRUE(helps.empty());
}

// The help on recording is asked for once the take has started (starting its browser would hold
// the take up), after the events pending then.
TEST_F(TrayManagerTest, RecordingHelpFollowsThePendingEvents)
{
    for (SoundMgrState* started : { static_cast<SoundMgrState*>(SoundMgrRecording::instance()),
             static_cast<SoundMgrState*>(SoundMgrPausingRecord::instance()) }) {
        SCOPED_TRACE(started->className());
        helps.clear();
        tray->showTray("MenuPageFactory");
        tray->onStateChanged(SoundMgrInitializingRecord::instance());
        EXPECT_EQ(active(), "RecordingPage");
        QCoreApplication::processEvents();
        EXPECT_TRUE(helps.empty()) << "not while the take starts";
        std::vector<QString> order;
        QTimer::singleShot(
            0, [&] { order.push_back("pending event, helps " + QString::number(helps.size())); });
        tray->onStateChanged(started);
        EXPECT_TRUE(helps.empty());
        QCoreApplication::processEvents();
        EXPECT_EQ(order, std::vector<QString> { "pending event, helps 0" });
        EXPECT_EQ(helps, std::vector<QString> { "record.html" });
        tray->onStateChanged(SoundMgrIdle::instance());
        tray->hideTray();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The state table over one take, with a page that waits while the take runs and one that does
// not.
TEST_F(TrayManagerTest, StateTableOverATake)
{
    const struct {
        const char* page;
        SoundMgrState* state;
        const char* active;
        const char* alternate;
        std::vector<std::string> told;
    } steps[] = {
        { "StayingPageFactory", SoundMgrInitializingRecord::instance(), "RecordingPage", "StayingPage",
            { "StayingPage SoundMgrInitializingRecord" } },
        { nullptr, SoundMgrRecording::instance(), "StayingPage", "RecordingPage",
            { "StayingPage reactivate", "StayingPage SoundMgrRecording" } },
        { nullptr, SoundMgrPausingRecord::instance(), "RecordingPage", "StayingPage",
            { "RecordingPage SoundMgrPausingRecord" } },
        { nullptr, SoundMgrRecorderPlayback::instance(), "RecordingPage", "StayingPage",
            { "RecordingPage SoundMgrRecorderPlayback" } },
        { nullptr, SoundMgrStoppingrecord::instance(), "StayingPage", "RecordingPage",
            { "StayingPage reactivate", "StayingPage SoundMgrStoppingrecord" } },
        { nullptr, SoundMgrIdle::instance(), "StayingPage", "-",
            { "StayingPage SoundMgrIdle", "RecordingPage checkPeakLevel", "RecordingPage released",
                "StayingPage reactivate" } },
        // A page that does not wait is released when the take starts.
        { "MenuPageFactory", SoundMgrInitializingRecord::instance(), "RecordingPage", "-",
            { "MenuPage released" } },
        { nullptr, SoundMgrRecording::instance(), "RecordingPage", "-",
            { "RecordingPage SoundMgrRecording" } },
        { nullptr, SoundMgrIdle::instance(), "RecordingPage", "-", { "RecordingPage SoundMgrIdle" } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.state->className());
        if (step.page)
            tray->showTray(step.page);
        takeJournal();
        tray->onStateChanged(step.state);
        EXPECT_EQ(active(), step.active);
        EXPECT_EQ(alternate(), step.alternate);
        EXPECT_EQ(takeJournal(), step.told);
        if (tray->getAlternatePage()) {
            EXPECT_FALSE(tray->getAlternatePage()->visible());
        }
        EXPECT_TRUE(tray->getActivePage()->visible());
    }
}

// A take whose preparation ends in Idle (the component could not be prepared) never began: the
// tray shows what it showed before it, whatever page the recording page took the place of. A
// take that began keeps its page, and so does a repeat of the Idle state.
TEST_F(TrayManagerTest, APreparationEndingInIdleGivesTheTrayBackAsItWas)
{
    const struct {
        const char* before; // the factory of the page shown before the take; none: an empty tray
        std::vector<SoundMgrState*> take;
        const char* active;
        const char* alternate;
        bool trayClosed;
    } cases[] = {
        { "MenuPageFactory", { SoundMgrInitializingRecord::instance() }, "MenuPage", "-", false },
        { "DirectoryListPageFactory", { SoundMgrInitializingRecord::instance() }, "DirectoryFileListPage",
            "-", false },
        { "StayingPageFactory", { SoundMgrInitializingRecord::instance() }, "StayingPage", "-", false },
        { nullptr, { SoundMgrInitializingRecord::instance() }, "-", "-", true },
        // Told again while the take is prepared, the tray still knows what it replaced.
        { "MenuPageFactory",
            { SoundMgrInitializingRecord::instance(), SoundMgrInitializingRecord::instance() }, "MenuPage",
            "-", false },
        { "MenuPageFactory",
            { SoundMgrInitializingRecord::instance(), SoundMgrRecording::instance(),
                SoundMgrStoppingrecord::instance() },
            "RecordingPage", "-", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before ? c.before : "an empty tray") + ", " + std::to_string(c.take.size())
            + " states");
        tray->hideTray();
        flushReleased();
        if (c.before)
            tray->showTray(c.before);
        for (SoundMgrState* state : c.take)
            tray->onStateChanged(state);
        adjusts.clear();
        tray->onStateChanged(SoundMgrIdle::instance());
        tray->onStateChanged(SoundMgrIdle::instance());
        EXPECT_EQ(active(), c.active);
        EXPECT_EQ(alternate(), c.alternate);
        EXPECT_EQ(!adjusts.empty() && !adjusts.back().open, c.trayClosed);
        if (tray->getActivePage()) {
            EXPECT_TRUE(tray->getActivePage()->visible());
        }
    }
}

// After a take the first change of the selection removes the recording page and, with nothing
// set aside, closes the tray; during a take it does nothing.
TEST_F(TrayManagerTest, SelectionAfterATakeRemovesTheRecordingPage)
{
    tray->showRecordingPage();
    EXPECT_EQ(active(), "RecordingPage");
    adjusts.clear();
    tray->OnSelectedItemChanged(nullptr);
    EXPECT_EQ(tray->getActivePage(), nullptr);
    EXPECT_EQ(adjusts, (std::vector<Adjust> { { false, 0, 0 } }));
}

// A new skin reaches the pages; the same skin again only the recording page.
TEST_F(TrayManagerTest, SkinsReachThePagesOnlyWhenTheyChange)
{
    tray->showTray("StayingPageFactory");
    tray->onStateChanged(SoundMgrInitializingRecord::instance());
    takeJournal();
    const ZavSkin skin(QUuid::createUuid());
    tray->skinChanged(nullptr, skin);
    EXPECT_EQ(takeJournal(), (std::vector<std::string> { "RecordingPage skin", "StayingPage skin" }));
    tray->skinChanged(&skin, skin);
    EXPECT_EQ(takeJournal(), std::vector<std::string> { "RecordingPage skin" });
}

// A playlist of another kind opens its factory's page and hands it the playlist; no name closes
// the tray.
TEST_F(TrayManagerTest, PlaylistChangesOpenThePageTheyName)
{
    tray->playlistChanged(nullptr, "DirectoryListPageFactory");
    EXPECT_EQ(active(), "DirectoryFileListPage");
    EXPECT_EQ(takeJournal(), std::vector<std::string> { "DirectoryFileListPage playlist" });
    tray->playlistChanged(nullptr, "");
    EXPECT_EQ(tray->getActivePage(), nullptr);
    EXPECT_EQ(adjusts.back(), (Adjust { false, 0, 0 }));
}
