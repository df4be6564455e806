/*
 * Drives the options page of the recorder window as a user would: it opens the window, shows the
 * page in the tray, clicks tabs, boxes and buttons, then checks both the controls and the stored
 * settings. The fixture registers the page factories first, because the tray finds the page by its
 * factory's name. Tests prove that nothing was stored by comparing the bytes of the user's
 * registry file before and after an action. Work that the program posts for later is awaited with
 * processEventsUntil. The verdict, layout and microphone list of the audio set-up are checked
 * without a window, through static functions.
 */
#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/AudioSetUpPanel.h"
#include "addin-pages/OptionsPage.h"
#include "addin-pages/PathPanel.h"
#include "addin-pages/SoundEffect.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/controls/OzBiColorTabControl.h"
#include "common/MurmexException.h"
#include "common/SharedCodeVariant.h"
#include "common/TGlob.h"
#include "common/Translation.h"
#include "platform/registry/Registry.h"
#include "shell/StartupResources.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SimplePlayList.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/RecordingWizardLauncher.h"
#include "testing/StandInBrowser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <filesystem>
#include <fstream>

namespace {

using platform::registry::Hive;
using platform::registry::Registry;

// A file that cannot be opened gives a marker text instead of an empty array, so a registry file
// that does not exist differs from an empty one, and two readings of a missing file still compare
// equal.
QByteArray fileBytes(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the whole machine-wide file, so the text must hold everything a test needs there. The
// folder is created first because ofstream does not create one, and the temporary stream is closed
// at the end of its statement, so the text is on disk when the function returns.
void writeMachineHive(const std::string& text)
{
    const std::filesystem::path file = Registry::hiveFile(Hive::LocalMachine);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The recorder window of the add-in with the window's own page factories, its tray open on the
// options page.
class OptionsPageTest : public SoundDialogWindowTest {
protected:
    // The order matters: the base fixture comes first, and the factory registry is emptied before
    // it is filled, so that it holds just this window's factories when openOptions() asks for one
    // by name.
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        setSharedCodeVariant(SharedCodeVariant::AddIn);
        AbstractPageFactory::clearRegistry();
        createRecorderWindowPageFactories();
        useModule("mso-word");
        launcher = RecordingWizardLauncher::install();
    }
    // The base goes first, then the pending deleteLater() calls are run by asking for that event
    // type, and only then do the factories go. The launcher, the language and the code variant are
    // process-wide, so they are put back for the tests that follow.
    void TearDown() override
    {
        SoundDialogWindowTest::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AbstractPageFactory::clearRegistry();
        WizardLauncher::setInstance(nullptr);
        setLanguage(QStringLiteral("en_US"));
        setSharedCodeVariant(SharedCodeVariant::MainProgram);
    }
    // Must run before control() or tabs(), which search the window opened here. Without an
    // argument a null playlist goes to open(); a test that cares about the playlist passes its
    // own.
    OptionsPage& openOptions(const IPlaylistPtr& playList = nullptr)
    {
        TFoSoundDialog2& w = open(playList);
        w.move(0, 0);
        auto* page
            = qobject_cast<OptionsPage*>(w.getTrayManager().showTray(QStringLiteral("OptionsPageFactory")));
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // Searches the whole widget tree by object name and type and gives null when nothing matches.
    // Tests use that null to tell that a panel has not been built yet, so a caller that reads
    // through the pointer must know that the control exists.
    template <class W = QWidget> W* control(const char* name)
    {
        return window->findChild<W*>(QLatin1String(name));
    }
    // The pixel height of a control's text as drawn.
    int textHeight(const char* name) { return QFontInfo(control(name)->font()).pixelSize(); }
    OzBiColorTabControl& tabs() { return *control<OzBiColorTabControl>("tabs"); }
    std::filesystem::path userHive() const { return Registry::hiveFile(Hive::CurrentUser); }

    // Takes the place of the real wizard launcher and notes each start in its started list, so a
    // test can check which wizard was asked for and by which window.
    std::shared_ptr<RecordingWizardLauncher> launcher;
};

} // namespace

// The four tabs as the user sees them; the Audio and Paths tabs are built at their first visit.
TEST_F(OptionsPageTest, ShowsFourTabsAndBuildsAudioAndPathsWhenFirstShown)
{
    openOptions();
    ASSERT_TRUE(window->isTrayOpen());
    EXPECT_EQ(tabs().Tabs(), (QStringList { "General", "Audio", "Formats", "Paths" }));
    EXPECT_EQ(tabs().TabIndex(), 0);
    // Null, not merely hidden: before the first visit these panels do not exist at all.
    EXPECT_EQ(control("panAudio"), nullptr);
    EXPECT_EQ(control("panPaths"), nullptr);
    EXPECT_TRUE(control("panGeneral")->isVisible());
    EXPECT_TRUE(control("comboLang")->isVisible());
    EXPECT_EQ(control<QLabel>("lblEdition")->text(), "Tellora " + AppProps::getApplicationVersion());
    saveGrab(*window, "OptionsPage-general");

    // Each row gives a tab, its panel, a control inside that panel and the name of the picture.
    // The last row returns to the first tab, so General is also checked after it has been hidden.
    const struct {
        int tab;
        const char* panel;
        const char* content;
        const char* grab;
    } visits[] = { { 1, "panAudio", "btnPlayback", "OptionsPage-audio" },
        { 2, "panMp3", "lboxFormats", "OptionsPage-formats" },
        { 3, "panPaths", "edPath1", "OptionsPage-paths" },
        { 0, "panGeneral", "comboLang", "OptionsPage-general-again" } };
    for (const auto& visit : visits) {
        SCOPED_TRACE(visit.tab);
        // The point is in the label's own coordinates, close to its left edge, so it hits the
        // label however short its text is.
        QTest::mouseClick(tabs().tabLabel(visit.tab), Qt::LeftButton, {}, QPoint(3, 8));
        ASSERT_EQ(tabs().TabIndex(), visit.tab);
        ASSERT_NE(control(visit.panel), nullptr);
        ASSERT_NE(control(visit.content), nullptr);
        EXPECT_TRUE(control(visit.content)->isVisible());
        // Just one panel may show at a time. A panel that is still null is skipped: on the first
        // round, with the Audio tab open, panPaths has not been built, while panGeneral must
        // already be hidden.
        for (const char* panel : { "panGeneral", "panAudio", "panMp3", "panPaths" })
            if (QWidget* widget = control(panel)) {
                EXPECT_EQ(widget->isVisible(), QLatin1String(panel) == QLatin1String(visit.panel)) << panel;
            }
        saveGrab(*window, visit.grab);
    }
    // Built once: a second visit shows the same panel.
    QWidget* audio = control("panAudio");
    // The loop ended on tab 0, so this click really leaves one tab and comes back to Audio.
    // Comparing the pointers shows that the panel was kept and not built anew.
    QTest::mouseClick(tabs().tabLabel(1), Qt::LeftButton, {}, QPoint(3, 8));
    EXPECT_EQ(control("panAudio"), audio);
}

TEST_F(OptionsPageTest, TheAudioTabPutsTheVoiceFolderInPlaceOfAnotherPlaylist)
{
    // A playlist of one track is not a folder playlist, which is the case where opening the audio
    // settings has to replace it.
    auto single = std::make_shared<SimplePlayList>(SoundMgr::getInstance().getTrackFactory()->newSoundTrack(
        TGlob {}, FileInfo::create(voice + "/a.wav"), nullptr));
    OptionsPage& page = openOptions(single);
    ASSERT_EQ(window->getPlayList(), single);
    page.activateAudioSettings();
    EXPECT_EQ(tabs().TabIndex(), 1);
    ASSERT_NE(control("panAudio"), nullptr);
    EXPECT_EQ(window->getPlayList()->getClassName(), "DirectoryPlayList");
    EXPECT_EQ(folderOf(window->getPlayList()), QDir(voice).canonicalPath());

    // A folder playlist stays.
    window.reset();
    // Runs the deletions still waiting from the first window before the second opens, as no event
    // loop is running here to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The folder is dir and not the voice folder, so a playlist replaced by mistake could not pass
    // for this one. The check below compares the pointers, so an equal copy would fail too.
    auto other = std::make_shared<DirectoryPlayList>(DirectoryInfo::create(dir));
    openOptions(other).activateAudioSettings();
    EXPECT_EQ(window->getPlayList(), other);
}

TEST_F(OptionsPageTest, ALanguageChangeRetranslatesAndDropsTheCataloguePages)
{
    setNoHints(false);
    // Both catalogue pages are written as files of one byte; only whether they exist matters. They
    // must survive choosing the current language and vanish with a real change.
    const QString skinList = ZavSkinProvider::getInstance().SkinDir()->FullName() + "/skinlist.html";
    const QString sounds = SoundEffect::getEffectsDir()->FullName() + "/sounds.html";
    EXPECT_TRUE(sounds.endsWith("/Tellora/Sounds/sounds.html"));
    for (const QString& page : { skinList, sounds })
        testing_support::writeFileBytes(page.toStdString(), { 'x' });
    openOptions();
    auto* combo = control<QComboBox>("comboLang");
    ASSERT_EQ(combo->currentText(), "English");

    // The language in use: nothing changes.
    const QByteArray before = fileBytes(userHive());
    // Emitting the signal by hand runs the connected handlers as a pick by the user would, but
    // leaves the combo's own current index where it was.
    combo->activated(combo->currentIndex());
    EXPECT_TRUE(QFile::exists(skinList));
    EXPECT_TRUE(QFile::exists(sounds));
    EXPECT_EQ(fileBytes(userHive()), before);

    combo->activated(combo->findText("Deutsch"));
    EXPECT_FALSE(QFile::exists(skinList));
    EXPECT_FALSE(QFile::exists(sounds));
    EXPECT_EQ(AppProps::getPreferredLanguage(), "de_DE");
    EXPECT_EQ(control<QLabel>("lblPage")->text(), "Optionen");
    EXPECT_EQ(tabs().Tabs().first(), "Allgemein");
    EXPECT_EQ(tabs().TabIndex(), 0);
    // The head too.
    EXPECT_EQ(control("btnStop")->toolTip(), "Stopp ALT+S");
    saveGrab(*window, "OptionsPage-deutsch");
}

TEST_F(OptionsPageTest, Mp3WithoutAnEncoderStartsTheEncoderWizardAndStoresNothing)
{
    // WMA is stored first so that the list opens on row 1. The rows used here are 0 for compressed
    // WAV, 1 for WMA and 2 for MP3, and a click on row 2 is therefore a real change.
    AppProps::setPreferredAudioFormat("default", tafWma);
    openOptions();
    auto* formats = control<QListWidget>("lboxFormats");
    ASSERT_EQ(formats->count(), 3);
    EXPECT_EQ(formats->item(2)->text(), "MP3 (.mp3) (requires MP3 encoder v.3.98)");
    EXPECT_EQ(formats->currentRow(), 1);
    ASSERT_NE(control("btnMp3Path"), nullptr);

    QTest::mouseClick(tabs().tabLabel(2), Qt::LeftButton, {}, QPoint(3, 8));
    // Read after the page is open and the tab is chosen, so that whatever those steps may write is
    // not mistaken for an effect of the click on MP3.
    const QByteArray before = fileBytes(userHive());
    // An item view takes its mouse events on the viewport, and visualItemRect() answers in the
    // viewport's coordinates, so both must be used together.
    QTest::mouseClick(
        formats->viewport(), Qt::LeftButton, {}, formats->visualItemRect(formats->item(2)).center());
    ASSERT_EQ(launcher->started.size(), 1u);
    EXPECT_EQ(launcher->started[0].variant, wpGetLame);
    EXPECT_EQ(launcher->started[0].owner, window.get());
    // The tray does not have to be closed when the click returns, so the test lets events run
    // until it is.
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return !window->isTrayOpen(); }));
    EXPECT_EQ(fileBytes(userHive()), before);

    // The two formats that need no encoder are stored at once.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    openOptions();
    // The list found earlier went away with its window, so the pointer has to be fetched again.
    formats = control<QListWidget>("lboxFormats");
    QTest::mouseClick(tabs().tabLabel(2), Qt::LeftButton, {}, QPoint(3, 8));
    QTest::mouseClick(
        formats->viewport(), Qt::LeftButton, {}, formats->visualItemRect(formats->item(0)).center());
    EXPECT_EQ(AppProps::getPreferredAudioFormat("default"), tafAdpcm);
}

