#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/DirectoryFileListPage.h"
#include "addin-pages/MenuPage.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/ZavSpeedMenu.h"
#include "common/FileInfo.h"
#include "common/WindowMessageEvent.h"
#include "shell/UpdateCheck.h"
#include "shell/ZavMenuItem.h"
#include "shell/ZavSkin.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/SkinFixtures.h"

#include <QContextMenuEvent>
#include <QStandardPaths>

// The recorder window's menu page and quick menu over the real sound manager and the fake recorder component,
// with the window's own factories.

namespace {

// Counts the actions posted to the window.
class PostedActions : public QObject {
public:
    explicit PostedActions(QWidget& window) { window.installEventFilter(this); }
    std::vector<int> actions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Type(WM_EXECUTE_ACTION))
            actions.push_back(int(static_cast<WindowMessageEvent*>(event)->WParam()));
        return false;
    }
};

class SoundDialogMenuTest : public SoundDialogPagesTest {
protected:
    void TearDown() override
    {
        SoundDialogPagesTest::TearDown();
        ZavSkinProvider::freeInstance();
    }
    // A skin archive in the user's skin folder, made the default for the next window.
    static void installDefaultSkin(const QUuid& id, const QByteArray& properties)
    {
        const QString userSkins
            = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tellora/Skins";
        QDir().mkpath(userSkins);
        skin_fixtures::SkinEntries(properties).write(userSkins + "/" + id.toString() + ".zip");
        AppProps::setStringProperty(AppProps::rootKey(), "DefaultSkin", id.toString());
        ZavSkinProvider::freeInstance();
    }
    tellora::MenuPage* openMenuPage(TFoSoundDialog2& w)
    {
        w.move(0, 0);
        w.executeAction(12, false);
        return qobject_cast<tellora::MenuPage*>(w.getTrayManager().getActivePage());
    }
    template <class Control = QWidget> Control* control(const QString& name)
    {
        return window->findChild<Control*>(name);
    }
    QWidget* entry(int action) { return control(QStringLiteral("menuEntry%1").arg(action)); }
    QWidget* icon(int action) { return control(QStringLiteral("menuIcon%1").arg(action)); }
};

} // namespace

