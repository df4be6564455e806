// The main window on a laptop's desktop (DesktopFixture.h), used as a user uses it: its Files and
// Transcribe panels open inside the work area also after the photo frame grew the window, the
// wizards its tiles open take the keys, and the Title and Speaker fields a click opens take what
// is typed next.
#include "addin-pages/tests/DesktopFixture.h"

#include "common/FileInfo.h"
#include "shell/PanelLayout.h"
#include "shell/TfrDirectoryList.h"
#include "shell/TfrFoto.h"
#include "shell/TfrSoundRecMain.h"
#include "shell/TfrTopMenu.h"
#include "shell/TfrTranscribe.h"
#include "sounds/ISoundStore.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"
#include "wizards/TfoWizard.h"
#include "wizards/WindowWizardLauncher.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace {

class MainWindowOnDesktop : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        WindowWizardLauncher::install();
    }
    void TearDown() override
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<TfoWizard*>(window))
                delete window;
        WizardLauncher::setInstance(nullptr);
        DesktopTest::TearDown();
    }

    // A tile of the main window's top menu by the action it runs.
    QToolButton& tile(int action) const
    {
        auto* button = mainWindow->topMenu()->findChild<QToolButton*>(QStringLiteral("button%1").arg(action));
        EXPECT_TRUE(button && button->isVisible() && button->isEnabled()) << "tile " << action;
        return *button;
    }
    // The window is as the window manager framed it: nothing of a resize still on its way.
    bool framedAsItIs() const
    {
        return WindowManager::frameOf(idOf(*mainWindow)) == mainWindow->frameGeometry();
    }
    static QRect onScreen(const QWidget& control)
    {
        return QRect(control.mapToGlobal(QPoint(0, 0)), control.size());
    }
    // The wizard window the program shows, none before it shows one.
    static TfoWizard* shownWizard()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* wizard = qobject_cast<TfoWizard*>(window); wizard && wizard->isVisible())
                return wizard;
        return nullptr;
    }
};

// How the user comes to a panel: the Photos tile first (its photo frame grows the window to
// 940 x 660) or not, and then a click on a panel's header; perhaps maximised and restored after.
struct PanelRoad {
    const char* name;
    bool photosFirst;
    bool files; // the Files header, else the Transcribe header
    bool maximisedAndRestored;
};

void PrintTo(const PanelRoad& road, std::ostream* out)
{
    *out << road.name;
}

class PanelsOnDesktop : public MainWindowOnDesktop, public ::testing::WithParamInterface<PanelRoad> { };

TEST_P(PanelsOnDesktop, AnOpenedPanelAndTheWholeWindowStayInsideTheWorkArea)
{
    const PanelRoad& road = GetParam();
    TfoMainSquare& window = openMainWindow();
    if (road.photosFirst) {
        ASSERT_TRUE(clickOnControl(tile(ACTION_ADD_PHOTOS)));
        ASSERT_TRUE(processEventsUntil(
            [&] { return window.fotoFrame() && window.size() == QSize(940, 660) && framedAsItIs(); }, 5000))
            << "the photo frame did not grow the window: " << describe(window.geometry());
        ASSERT_TRUE(processEventsUntil([&] { return !dialogs->opensAsked.empty(); }, 5000))
            << "the Photos tile asks for photos";
    }
    const QSize beforePanel = window.size();
    QLabel& header = road.files ? *window.filesHeader() : *window.transcribeHeader();
    ASSERT_TRUE(clickOnControl(header));
    const auto panel = [&]() -> QWidget* {
        return road.files ? static_cast<QWidget*>(window.filesFrame())
                          : static_cast<QWidget*>(window.transcribeFrame());
    };
    const auto laidOut = [&] {
        return panel() && panel()->isVisible() && panel()->geometry().bottom() + 1 == window.height();
    };
    const auto settled = [&] { return laidOut() && framedAsItIs(); };
    ASSERT_TRUE(processEventsUntil(settled, 5000)) << "the panel did not open";
    if (road.maximisedAndRestored) {
        const QSize restored = window.size();
        ASSERT_TRUE(
            runProgramOk({ "wmctrl", "-i", "-r", idOf(window), "-b", "add,maximized_vert,maximized_horz" }));
        // (Qt may keep the borders of the restored frame in its frame geometry of a maximised
        // window: only the layout counts here.)
        ASSERT_TRUE(processEventsUntil([&] { return window.width() > 1300 && laidOut(); }, 5000))
            << "maximised to " << describe(window.geometry()) << ", panel " << describe(panel()->geometry());
        ASSERT_TRUE(runProgramOk(
            { "wmctrl", "-i", "-r", idOf(window), "-b", "remove,maximized_vert,maximized_horz" }));
        ASSERT_TRUE(processEventsUntil([&] { return window.size() == restored && settled(); }, 5000))
            << "restored to " << describe(window.geometry());
    }
    saveScreen(QStringLiteral("Desktop-Panel-%1").arg(QLatin1String(road.name)));

    const QRect frame = WindowManager::frameOf(idOf(window));
    EXPECT_TRUE(workArea.contains(frame))
        << "frame " << describe(frame) << ", work area " << describe(workArea);
    EXPECT_TRUE(workArea.contains(onScreen(*panel()))) << "panel " << describe(onScreen(*panel()));
    EXPECT_GE(panel()->height(), kLeastPanelGrowth) << "the panel shows its rows";
    // Photos, transport, headers and panel stand one below the other, none covering the next.
    std::vector<QWidget*> stack { window.transportFrame(), window.strip(), panel() };
    if (road.photosFirst)
        stack.insert(stack.begin(), window.fotoFrame());
    for (std::size_t i = 0; i + 1 < stack.size(); ++i) {
        EXPECT_TRUE(stack[i]->isVisible()) << stack[i]->objectName().toStdString();
        EXPECT_LE(stack[i]->geometry().bottom() + 1, stack[i + 1]->geometry().top())
            << stack[i]->objectName().toStdString() << " " << describe(stack[i]->geometry()) << " over "
            << stack[i + 1]->objectName().toStdString() << " " << describe(stack[i + 1]->geometry());
    }
    if (road.photosFirst) {
        EXPECT_GE(window.fotoFrame()->height(), kLeastPhotoHeight) << "the photos still show";
    }

    // Closed again, the panel gives back what the window grew by.
    ASSERT_TRUE(clickOnControl(header));
    EXPECT_TRUE(processEventsUntil(
        [&] { return !panel()->isVisible() && window.size() == beforePanel && framedAsItIs(); }, 5000))
        << "closed at " << describe(window.geometry()) << ", before " << beforePanel.width() << "x"
        << beforePanel.height();
}