TEST_F(OptionsPageTest, WithAnEncoderMp3IsChosenAtOnce)
{
    // The file holds a single zero byte and could not be loaded as a library. A stored path to an
    // existing file is enough here for the page to drop the note about the encoder and the button
    // for its path.
    const QString lame = dir + "/libmp3lame.so.0";
    testing_support::writeFileBytes(lame.toStdString(), { 0 });
    AppProps::setLameEncoderPath(FileInfo::create(lame));
    AppProps::setPreferredAudioFormat("default", tafWma);
    openOptions();
    auto* formats = control<QListWidget>("lboxFormats");
    EXPECT_EQ(formats->item(2)->text(), "MP3 (.mp3)");
    EXPECT_EQ(control("btnMp3Path"), nullptr);
    QTest::mouseClick(tabs().tabLabel(2), Qt::LeftButton, {}, QPoint(3, 8));
    QTest::mouseClick(
        formats->viewport(), Qt::LeftButton, {}, formats->visualItemRect(formats->item(2)).center());
    EXPECT_EQ(AppProps::getPreferredAudioFormat("default"), tafMp3);
    EXPECT_TRUE(launcher->started.empty());
}

// A stored plain WAV is what the recording options write as compressed WAV: the page shows it so.
TEST_F(OptionsPageTest, AStoredWavFormatBuildsThePage)
{
    AppProps::setPreferredAudioFormat("default", tafWav);
    openOptions();
    ASSERT_NE(control<QListWidget>("lboxFormats"), nullptr);
    EXPECT_EQ(control<QListWidget>("lboxFormats")->currentRow(), 0);
    EXPECT_TRUE(reports.empty());
    // A format without a row gives -1, which is also the number Qt uses for no current row.
    EXPECT_EQ(OptionsPage::formatItemOf(TAudioFormat(7)), -1);
}