// Each column: a heading at top 134, then entries each 10 pixels below the control above (the
// icon on the left, the button on the right), sub-headings 35 below it; icons left of the button
// on the left and right of it on the right, hidden for entries without one.
TEST_F(SoundDialogMenuTest, EntriesStandTenPixelsApartAndSubHeadingsThirtyFive)
{
    TFoSoundDialog2& w = open();
    ASSERT_NE(openMenuPage(w), nullptr);
    saveGrab(w, "SoundDialogMenuTest-menu-page");

    struct Column {
        const char* heading;
        int left;
        bool iconOnLeft;
        // Actions in order; 0 stands for the column's sub-heading.
        std::vector<int> items;
        const char* subHeading;
        std::vector<int> withoutIcon;
    };
    const Column columns[] = {
        { "Current message", 402, true, { 6, 30, 13, 40, 3, 4, 0, 60 }, "More functions", { 40, 4, 60 } },
        { "Select module", 660, false, { 2, 0, 7, 70, 901, 71 }, "Administration", {} },
    };
    for (const Column& column : columns) {
        SCOPED_TRACE(column.heading);
        QLabel* heading = nullptr;
        QLabel* subHeading = nullptr;
        for (QLabel* label : w.findChildren<QLabel*>()) {
            if (label->text() == QLatin1String(column.heading))
                heading = label;
            if (label->text() == QLatin1String(column.subHeading))
                subHeading = label;
        }
        ASSERT_TRUE(heading && subHeading);
        EXPECT_EQ(heading->geometry(), QRect(column.left, 134, 220, 20));
        const QWidget* above = heading;
        for (int action : column.items) {
            SCOPED_TRACE(action);
            if (action == 0) {
                EXPECT_EQ(subHeading->x(), above->x());
                EXPECT_EQ(subHeading->y(), above->geometry().bottom() + 1 + 35);
                above = subHeading;
                continue;
            }
            QWidget* button = entry(action);
            QWidget* picture = icon(action);
            ASSERT_TRUE(button && picture);
            EXPECT_EQ(button->y(), above->geometry().bottom() + 1 + 10);
            EXPECT_EQ(picture->y(), button->y() + 5);
            EXPECT_EQ(picture->size(), QSize(23, 18));
            const bool hasIcon = std::find(column.withoutIcon.begin(), column.withoutIcon.end(), action)
                == column.withoutIcon.end();
            EXPECT_EQ(picture->isVisible(), hasIcon);
            if (column.iconOnLeft) {
                EXPECT_EQ(picture->x(), column.left);
                EXPECT_EQ(button->x(), column.left + 28);
                above = picture;
            } else {
                EXPECT_EQ(button->x(), column.left);
                EXPECT_EQ(picture->x(), button->geometry().right() + 1 + 8);
                above = button;
            }
        }
    }
    EXPECT_EQ(control("shapeVerticalLine")->geometry(), QRect(614, 134, 1, 355));
    // The build drew the teaser into the installation; it lies behind the entries.
    auto* teaser = control<QLabel>("imgTeaser");
    ASSERT_TRUE(teaser);
    EXPECT_TRUE(teaser->isVisible());
    EXPECT_EQ(teaser->geometry(), QRect(75, 472, 799, 136));
    EXPECT_FALSE(teaser->pixmap().isNull());
    // It keeps to the bottom edge when the window grows.
    w.resize(w.width(), w.height() + 100);
    EXPECT_EQ(teaser->geometry(), QRect(75, 572, 799, 136));
}

