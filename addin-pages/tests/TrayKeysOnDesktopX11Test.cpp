// The round head's tray used by the keyboard alone on a laptop's desktop (DesktopFixture.h): after
// a click on the head, Tab reaches every control of the open page and the tray's close and
// maximise boxes, Space and Return press them, and Escape or a second Alt+M close the tray.
#include "addin-pages/tests/DesktopFixture.h"

#include "addin-pages/AbstractPage.h"
#include "addin-pages/TranscribeEdit.h"
#include "addin-pages/TrayManager.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"

#include <QListWidget>
#include <set>

namespace {

const std::vector<std::string> kAltM { "keydown", "alt", "key", "m", "keyup", "alt" };

class TrayKeys : public DesktopTest {
public:
    // The head as the user leaves it after a click on an empty part of it.
    TFoSoundDialog2& clickedHead()
    {
        TFoSoundDialog2& head = openHead(QPoint(240, 100));
        EXPECT_TRUE(clickOn(head, head.geometry().topLeft() + QPoint(40, 80)));
        return head;
    }
    static bool press(const std::vector<std::string>& keys) { return WindowManager::pressKeys(keys); }
    // One Tab, once the focus has gone on (or after a second when it stays); the control that
    // has the focus then, none when it left the head.
    static QWidget* tab(TFoSoundDialog2& head)
    {
        QWidget* before = QApplication::focusWidget();
        EXPECT_TRUE(press({ "key", "Tab" }));
        processEventsUntil([&] { return QApplication::focusWidget() != before; }, 1000);
        QWidget* focused = QApplication::focusWidget();
        return focused && focused->window() == &head ? focused : nullptr;
    }
    // Tab until the control of that name has the focus; false when it never comes.
    static bool tabTo(TFoSoundDialog2& head, const char* name)
    {
        for (int presses = 0; presses < 80; ++presses) {
            QWidget* focused = QApplication::focusWidget();
            if (focused && focused->objectName() == QLatin1String(name))
                return true;
            if (!tab(head))
                return false;
        }
        return false;
    }
    static AbstractPage* activePage(TFoSoundDialog2& head)
    {
        AbstractPage* page = head.isTrayOpen() ? head.getTrayManager().getActivePage() : nullptr;
        return page && page->visible() ? page : nullptr;
    }
    static bool pageShows(TFoSoundDialog2& head, const char* pageClass)
    {
        return processEventsUntil(
            [&] {
                AbstractPage* page = activePage(head);
                return page && page->pageClassName() == QLatin1String(pageClass);
            },
            5000);
    }
    // The menu page, by Alt+M.
    static bool openMenu(TFoSoundDialog2& head) { return press(kAltM) && pageShows(head, "MenuPage"); }
    // A page of the menu, by Tab to its entry and a key on it.
    static bool openFromMenu(TFoSoundDialog2& head, int action, const char* key, const char* pageClass)
    {
        return openMenu(head) && tabTo(head, QStringLiteral("menuEntry%1").arg(action).toLatin1().constData())
            && press({ "key", key }) && pageShows(head, pageClass);
    }
    // The controls of the active page that Tab reaches (visible, enabled, with a Tab focus
    // policy), its own and those of its panels.
    static std::set<QWidget*> tabStopsOfPage(TFoSoundDialog2& head)
    {
        std::set<QWidget*> stops;
        AbstractPage* page = activePage(head);
        for (QObject* control : page ? page->components() : std::vector<QObject*>()) {
            auto* widget = qobject_cast<QWidget*>(control);
            if (!widget)
                continue;
            QList<QWidget*> inside { widget };
            inside += widget->findChildren<QWidget*>();
            for (QWidget* w : inside)
                if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                    stops.insert(w);
        }
        return stops;
    }
    static QString nameOf(const QWidget* w)
    {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    }
};

// How the user opens a page of the tray, and the controls of it that Tab must reach.
struct TrayPageRoad {
    const char* name;
    std::function<bool(TrayKeys&, TFoSoundDialog2&)> open;
    std::vector<const char*> controls; // by name, or the class name of one without
};

void PrintTo(const TrayPageRoad& road, std::ostream* out)
{
    *out << road.name;
}

class TrayPagesByTab : public TrayKeys, public ::testing::WithParamInterface<TrayPageRoad> { };

TEST_P(TrayPagesByTab, TabReachesEveryControlOfThePageAndTheTraysBoxes)
{
    const TrayPageRoad& road = GetParam();
    TFoSoundDialog2& head = clickedHead();
    // No help window for a take: this is about the tray's keys.
    head.getTrayManager().setHelpShower([](QWidget*, const QString&) {});
    ASSERT_TRUE(road.open(*this, head)) << road.name << " did not open";
    std::set<QWidget*> expected = tabStopsOfPage(head);
    QStringList missing;
    for (const char* name : road.controls) {
        QWidget* control = head.findChild<QWidget*>(QLatin1String(name));
        if (!control)
            for (QWidget* w : head.findChildren<QWidget*>())
                if (w->isVisible()
                    && QLatin1String(w->metaObject()->className()).endsWith(QLatin1String(name)))
                    control = w;
        ASSERT_TRUE(control && control->isVisible()) << name << " is not shown";
        expected.insert(control);
    }

    std::set<QWidget*> reached;
    if (QWidget* focused = QApplication::focusWidget())
        reached.insert(focused);
    for (int presses = 0; presses < int(expected.size()) + 30; ++presses) {
        QWidget* focused = tab(head);
        ASSERT_TRUE(focused) << "Tab left the window";
        reached.insert(focused);
        if (focused->objectName() == QLatin1String("imgTrayMaximize"))
            saveScreen(QStringLiteral("Desktop-TrayKeys-%1").arg(QLatin1String(road.name)));
    }
    for (QWidget* control : expected)
        if (!reached.count(control))
            missing << nameOf(control);
    EXPECT_TRUE(missing.isEmpty()) << "Tab never reaches "
                                   << missing.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(head.isTrayOpen());
    if (!SoundMgr::isIdleNow()) {
        SoundMgr::getInstance().stop();
        EXPECT_TRUE(processEventsUntil([] { return SoundMgr::isIdleNow(); }, 10000));
    }
}

const TrayPageRoad kTrayPageRoads[] = {
    { "Menu", [](TrayKeys&, TFoSoundDialog2& head) { return TrayKeys::openMenu(head); },
        { "menuEntry6", "menuEntry30", "menuEntry13", "menuEntry40", "menuEntry3", "menuEntry60",
            "menuEntry2", "menuEntry7", "menuEntry70", "menuEntry901", "menuEntry71", "imgTrayClose",
            "imgTrayMaximize" } },
    { "VoiceMessages",
        [](TrayKeys&, TFoSoundDialog2& head) {
            return TrayKeys::openFromMenu(head, 2, "space", "DirectoryFileListPage");
        },
        { "btnChange", "listFiles", "imgTrayClose", "imgTrayMaximize" } },
    { "ChangeSkin",
        [](TrayKeys&, TFoSoundDialog2& head) {
            return TrayKeys::openFromMenu(head, 40, "Return", "SkinPage");
        },
        { "thumbSkins", "btnSkinChange", "btnSkinCreate", "imgTrayClose", "imgTrayMaximize" } },
    { "SpeechToText",
        [](TrayKeys&, TFoSoundDialog2& head) {
            // The head's speech-to-text button's action.
            head.executeAction(14, false);
            return TrayKeys::pageShows(head, "TranscriptionPage");
        },
        { "btnTranscribe", "btnPlay", "TranscribeEdit", "imgTrayClose", "imgTrayMaximize" } },
    { "Options",
        [](TrayKeys&, TFoSoundDialog2& head) {
            // The page a start that asks for the audio set-up opens.
            head.executeAction(15, false);
            return TrayKeys::pageShows(head, "OptionsPage");
        },
        { "btnCloseTray", "OzBiColorTabControl", "comboLang", "imgTrayClose", "imgTrayMaximize" } },
    { "Recording",
        [](TrayKeys&, TFoSoundDialog2& head) {
            return TrayKeys::press({ "keydown", "alt", "key", "r", "keyup", "alt" })
                && TrayKeys::pageShows(head, "RecordingPage");
        },
        { "OzBiColorTabControl", "edTitle", "edAuthor", "imgTrayClose", "imgTrayMaximize" } },
    { "RecordingPhotoTab",
        [](TrayKeys&, TFoSoundDialog2& head) {
            // The tab strip's arrow selects the tab beside the title's.
            return TrayKeys::press({ "keydown", "alt", "key", "r", "keyup", "alt" })
                && TrayKeys::pageShows(head, "RecordingPage") && TrayKeys::tabTo(head, "tabs")
                && TrayKeys::press({ "key", "Right" }) && processEventsUntil([&] {
                       auto* add = head.findChild<QWidget*>("btnImage");
                       return add && add->isVisible();
                   });
        },
        { "btnImage", "btnScreenshot", "btnGreetingCard", "imgTrayClose", "imgTrayMaximize" } },
};

INSTANTIATE_TEST_SUITE_P(Pages, TrayPagesByTab, ::testing::ValuesIn(kTrayPageRoads),
    [](const ::testing::TestParamInfo<TrayPageRoad>& info) { return std::string(info.param.name); });

// A control reached by Tab and pressed with Space or Return does what a click on it does.
struct TrayPress {
    const char* name;
    std::function<bool(TrayKeys&, TFoSoundDialog2&)> open;
    const char* control;
    std::vector<std::string> keys;
    std::function<bool(TrayKeys&, TFoSoundDialog2&)> done;
};

void PrintTo(const TrayPress& press, std::ostream* out)
{
    *out << press.name;
}

class TrayControlsByKeys : public TrayKeys, public ::testing::WithParamInterface<TrayPress> { };

TEST_P(TrayControlsByKeys, SpaceOrReturnDoesWhatAClickDoes)
{
    const TrayPress& p = GetParam();
    TFoSoundDialog2& head = clickedHead();
    ASSERT_TRUE(p.open(*this, head));
    ASSERT_TRUE(tabTo(head, p.control)) << p.control << " is no Tab stop";
    saveScreen(QStringLiteral("Desktop-TrayPress-%1").arg(QLatin1String(p.name)));
    ASSERT_TRUE(press(p.keys));
    EXPECT_TRUE(processEventsUntil([&] { return p.done(*this, head); }, 5000));
}

bool openMenuRoad(TrayKeys&, TFoSoundDialog2& head)
{
    return TrayKeys::openMenu(head);
}

bool openFolderPageRoad(TrayKeys&, TFoSoundDialog2& head)
{
    return TrayKeys::openFromMenu(head, 2, "space", "DirectoryFileListPage");
}

const TrayPress kTrayPresses[] = {
    { "VoiceMessagesEntryBySpace", openMenuRoad, "menuEntry2", { "key", "space" },
        [](TrayKeys&, TFoSoundDialog2& head) { return TrayKeys::pageShows(head, "DirectoryFileListPage"); } },
    { "ChangeSkinEntryByReturn", openMenuRoad, "menuEntry40", { "key", "Return" },
        [](TrayKeys&, TFoSoundDialog2& head) { return TrayKeys::pageShows(head, "SkinPage"); } },
    { "CloseBoxBySpace", openMenuRoad, "imgTrayClose", { "key", "space" },
        [](TrayKeys&, TFoSoundDialog2& head) { return !head.isTrayOpen(); } },
    { "MaximiseBoxByReturn", openMenuRoad, "imgTrayMaximize", { "key", "Return" },
        [](TrayKeys&, TFoSoundDialog2& head) { return head.isMaximized(); } },
    { "FileRowBySpace", openFolderPageRoad, "listFiles", { "key", "Down", "key", "space" },
        [](TrayKeys&, TFoSoundDialog2& head) {
            auto* list = head.findChild<QListWidget*>("listFiles");
            const ISoundTrackPtr sound = head.getSound();
            return list && list->currentRow() == 1 && sound
                && sound->getClassification()->Name() == list->item(1)->text();
        } },
};

INSTANTIATE_TEST_SUITE_P(Controls, TrayControlsByKeys, ::testing::ValuesIn(kTrayPresses),
    [](const ::testing::TestParamInfo<TrayPress>& info) { return std::string(info.param.name); });

// Escape closes the tray, wherever in it the focus is; a second Alt+M closes the menu the first
// one opened.
struct TrayClosing {
    const char* name;
    std::function<bool(TrayKeys&, TFoSoundDialog2&)> open;
    std::vector<std::string> keys;
};

void PrintTo(const TrayClosing& closing, std::ostream* out)
{
    *out << closing.name;
}

class TrayClosingByKeys : public TrayKeys, public ::testing::WithParamInterface<TrayClosing> { };

TEST_P(TrayClosingByKeys, TheKeyClosesTheTray)
{
    const TrayClosing& c = GetParam();
    TFoSoundDialog2& head = clickedHead();
    ASSERT_TRUE(c.open(*this, head));
    ASSERT_TRUE(press(c.keys));
    EXPECT_TRUE(processEventsUntil([&] { return !head.isTrayOpen(); }, 5000)) << "the tray stays open";
    saveScreen(QStringLiteral("Desktop-TrayClosed-%1").arg(QLatin1String(c.name)));
    EXPECT_TRUE(head.isVisible()) << "the key closed the window";
}

const TrayClosing kTrayClosings[] = {
    { "EscapeOnTheMenu", openMenuRoad, { "key", "Escape" } },
    { "EscapeOnTheFileList", openFolderPageRoad, { "key", "Escape" } },
    { "AltMAgain", openMenuRoad, kAltM },
};

INSTANTIATE_TEST_SUITE_P(Keys, TrayClosingByKeys, ::testing::ValuesIn(kTrayClosings),
    [](const ::testing::TestParamInfo<TrayClosing>& info) { return std::string(info.param.name); });

} // namespace