const PanelRoad kPanelRoads[] = {
    { "FilesOnTheNewWindow", false, true, false },
    { "FilesAfterPhotos", true, true, false },
    { "TranscribeAfterPhotos", true, false, false },
    { "FilesAfterPhotosMaximisedAndRestored", true, true, true },
};

INSTANTIATE_TEST_SUITE_P(Roads, PanelsOnDesktop, ::testing::ValuesIn(kPanelRoads),
    [](const ::testing::TestParamInfo<PanelRoad>& info) { return std::string(info.param.name); });

// A wizard a tile opens, and the key that should close it.
struct WizardRoad {
    const char* name;
    int tileAction;
    std::vector<std::string> closingKeys;
};

void PrintTo(const WizardRoad& road, std::ostream* out)
{
    *out << road.name;
}

class WizardsOnDesktop : public MainWindowOnDesktop, public ::testing::WithParamInterface<WizardRoad> { };

TEST_P(WizardsOnDesktop, TheWizardTakesTheKeysAndItsKeysCloseOnlyIt)
{
    const WizardRoad& road = GetParam();
    TfoMainSquare& window = openMainWindow();
    ASSERT_TRUE(window.getSound()) << "a sound is selected";
    ASSERT_TRUE(clickOnControl(tile(road.tileAction)));
    QPointer<TfoWizard> wizard;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            wizard = shownWizard();
            return wizard && WindowManager::frameOf(idOf(*wizard)).isValid();
        },
        5000))
        << "no wizard";
    EXPECT_TRUE(processEventsUntil([&] { return wizard->isActiveWindow(); }, 5000))
        << "the wizard opened without the keyboard focus";
    saveScreen(QStringLiteral("Desktop-Wizard-%1").arg(QLatin1String(road.name)));

    ASSERT_TRUE(WindowManager::pressKeys(road.closingKeys));
    EXPECT_TRUE(processEventsUntil([&] { return !wizard || !wizard->isVisible(); }, 5000))
        << "the key did not close the wizard";
    EXPECT_TRUE(window.isVisible()) << "the key closed the main window";
    EXPECT_TRUE(WindowManager::frameOf(idOf(window)).isValid());
}

const std::vector<std::string> kEscape { "key", "Escape" };
const std::vector<std::string> kAltF4 { "keydown", "alt", "key", "F4", "keyup", "alt" };

const WizardRoad kWizardRoads[] = {
    { "OptionsEscape", ACTION_OPTIONS, kEscape },
    { "OptionsAltF4", ACTION_OPTIONS, kAltF4 },
    { "EditSoundEscape", ACTION_EDIT_SOUND, kEscape },
    { "EditSoundAltF4", ACTION_EDIT_SOUND, kAltF4 },
    { "FirstEmailEscape", ACTION_EMAIL, kEscape },
    { "FirstEmailAltF4", ACTION_EMAIL, kAltF4 },
};

INSTANTIATE_TEST_SUITE_P(Tiles, WizardsOnDesktop, ::testing::ValuesIn(kWizardRoads),
    [](const ::testing::TestParamInfo<WizardRoad>& info) { return std::string(info.param.name); });