// "Check for updates" asks for the check itself, at once, and posts nothing; the other entries
// post their action, which the window runs from its event loop.
TEST_F(SoundDialogMenuTest, CheckForUpdatesRunsTheCheckAndPostsNothing)
{
    TFoSoundDialog2& w = open();
    ASSERT_NE(openMenuPage(w), nullptr);
    PostedActions posted(w);
    ASSERT_FALSE(UpdateCheck::updateRequested());

    QTest::mouseClick(entry(901), Qt::LeftButton);
    EXPECT_TRUE(UpdateCheck::updateRequested());
    EXPECT_EQ(AppProps::getLastUpdateCheck(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(posted.actions.empty());
    EXPECT_EQ(w.getTrayManager().getActivePage()->pageClassName(), "MenuPage");

    // "Voice messages" by its icon: posted, and the folder page follows when it arrives.
    QTest::mouseClick(icon(2), Qt::LeftButton);
    EXPECT_EQ(w.getTrayManager().getActivePage()->pageClassName(), "MenuPage") << "ran before it arrived";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(posted.actions, std::vector<int> { 2 });
    EXPECT_NE(qobject_cast<tellora::DirectoryFileListPage*>(w.getTrayManager().getActivePage()), nullptr);
}

// "Save as Mp3 file" is greyed as the quick menu's item is: without an MP3 encoder only an MP3
// sound offers it; the page follows the selection.
TEST_F(SoundDialogMenuTest, SaveAsMp3IsGreyedWithoutAnEncoderAsInTheQuickMenu)
{
    writeWav(voice + "/c.mp3", 0.5);
    TFoSoundDialog2& w = open();
    const struct {
        const char* encoder;
        int selected; // 0 a.wav, 2 c.mp3
        bool enabled;
    } cases[] = {
        { "", 0, false },
        { "/usr/lib/libtellora-lame.so", 0, true },
        { "", 2, true },
        { "", 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "encoder '" << c.encoder << "', item " << c.selected);
        AppProps::setStringProperty(AppProps::subKey("Paths"), "LameEncoder", c.encoder);
        w.getPlayList()->setSelectedIndex(c.selected);
        ASSERT_NE(openMenuPage(w), nullptr);
        EXPECT_EQ(entry(4)->isEnabled(), c.enabled);
        if (!c.enabled)
            saveGrab(w, "SoundDialogMenuTest-no-mp3-encoder");
        w.getTrayManager().hideTray();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// After a skin change the titles, headings and buttons take the new tray colour; the icons keep
// the colour they had.
TEST_F(SoundDialogMenuTest, IconsKeepTheirColourWhenTheSkinChanges)
{
    const QUuid coloured("{5a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    installDefaultSkin(coloured,
        "title=Coloured\r\nversion=2.0\r\ncolor.tray.background=102030\r\ncolor.tray.foreground=20C0E0\r\n");

    TFoSoundDialog2& w = open();
    ASSERT_EQ(w.skin().SkinId(), coloured);
    const QColor colouredTray = colorToQColor(w.skin().TrayForeground());
    ASSERT_NE(openMenuPage(w), nullptr);
    auto* lblPage = control<QLabel>("lblPage");
    auto* button = control<TOzSpeedButton>("menuEntry6");
    ASSERT_TRUE(lblPage && button);
    EXPECT_EQ(lblPage->palette().color(QPalette::WindowText), colouredTray);
    std::vector<OzBiColorTransButton*> icons;
    for (auto* found : w.findChildren<OzBiColorTransButton*>())
        if (found->objectName().startsWith("menuIcon") && !found->isHidden())
            icons.push_back(found);
    ASSERT_EQ(icons.size(), 9u);
    for (auto* found : icons)
        EXPECT_EQ(colorToQColor(found->ForegroundColor()), colouredTray) << found->objectName().toStdString();

    // Back to the built-in skin.
    w.executeAction(42, false);
    ASSERT_EQ(w.skin().SkinId(), ZavSkin::defaultSkinId());
    const QColor builtInTray = colorToQColor(w.skin().TrayForeground());
    ASSERT_NE(builtInTray, colouredTray);
    EXPECT_EQ(lblPage->palette().color(QPalette::WindowText), builtInTray);
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), builtInTray);
    for (QLabel* heading : w.findChildren<QLabel*>()) {
        if (heading->text() == "Current message" || heading->text() == "Administration") {
            EXPECT_EQ(heading->palette().color(QPalette::WindowText), builtInTray);
        }
    }
    for (auto* found : icons)
        EXPECT_EQ(colorToQColor(found->ForegroundColor()), colouredTray) << found->objectName().toStdString();
    saveGrab(w, "SoundDialogMenuTest-after-skin-change");
}

namespace {

// The quick menu as the user opens it: a right click on the head.
class SoundDialogQuickMenuTest : public SoundDialogMenuTest {
protected:
    void TearDown() override
    {
        ZavSpeedMenu::setConnectivityCheck(nullptr);
        SoundDialogMenuTest::TearDown();
    }
    ZavSpeedMenu* rightClick(TFoSoundDialog2& w)
    {
        const QPoint at(180, 60);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w.mapToGlobal(at));
        QApplication::sendEvent(&w, &event);
        auto* menu = w.findChild<ZavSpeedMenu*>();
        EXPECT_TRUE(menu && testing_support::processEventsUntil([menu] { return menu->isVisible(); }, 5000));
        return menu;
    }
    // The top-level item with this English title.
    static QAction* item(QMenu* menu, const char* englishTitle)
    {
        for (QAction* action : menu->actions())
            if (auto* zavItem = qobject_cast<ZavMenuItem*>(action);
                zavItem && zavItem->englishTitle() == englishTitle)
                return action;
        return nullptr;
    }
    // Opens the head's submenu from the keyboard, as a user does it; its items set up as they show.
    static QMenu* openSubmenu(ZavSpeedMenu* menu, const char* head)
    {
        QAction* action = item(menu, head);
        if (!action || !action->menu())
            return nullptr;
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Right);
        QMenu* submenu = action->menu();
        return testing_support::processEventsUntil([submenu] { return submenu->isVisible(); }, 5000)
            ? submenu
            : nullptr;
    }
    void waitFor(SoundMgrState* state)
    {
        ASSERT_TRUE(testing_support::processEventsUntil([state] {
            return SoundMgr::getInstance().State() == state;
        })) << "waiting for "
            << state->className() << ", still " << SoundMgr::getInstance().State()->className();
    }
};

} // namespace