// Large fonts choose the installed large-fonts skin, whose texts are larger at once; turning
// them off gives back the skin the user had.
TEST_F(OptionsPageTest, LargeFontsOnAndOff)
{
    const QString root = AppProps::rootKey();
    const QUuid green("{6C1E2F0A-93B4-4D8E-A1F2-5B7C9D0E3F41}");
    writeLocalSkin(green, "title=Green\r\nversion=2.0\r\ncolor.tray.background=306030\r\n");
    AppProps::setDefaultSkin(green);
    // Dropped after the skin is written and made the default, and before the window opens, so that
    // the provider the window asks for starts with both in place.
    ZavSkinProvider::freeInstance();
    openOptions();
    ASSERT_EQ(window->skin().SkinId(), green);
    auto* large = control<QCheckBox>("checkLargeFonts");
    // The heights are kept to be compared later, so the test needs no fixed pixel sizes. They must
    // grow with large fonts and return to exactly these values.
    const int labelBefore = textHeight("lblLang");
    const int titleBefore = textHeight("lblTitle");
    saveGrab(*window, "OptionsPage-before-large-fonts");
    EXPECT_FALSE(large->isChecked());

    large->click();
    // The fallback of -1 is neither on (1) nor off (0), so a value that was never written fails
    // the check instead of passing as off.
    EXPECT_EQ(AppProps::getIntegerProperty(root, "AccessibilityLevel", -1), 1);
    EXPECT_EQ(QUuid(AppProps::getDefaultSkin()), ZavSkinProvider::largeFontsSkinId());
    ASSERT_NE(ZavSkinProvider::getInstance().findSkinFile(ZavSkinProvider::largeFontsSkinId()), nullptr)
        << "the large-fonts skin is installed";
    EXPECT_EQ(window->skin().SkinId(), ZavSkinProvider::largeFontsSkinId());
    EXPECT_EQ(ZavSkinProvider::getInstance().getDefaultSkin().SkinId(), ZavSkinProvider::largeFontsSkinId());
    EXPECT_GT(textHeight("lblLang"), labelBefore);
    EXPECT_GT(textHeight("lblTitle"), titleBefore);
    EXPECT_EQ(large->text(), QString()) << "the change shows at once: nothing asks for a restart";
    saveGrab(*window, "OptionsPage-large-fonts");

    // Shown again, the page tells the choice as it stands now, not as it stood at start.
    window->getTrayManager().showTray(QStringLiteral("MenuPageFactory"));
    // The page that was just replaced may still be waiting for its deletion. Without this step the
    // search below could find two boxes of the same name, and the old pointer in large must not be
    // used from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* shownAgain
        = qobject_cast<OptionsPage*>(window->getTrayManager().showTray(QStringLiteral("OptionsPageFactory")));
    ASSERT_NE(shownAgain, nullptr);
    const auto boxes = window->findChildren<QCheckBox*>(QStringLiteral("checkLargeFonts"));
    ASSERT_EQ(boxes.size(), 1) << "the page shown before is gone";
    large = boxes.front();
    EXPECT_TRUE(large->isChecked());

    large->click();
    // Switching off stores 0 and does not remove the value; with the value gone the fallback of -1
    // would show.
    EXPECT_EQ(AppProps::getIntegerProperty(root, "AccessibilityLevel", -1), 0);
    EXPECT_EQ(QUuid(AppProps::getDefaultSkin()), green);
    EXPECT_EQ(window->skin().SkinId(), green);
    EXPECT_EQ(textHeight("lblLang"), labelBefore);
    EXPECT_EQ(textHeight("lblTitle"), titleBefore);
}