// A wizard that opens while a take runs in the main window: Alt+F4 meant for the wizard closes
// the wizard, and the take goes on.
TEST_F(MainWindowOnDesktop, AltF4OnAWizardOpenedDuringATakeLeavesTheTakeRunning)
{
    TfoMainSquare& window = openMainWindow();
    ASSERT_TRUE(WindowManager::pressKeys({ "keydown", "alt", "key", "r", "keyup", "alt" }));
    SoundMgr& mgr = SoundMgr::getInstance();
    ASSERT_TRUE(processEventsUntil([&] { return mgr.State() && mgr.State()->isInTake(); }, 5000))
        << "Alt+R started no take";
    window.executeAction(ACTION_OPTIONS, false);
    QPointer<TfoWizard> wizard = shownWizard();
    ASSERT_TRUE(wizard);
    EXPECT_TRUE(processEventsUntil([&] { return wizard->isActiveWindow(); }, 5000));
    ASSERT_TRUE(WindowManager::pressKeys(kAltF4));
    EXPECT_TRUE(processEventsUntil([&] { return !wizard || !wizard->isVisible(); }, 5000));
    saveScreen(QStringLiteral("Desktop-Wizard-ClosedDuringATake"));
    EXPECT_TRUE(mgr.State() && mgr.State()->isInTake())
        << "the take was ended: " << (mgr.State() ? mgr.State()->className() : "no state");
    EXPECT_TRUE(window.isVisible());
    mgr.stop();
    EXPECT_TRUE(processEventsUntil([&] { return SoundMgr::isIdleNow(); }, 10000));
}

// A click on the title, its pencil or the speaker opens both fields, with the keyboard focus in
// the one clicked: what is typed next, up to Return, goes into the title or the speaker, and no
// tile of the window takes a key of it.
struct TitleRoad {
    const char* name;
    enum Clicked { TitleText, Pencil, SpeakerText } clicked;
    const char* speakerBefore; // written into the selected sound's file first
    const char* typed;
    const char* titleAfter;
    const char* speakerAfter;
};

void PrintTo(const TitleRoad& road, std::ostream* out)
{
    *out << road.name;
}

class TitleOnDesktop : public MainWindowOnDesktop, public ::testing::WithParamInterface<TitleRoad> { };

TEST_P(TitleOnDesktop, TheClickedFieldTakesWhatIsTyped)
{
    const TitleRoad& road = GetParam();
    if (*road.speakerBefore) {
        const ISoundTrackPtr stored = SoundTrack::createFromFile(
            FileInfo::create(voice + "/a.wav"), SoundTrackFactory::getDefaultFactory()->getStore());
        ASSERT_TRUE(stored && stored->getImplementation()->loadHeaderInfo());
        stored->setAuthor(QString::fromLatin1(road.speakerBefore));
        stored->getStore()->saveHeader(stored, false);
    }
    TfoMainSquare& window = openMainWindow();
    const ISoundTrackPtr sound = window.getSound();
    ASSERT_TRUE(sound && sound->getClassification()->Name() == QStringLiteral("a.wav"));
    TfrSoundRecMain& transport = *window.transportFrame();
    QWidget* const clicked[]
        = { transport.lblTitle, transport.findChild<QWidget*>("imgEdit"), transport.lblSpeaker };
    QLineEdit* field = road.clicked == TitleRoad::SpeakerText ? transport.edSpeaker : transport.edTitle;
    ASSERT_TRUE(clicked[road.clicked] && clicked[road.clicked]->isVisible());
    ASSERT_TRUE(clickOnControl(*clicked[road.clicked]));
    ASSERT_TRUE(field->isVisible()) << "the click opens the fields";
    EXPECT_TRUE(processEventsUntil([&] { return field->hasFocus(); }, 5000)) << "the field has no focus";
    saveScreen(QStringLiteral("Desktop-Title-%1").arg(QLatin1String(road.name)));

    ASSERT_TRUE(WindowManager::pressKeys({ "type", "--delay", "20", road.typed }));
    ASSERT_TRUE(WindowManager::pressKeys({ "key", "Return" }));
    EXPECT_TRUE(processEventsUntil(
        [&] {
            return sound->getTitle() == QLatin1String(road.titleAfter)
                && sound->getAuthor() == QLatin1String(road.speakerAfter);
        },
        5000))
        << "title " << sound->getTitle().toStdString() << ", speaker " << sound->getAuthor().toStdString();
    EXPECT_TRUE(dialogs->opensAsked.empty()) << "a key pressed the Photos tile";
    EXPECT_TRUE(dialogs->shown.empty()) << dialogs->shown.front().text.toStdString();
    EXPECT_TRUE(reports.isEmpty()) << reports.join(' ').toStdString();
}

const TitleRoad kTitleRoads[] = {
    { "TitleText", TitleRoad::TitleText, "", "Shopping list", "Shopping list", "" },
    { "Pencil", TitleRoad::Pencil, "", "Shopping list", "Shopping list", "" },
    { "SpeakerText", TitleRoad::SpeakerText, "Ann", " Lee", "", "Ann Lee" },
};

INSTANTIATE_TEST_SUITE_P(Fields, TitleOnDesktop, ::testing::ValuesIn(kTitleRoads),
    [](const ::testing::TestParamInfo<TitleRoad>& info) { return std::string(info.param.name); });

} // namespace