// Idle: everything; a sound playing: nothing; a take running: only the skins.
TEST_F(SoundDialogQuickMenuTest, TopLevelItemsFollowTheSoundManagersState)
{
    TFoSoundDialog2& w = open();
    const char* const heads[] = { "Skins...", "Sound effects...", "Export", "Options", "Help" };
    const auto shown = [&](const char* name) {
        ZavSpeedMenu* menu = rightClick(w);
        std::vector<bool> enabled;
        for (const char* head : heads) {
            QAction* action = item(menu, head);
            EXPECT_TRUE(action) << head;
            enabled.push_back(action && action->isEnabled());
        }
        saveGrab(*menu, QStringLiteral("SoundDialogQuickMenuTest-%1").arg(QLatin1String(name)));
        menu->hide();
        return enabled;
    };
    EXPECT_EQ(shown("idle"), std::vector<bool>({ true, true, true, true, true }));

    QTest::mouseClick(w.findChild<QWidget*>("btnPlay"), Qt::LeftButton);
    waitFor(SoundMgrPlaying::instance());
    EXPECT_EQ(shown("playing"), std::vector<bool>({ false, false, false, false, false }));
    w.executeAction(82, false);
    waitFor(SoundMgrIdle::instance());

    // A take asks for its help page; no help window in this test.
    w.getTrayManager().setHelpShower([](QWidget*, const QString&) {});
    QTest::mouseClick(w.findChild<QWidget*>("btnRecord"), Qt::LeftButton);
    // The take starts paused or running, as the recording options say.
    ASSERT_TRUE(testing_support::processEventsUntil([] {
        const SoundMgrState* state = SoundMgr::getInstance().State();
        return state == SoundMgrRecording::instance() || state == SoundMgrPausingRecord::instance();
    }));
    // The recording page in the tray keeps the quick menu away; with the tray closed it shows.
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return w.isTrayOpen(); }, 5000));
    {
        const QPoint at(180, 60);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w.mapToGlobal(at));
        QApplication::sendEvent(&w, &event);
        QCoreApplication::processEvents();
        auto* menu = w.findChild<ZavSpeedMenu*>();
        EXPECT_FALSE(menu && menu->isVisible());
    }
    w.executeAction(73, false);
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return !w.isTrayOpen(); }, 5000));
    EXPECT_EQ(shown("recording"), std::vector<bool>({ true, false, false, false, false }));
    w.executeAction(82, false);
    waitFor(SoundMgrIdle::instance());
}