TEST_F(OptionsPageTest, WebmailAndDefaultSkinAreStoredAtOnce)
{
    openOptions();
    auto* webmail = control<QCheckBox>("checkWebmail");
    EXPECT_EQ(webmail->text(), "I use webmail (Hotmail, GMail, Yahoo mail etc.)");
    webmail->click();
    EXPECT_TRUE(AppProps::useWebmail());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_TRUE(
        dialogs->shown[0].text.contains("\r\n\r\nWhat you need to do in your browser: \r\nSelect the field"));
    webmail->click();
    EXPECT_FALSE(AppProps::useWebmail());
    // Still one dialog: the advice comes when the box is ticked and not when it is unticked.
    EXPECT_EQ(dialogs->shown.size(), 1u);

    auto* skin = control<QCheckBox>("checkSkin");
    ASSERT_TRUE(skin->isChecked());
    skin->click();
    EXPECT_FALSE(AppProps::getAutoAttachSkin());
}

// The encoder the machine's administrator set up stays: unticking MP3 support beeps and ticks the
// box again; without it, MP3 gives way to WMA everywhere.
TEST_F(OptionsPageTest, UntickingMp3SupportKeepsAMachineWideEncoder)
{
    const QString lame = dir + "/libmp3lame.so.0";
    testing_support::writeFileBytes(lame.toStdString(), { 0 });
    // Must be written before the page opens, so that the encoder is already known from the
    // machine-wide settings when the box gets its state.
    writeMachineHive(
        "[Software\\Brellion\\Tellora\\Paths]\n\"LameEncoder\"=str:\"" + lame.toStdString() + "\"\n");
    AppProps::setPreferredAudioFormat("email", tafMp3);
    openOptions();
    auto* enable = control<QCheckBox>("checkEnableMp3");
    ASSERT_TRUE(enable->isChecked());
    EXPECT_FALSE(enable->isVisible());
    // click() works on a button that is enabled even when it is not visible, so the hidden box can
    // be driven without opening its tab.
    enable->click();
    EXPECT_EQ(dialogs->beeps, 1);
    EXPECT_TRUE(enable->isChecked());
    EXPECT_EQ(AppProps::getPreferredAudioFormat("email"), tafMp3);

    // The same encoder file now comes from the user's own settings instead of the machine's.
    // Unticking may therefore clear the path, and the e-mail format falls from MP3 to WMA; the
    // count of beeps stays at 1.
    std::filesystem::remove(Registry::hiveFile(Hive::LocalMachine));
    AppProps::setLameEncoderPath(FileInfo::create(lame));
    enable->click();
    EXPECT_FALSE(enable->isChecked());
    EXPECT_EQ(dialogs->beeps, 1);
    EXPECT_EQ(AppProps::getLameEncoderPath(), nullptr);
    EXPECT_EQ(AppProps::getPreferredAudioFormat("email"), tafWma);
    EXPECT_FALSE(control<QCheckBox>("checkMp3Emails")->isChecked());
}

TEST_F(OptionsPageTest, TheEncoderPageOpensOnTheCatalogueSite)
{
    // Has to stand before the click, so that the address is recorded in its opened list.
    StandInBrowser browser;
    openOptions();
    QTest::mouseClick(tabs().tabLabel(2), Qt::LeftButton, {}, QPoint(3, 8));
    auto* web = control<TOzSpeedButton>("btnMp3Web");
    EXPECT_EQ(web->Caption(), "Find Mp3 encoder on the web…");
    web->click();
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return !browser.opened.isEmpty(); }));
    EXPECT_TRUE(browser.opened.first().toString().endsWith("/lame-mp3.php"));
}

// --- Paths ---------------------------------------------------------------------------------

TEST_F(OptionsPageTest, ANewFolderIsStoredAndNeedsARestart)
{
    const QString chosen = dir + "/elsewhere";
    QDir().mkpath(chosen);
    // A second way into the voice folder, used below to show that folders are compared by where
    // they lead and not by their spelling.
    QFile::link(voice, dir + "/voice-link");
    AppProps::setStringProperty(AppProps::subKey("Paths"), "NotesDirectory", voice);
    openOptions();
    QTest::mouseClick(tabs().tabLabel(3), Qt::LeftButton, {}, QPoint(3, 8));
    auto* edit = control<QLineEdit>("edPath1");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), voice);
    EXPECT_EQ(control<QLineEdit>("edPath2")->text(), "");
    // Typing cannot change a folder that is not stored.
    for (const char* name : { "edPath1", "edPath2", "edPath3" }) {
        auto* field = control<QLineEdit>(name);
        const QString shown = field->text();
        QTest::keyClicks(field, "typed");
        EXPECT_EQ(field->text(), shown) << name;
    }

    // The same folder, as shown and through a symbolic link: nothing is written or said.
    const QByteArray before = fileBytes(userHive());
    dialogs->directoryAnswers = { voice, dir + "/voice-link", dir + "/voice/" };
    for (int i = 0; i < 3; ++i)
        control<TOzSpeedButton>("btnPath1")->click();
    // Each click must have used up one answer. Without this check, an unchanged registry file
    // could also mean that the buttons never opened the dialog.
    EXPECT_EQ(dialogs->directoryAnswers.size(), 0u);
    EXPECT_EQ(fileBytes(userHive()), before);
    EXPECT_TRUE(reports.empty());

    // Another letter case is another folder here.
    const QString upper = dir + "/VOICE";
    QDir().mkpath(upper);
    const struct {
        const char* button;
        const char* value;
        QString folder;
    } changes[] = { { "btnPath1", "NotesDirectory", upper }, { "btnPath2", "FotoDirectory", chosen },
        { "btnPath3", "DiaryDirectory", chosen } };
    // Each row differs from what its field holds: the first goes from voice to VOICE, the other
    // two from their earlier folder to the new one. Reports are cleared on each round so that
    // exactly one message is counted per change.
    for (const auto& change : changes) {
        SCOPED_TRACE(change.value);
        reports.clear();
        dialogs->directoryAnswers = { change.folder };
        control<TOzSpeedButton>(change.button)->click();
        EXPECT_EQ(AppProps::getStringProperty(AppProps::subKey("Paths"), change.value), change.folder);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].text, "Please close and re-open this program for changes to take effect.");
        // Level 0 is not a warning; the recording page fixture collects level 1 as warnings.
        EXPECT_EQ(reports[0].level, 0);
    }
    EXPECT_EQ(edit->text(), upper);
    // A cancelled dialog changes nothing.
    dialogs->directoryAnswers = { QString() };
    control<TOzSpeedButton>("btnPath1")->click();
    EXPECT_EQ(edit->text(), upper);

    // The numbers follow the controls, edPath1 to edPath3, so 0 and 4 are the nearest values
    // outside the range on either side.
    EXPECT_THROW(PathPanel::pathValueName(4), Exception);
    EXPECT_THROW(PathPanel::pathValueName(0), Exception);
}