// The web's items need a connection; "Save as MP3 file..." needs an MP3 sound or an encoder.
TEST_F(SoundDialogQuickMenuTest, SubmenusFollowConnectivityAndTheMp3Encoder)
{
    writeWav(voice + "/c.mp3", 0.5);
    TFoSoundDialog2& w = open();
    struct Case {
        bool online;
        const char* encoder;
        int selected; // 0 a.wav, 2 c.mp3
        bool webItems;
        bool saveAsMp3;
    };
    const Case cases[] = {
        { true, "", 0, true, false },
        { false, "", 0, false, false },
        { true, "/usr/lib/libtellora-lame.so", 0, true, true },
        { false, "", 2, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "online " << c.online << ", encoder '" << c.encoder << "', item " << c.selected);
        ZavSpeedMenu::setConnectivityCheck([online = c.online] { return online; });
        AppProps::setStringProperty(AppProps::subKey("Paths"), "LameEncoder", c.encoder);
        w.getPlayList()->setSelectedIndex(c.selected);

        ZavSpeedMenu* menu = rightClick(w);
        QMenu* skins = openSubmenu(menu, "Skins...");
        ASSERT_TRUE(skins);
        EXPECT_EQ(item(skins, "Select web skin...")->isEnabled(), c.webItems);
        EXPECT_EQ(item(skins, "Create new skin...")->isEnabled(), c.webItems);
        EXPECT_TRUE(item(skins, "Select local skin...")->isEnabled());
        skins->hide();
        QMenu* effects = openSubmenu(menu, "Sound effects...");
        ASSERT_TRUE(effects);
        EXPECT_EQ(item(effects, "Select web sound...")->isEnabled(), c.webItems);
        effects->hide();
        QMenu* exports = openSubmenu(menu, "Export");
        ASSERT_TRUE(exports);
        EXPECT_TRUE(item(exports, "Save to file...")->isEnabled());
        EXPECT_EQ(item(exports, "Save as MP3 file...")->isEnabled(), c.saveAsMp3);
        if (c.saveAsMp3 && c.selected == 2)
            saveGrab(*exports, "SoundDialogQuickMenuTest-export");
        menu->hide();
    }
}

// Unticked, "Display as default" sends 42, which makes the window's skin the default; the next
// time the menu opens it is ticked, and a click sends -42.
TEST_F(SoundDialogQuickMenuTest, DisplayAsDefaultTwiceSends42ThenMinus42)
{
    const QUuid other("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    installDefaultSkin(other,
        "title=Other\r\nversion=2.0\r\ncolor.display.foreground=F0F0F0\r\ncolor.display.background="
        "203040\r\n");
    {
        // a.wav carries that skin as its own.
        auto store = SoundTrackFactory::getDefaultFactory()->getStore();
        const ISoundTrackPtr sound = SoundTrack::createFromFile(FileInfo::create(voice + "/a.wav"), store);
        sound->setSkinId(other);
        store->saveHeader(sound, false);
    }
    TFoSoundDialog2& w = open();
    ASSERT_EQ(w.skin().SkinId(), other);
    // The built-in skin becomes the default; the window keeps the sound's own.
    w.executeAction(42, false);
    ASSERT_EQ(ZavSkinProvider::getDefaultSkinId(), ZavSkin::defaultSkinId());
    ASSERT_EQ(w.skin().SkinId(), other);

    PostedActions posted(w);
    const struct {
        bool tickedBefore;
        int sent;
        QUuid defaultAfter;
    } clicks[] = { { false, 42, other }, { true, -42, ZavSkin::defaultSkinId() } };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.sent);
        ZavSpeedMenu* menu = rightClick(w);
        QMenu* skins = openSubmenu(menu, "Skins...");
        ASSERT_TRUE(skins);
        QAction* asDefault = item(skins, "Display as default");
        EXPECT_EQ(asDefault->isChecked(), click.tickedBefore);
        ASSERT_TRUE(asDefault->isEnabled());
        saveGrab(*skins, QStringLiteral("SoundDialogQuickMenuTest-skins-%1").arg(click.sent));
        QTest::mouseClick(skins, Qt::LeftButton, {}, skins->actionGeometry(asDefault).center());
        EXPECT_EQ(ZavSkinProvider::getDefaultSkinId(),
            click.defaultAfter == other ? ZavSkin::defaultSkinId() : other)
            << "the action waits for its message";
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(posted.actions.back(), click.sent);
        EXPECT_EQ(ZavSkinProvider::getDefaultSkinId(), click.defaultAfter);
        EXPECT_EQ(w.skin().SkinId(), other);
        menu->hide();
    }
    EXPECT_EQ(posted.actions, std::vector<int>({ 42, -42 }));
}