// --- The audio set-up ------------------------------------------------------------------------

TEST(AudioSetUpVerdict, JudgesTheLoudestSampleOfTheTake)
{
    const QString tooLow = "Microphone levels are too low. Is your microphone connected and turned on? Click "
                           "'Microphone setup', select the microphone and then increase its volume/level.";
    const QString success = "Success: Microphone is properly set up. Click the 'Done' button to finish.";
    const auto improvable = [](const char* boost) {
        return QString("The volume of your recording could be improved. Click 'Microphone setup', select the "
                       "microphone and then increase its volume/level. Or increase the boost factor (see "
                       "below) to %1.")
            .arg(boost);
    };
    // The cases sit on the limits. An amplitude of 999 is too low, 1000 to 8999 can be improved,
    // and 9000 is a success. The suggested boost falls as the sample gets louder, from 6.0 at 1000
    // to 1.0 at 8999. A take of 0.01 seconds or less gets no verdict whatever its amplitude, while
    // 0.0101 seconds is long enough.
    const struct {
        double seconds;
        int amplitude;
        QString text;
    } cases[] = {
        { 2.0, 999, tooLow },
        { 2.0, 0, tooLow },
        { 2.0, 1000, improvable("6.0") },
        { 2.0, 2000, improvable("4.4") },
        { 2.0, 5000, improvable("1.8") },
        { 2.0, 8999, improvable("1.0") },
        { 2.0, 9000, success },
        { 2.0, 32767, success },
        { 0.01, 9000, "" },
        { 0.005, 500, "" },
        { 0.0101, 9000, success },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, " << c.amplitude);
        EXPECT_EQ(AudioSetUpPanel::levelVerdict(c.seconds, c.amplitude), c.text);
    }
}

TEST(AudioSetUpLayout, TheMemoStandsAtTheUsersStep)
{
    // Where the memo lies between the rows: after the instructions, above a row, below a row.
    const struct {
        AudioSetupPhase phase;
        int memo;
        // Names the row that the memo stands above, that is, the first row below it.
        const char* above;
    } cases[] = {
        { aspInit, 25, "speakers" },
        { aspPlaybackStarted, 50, "play1" },
        { aspPlaybackStopped, 158, "rec1" },
        { aspRecordingStarted, 158, "rec1" },
        { aspRecordingStopped, 184, "rec2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.phase));
        const AudioSetUpPanel::Layout l = AudioSetUpPanel::layoutFor(c.phase);
        EXPECT_EQ(l.memo, c.memo);
        const std::pair<const char*, int> rows[] = { { "speakers", l.speakers }, { "play1", l.play1 },
            { "play2", l.play2 }, { "rec1", l.rec1 }, { "rec2", l.rec2 } };
        // For aspPlaybackStarted the memo is at 50, so play1 must start at 50 + 55 + 7 = 112. For
        // aspInit it is at 25 and speakers starts at 25 + 55 = 80. Each row counts as 16 pixels
        // high: play2 at 76 ends at 92, well above a memo at 158.
        for (const auto& [name, top] : rows) {
            // The row right below the memo starts 7 pixels (0 for the section title) after its 55.
            if (QLatin1String(name) == QLatin1String(c.above)) {
                EXPECT_EQ(top, l.memo + 55 + (c.phase == aspInit ? 0 : 7)) << name;
            }
            // No row lies under the memo.
            EXPECT_TRUE(top + 16 <= l.memo || top >= l.memo + 55) << name;
        }
        EXPECT_EQ(l.microphoneList, l.microphone + 25);
        EXPECT_EQ(l.boost, l.rec3 + 21);
    }
    // Without the memo between them the rows keep their steps: 10 between rows.
    const AudioSetUpPanel::Layout rest = AudioSetUpPanel::layoutFor(aspPlaybackStopped);
    // In this phase the memo is at 158, below these three rows, so they keep their resting places.
    // A row of 16 pixels and a gap of 10 make the step of 26 from play1 at 50 to play2 at 76.
    EXPECT_EQ(rest.speakers, 25);
    EXPECT_EQ(rest.play1, 50);
    EXPECT_EQ(rest.play2, 76);
    EXPECT_EQ(rest.rec2, rest.rec1 + 26);
}

TEST(AudioSetUpMicrophones, DefaultTheDevicesAndNone)
{
    // With no device there is nothing a default could refer to, so DEFAULT is left out and NONE
    // stands alone.
    EXPECT_EQ(AudioSetUpPanel::microphoneItems({}), QStringList { "NONE" });
    EXPECT_EQ(AudioSetUpPanel::microphoneItems({ "Test_Microphone", "USB" }),
        (QStringList { "DEFAULT", "Test_Microphone", "USB", "NONE" }));
}

TEST_F(OptionsPageTest, AChosenMicrophoneIsStored)
{
    openOptions().activateAudioSettings();
    auto* combo = control<QComboBox>("comboMicrophone");
    ASSERT_NE(combo, nullptr);
    ASSERT_GE(combo->count(), 1);
    EXPECT_EQ(combo->itemText(combo->count() - 1), "NONE");
    // NONE is the last entry whatever devices the machine has, so the test does not depend on its
    // hardware.
    combo->activated(combo->count() - 1);
    EXPECT_EQ(AppProps::getCaptureDevice(), "NONE");
}

// The test recording over the fake component: the take starts without a second click, is named
// "Microphone test", and its loudest sample gives the verdict. With instant recording the take
// runs at once and the page never sees it stand ready: it is named all the same.
TEST_F(OptionsPageTest, TheTestRecordingStartsAtOnceAndEndsWithAVerdict)
{
    for (const bool instant : { false, true }) {
        SCOPED_TRACE(instant ? "instant recording" : "recorder stands ready first");
        window.reset();
        // Each pass needs a fresh window, and the recording option is set before that window
        // opens, so the page meets it from the start.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NE(SoundMgr::getInstance().getRecordingOptions(), nullptr);
        SoundMgr::getInstance().getRecordingOptions()->setInstantRecording(instant);
        // This amplitude belongs to the boost factor 4.4 in the verdict table above, which is the
        // text awaited in the memo at the end.
        fake()->setMaxAmplitude(2000);
        openOptions().activateAudioSettings();
        auto* memo = control<QTextEdit>("memoHelp");
        EXPECT_EQ(memo->toPlainText(), "Click the 'Test playback' button to test your speakers");
        auto* recording = control<TOzSpeedButton>("btnRecording");
        EXPECT_EQ(recording->Caption(), "Test recording");
        recording->click();
        // The click only asks for the take; the state changes as events arrive, so the test polls
        // the class of the current state.
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return dynamic_cast<SoundMgrRecording*>(SoundMgr::getInstance().State()) != nullptr; }));
        EXPECT_EQ(recording->Caption(), "Stop recording");
        EXPECT_TRUE(control("fVuMeter")->isVisible());
        ASSERT_NE(window->getSound(), nullptr);
        EXPECT_EQ(window->getSound()->getTitle(), "Microphone test");
        EXPECT_EQ(control<QLabel>("lblTitle")->text(), "Microphone test");
        saveGrab(*window, "OptionsPage-audio-recording");

        recording->click();
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return dynamic_cast<SoundMgrIdle*>(SoundMgr::getInstance().State()) != nullptr; }));
        // A wait of its own, because the manager can already be idle before the memo shows the
        // verdict.
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return memo->toPlainText().contains("4.4"); }));
        EXPECT_FALSE(control("fVuMeter")->isVisible());
        EXPECT_EQ(recording->Caption(), "Test recording");
        EXPECT_EQ(memo->y(), AudioSetUpPanel::layoutFor(aspRecordingStopped).memo);
        saveGrab(*window, "OptionsPage-audio-verdict");
    }
}

TEST_F(OptionsPageTest, RefusedActionsAreReported)
{
    openOptions().activateAudioSettings();
    auto* panel = control<AudioSetUpPanel>("panAudio");
    // The exception must reach the caller, so an unknown action is not passed over in silence.
    EXPECT_THROW(panel->executeAction(900), MurmexException);
    EXPECT_THROW(panel->executeAction(999), MurmexException);
}

// The start that asks for the audio set-up opens the options page, the only road to it.
TEST_F(OptionsPageTest, TheAudioSetUpStartOpensTheOptionsPage)
{
    // Set before the window opens, because opening reads the flag and clears it. The tray itself
    // follows through the event loop, which is why it is awaited while the flag is checked at
    // once.
    StartupResources::setNeedsAudioSetup(true);
    open();
    EXPECT_FALSE(StartupResources::needsAudioSetup());
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return window->isTrayOpen(); }));
    EXPECT_NE(qobject_cast<OptionsPage*>(window->getTrayManager().getActivePage()), nullptr);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "Not implemented");

    // Without the flag the window opens closed.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    open();
    // There is no condition to wait for when nothing should happen, so one round of events gives a
    // posted opening the chance to run and be noticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isTrayOpen());
}
