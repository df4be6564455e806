/*
 * Drives the recorder window by numbered actions, keys, clicks, drops and posted window messages,
 * then reads the results from the sound manager's state, the voice folder and the recorded beeps,
 * reports, dialogs, wizards and program starts. Tests call useModule() before open(), because it
 * sets the settings and the voice folder the window is built over. SetUp() swaps in a recording
 * wizard launcher and a scratch program folder, and TearDown() takes both out after the window is
 * gone. Playback and recording begin and end through events, so tests pump the event loop until
 * the state they need is reached.
 */
#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/AbstractPage.h"
#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/SoundDialogActions.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "common/FileInfo.h"
#include "common/ProgramFolders.h"
#include "common/ServiceAddresses.h"
#include "common/WindowMessageEvent.h"
#include "photos/FlashWorker.h"
#include "platform/shellapi/tests/StubProgram.h"
#include "platform/swf/SwfReader.h"
#include "shell/TFoDownloadProgress.h"
#include "shell/ZavSkin.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/Ffprobe.h"
#include "testing/RecordingWizardLauncher.h"
#include "testing/StandInBrowser.h"

#include <QLineEdit>
#include <QMimeData>
#include <QStandardPaths>
#include <stdexcept>

// The recorder window's actions, keys, drops and hand-overs over the real sound manager and the
// fake recorder component.

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // QFile flushes and closes as it leaves scope, so the bytes are on disk when the helper
    // returns. A failed open marks the test as failed but leaves only this helper.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class SoundDialogActionsTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        // The shared pointer is kept so that tests can read the started and sent lists after the
        // window has used the launcher.
        wizards = RecordingWizardLauncher::install();
        // The skins come from the real installation; the programs started from a scratch one.
        ZavSkinProvider::getInstance();
        // This has to follow the provider's creation: a provider built later would look for its
        // skins under this scratch root, which holds only an empty bin folder.
        root = dir + "/install";
        QDir().mkpath(root + "/bin");
        setProgramDirectory(DirectoryInfo::create(root));
    }
    void TearDown() override
    {
        // The base destroys the window first, while the scratch program folder and the recording
        // launcher are still in place. With the order reversed, a window that is closing could
        // reach the real ones.
        SoundDialogWindowTest::TearDown();
        setProgramDirectory(nullptr);
        WizardLauncher::setInstance(nullptr);
    }
    // Plays the selected sound and waits until it plays.
    void startPlaying()
    {
        SoundMgr& mgr = SoundMgr::getInstance();
        QTest::mouseClick(window->findChild<QWidget*>("btnPlay"), Qt::LeftButton);
        // On a timeout the ASSERT returns from this helper only; the failure is recorded and the
        // calling test runs on.
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&mgr] { return mgr.State() == SoundMgrPlaying::instance(); }));
    }
    // Delivers both drag events synchronously, so reports and imported files can be checked as
    // soon as it returns. The events only point at the mime data, which therefore has to stay
    // alive on this stack until both have been handled.
    void drop(const QStringList& files)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        // As the window system delivers a drop: the drag enters first.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDropEvent event(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
    }
    // Sorted by name, so that tests can compare the folder with a fixed list whatever order the
    // file system returns.
    QStringList voiceFiles() const { return QDir(voice).entryList(QDir::Files, QDir::Name); }

    std::shared_ptr<RecordingWizardLauncher> wizards;
    QString root;
};

// Runs the same kind of requests in both states: first during playback, where nothing may start or
// open, then after action 82 has brought the manager back to idle, where they take effect.
TEST_F(SoundDialogActionsTest, ActionsThatNeedIdleBeepWhileBusyAndSkinActionsStayQuiet)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    StubProgram viewer(root + "/bin", "ZavViewRec");
    startPlaying();

    // Expected beeps per action while a.wav plays: the actions that need the idle state are
    // refused with one beep each, while the two skin actions are ignored silently.
    const struct {
        int action;
        int beeps;
    } cases[] = { { 1, 1 }, { 6, 1 }, { 7, 1 }, { 12, 1 }, { 17, 1 }, { 40, 0 }, { 43, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // The counter runs on through the whole test, so each case compares the difference and not
        // the total.
        const int before = dialogs->beeps;
        w.executeAction(c.action, false);
        EXPECT_EQ(dialogs->beeps - before, c.beeps);
        EXPECT_FALSE(w.isTrayOpen());
    }
    // Proving that no program started takes the full wait, hence the short limit. The check must
    // come before action 1 is run in the idle state below, which does start the viewer.
    EXPECT_FALSE(viewer.waitForArguments(std::chrono::milliseconds(300))) << "no viewer while playing";
    EXPECT_TRUE(wizards->started.empty());
    EXPECT_TRUE(wizards->sent.empty());

    // Idle again: the viewer starts without a file and the skin request opens the tray.
    w.executeAction(82, false);
    // Stopping completes through events; an action sent before the manager is idle would be
    // refused with a beep as above.
    ASSERT_TRUE(testing_support::processEventsUntil([] { return SoundMgr::isIdleNow(); }));
    w.executeAction(1, false);
    // An empty list means the viewer was started without arguments, which is a different result
    // from no start at all.
    EXPECT_EQ(viewer.waitForArguments(), QStringList());
    w.executeAction(40, false);
    EXPECT_TRUE(w.isTrayOpen());
    w.executeAction(73, false);
    EXPECT_FALSE(w.isTrayOpen());
    w.executeAction(7, false);
    ASSERT_EQ(wizards->started.size(), 1u);
    EXPECT_EQ(wizards->started[0].firstStep, "TStepSelectOptions");
    EXPECT_EQ(wizards->started[0].owner, &w);
}

// The second argument of executeAction() chooses between running at once (false) and posting
// (true). With true, nothing may have happened on return; one round of the event loop then
// delivers the action.
TEST_F(SoundDialogActionsTest, PostedMailReturnsAtOnceAndSendsOnDelivery)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    w.executeAction(6, true);
    EXPECT_TRUE(wizards->started.empty() && wizards->sent.empty()) << "nothing before the message arrives";
    QCoreApplication::processEvents();
    // A mail shows up either as sent or as a started wizard, so the sum is checked: exactly one of
    // the two, once.
    EXPECT_EQ(wizards->started.size() + wizards->sent.size(), 1u);
}

// Runs the export twice for message.zav.wav. The first run writes message.zav.mp3; the second
// finds that name taken and writes message-1.zav.mp3, with the number placed before the whole
// ".zav.mp3" ending.
TEST_F(SoundDialogActionsTest, Mp3BesideTheSoundNeverReplacesAFileOfThatName)
{
    useModule("mso-word");
    AppProps::setLameEncoderPath(FileInfo::create(dir + "/lame.so"));
    writeBytes(dir + "/lame.so", "x");
    // With the two generated sounds gone, message.zav.wav is the only sound in the folder and so
    // the one the window opens with.
    QFile::remove(voice + "/a.wav");
    QFile::remove(voice + "/b.wav");
    writeWav(voice + "/message.zav.wav", 1.0);
    TFoSoundDialog2& w = open();
    ASSERT_TRUE(SoundMgr::getInstance().Sound());

    // The first time the name is free; the second time it holds the user's recording.
    w.executeAction(8, false);
    ASSERT_TRUE(QFileInfo::exists(voice + "/message.zav.mp3"));
    // Plain text instead of MP3 data, so any write to that file by the second export would show in
    // the comparison.
    const QByteArray kept = "the user's own recording";
    writeBytes(voice + "/message.zav.mp3", kept);
    w.executeAction(8, false);
    EXPECT_EQ(fileBytes(voice + "/message.zav.mp3"), kept);
    const QString written = voice + "/message-1.zav.mp3";
    ASSERT_TRUE(QFileInfo::exists(written)) << voiceFiles().join(", ").toStdString();
    // An existing file could still be empty or broken; ffprobe has to read it without an error and
    // find an audio stream in it.
    const auto probe = testing_support::ffprobe(written.toStdString());
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->exitCode, 0) << probe->errors;
    EXPECT_TRUE(probe->stream("audio"));
}

// The warning depends on how many files were dropped and how many were refused: some of several, a
// single one, or all of several. Each drop gives one report, however many files it names.
TEST_F(SoundDialogActionsTest, DroppedFilesAreImportedOrOneWarningSaysWhich)
{
    useModule("mso-word");
    const QString outside = dir + "/outside";
    QDir().mkpath(outside);
    writeWav(outside + "/c.wav", 1.0);
    writeWav(outside + "/d.wav", 1.0);
    writeBytes(outside + "/notes.txt", "not a sound");
    TFoSoundDialog2& w = open();

    struct Case {
        const char* what;
        QStringList files;
        QString warning;
    };
    const Case cases[] = {
        { "one of three not a sound", { outside + "/c.wav", outside + "/notes.txt", outside + "/d.wav" },
            "Only some of the dragged files could be imported. The other files are not supported audio "
            "files." },
        { "the only one not a sound", { outside + "/notes.txt" },
            "Drag failed: Not a supported audio file." },
        { "none a sound", { outside + "/notes.txt", outside + "/notes.txt" },
            "Drag failed: These files are not supported audio files." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reports pile up in the fixture, so they are cleared to let each case count only its own.
        reports.clear();
        drop(c.files);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].text, c.warning);
        // Level 1 is what a refused file gets; errors thrown inside an action are reported with
        // level 2, as another test here checks.
        EXPECT_EQ(reports[0].level, 1);
    }
    // Only the first case adds files: c.wav and d.wav arrive although the text file between them
    // was refused, so one bad file does not end the import.
    EXPECT_EQ(voiceFiles(), QStringList({ "a.wav", "b.wav", "c.wav", "d.wav" }));

    // While playing a drop does nothing and shows nothing.
    w.getPlayList()->setSelectedIndex(0);
    startPlaying();
    reports.clear();
    drop({ outside + "/c.wav", outside + "/notes.txt" });
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(voiceFiles(), QStringList({ "a.wav", "b.wav", "c.wav", "d.wav" }));
}

// The message itself carries no path: the name waits in AppProps and the window fetches it on
// WM_LAUNCH_FILE. Fetching clears it, so a second message finds nothing, beeps and starts no
// program.
TEST_F(SoundDialogActionsTest, HandedOverMovieStartsTheViewerOnceAndTheNameIsForgotten)
{
    useModule("mso-word");
    StubProgram swfPeek(root + "/bin", "SwfPeek");
    // The upper-case ending shows that a movie is recognised whatever the case of its extension.
    const QString movie = dir + "/Trip.SWF";
    // The content is no real movie, so the start of the viewer rests on the name and not on what
    // the file holds.
    writeBytes(movie, QByteArray(7000, 'F'));
    TFoSoundDialog2& w = open();
    // Kept as a pointer, so the later comparison notices a replaced playlist even if it lists the
    // same files.
    const IPlaylistPtr before = w.getPlayList();

    AppProps::setFileToLaunch(movie);
    postWindowMessage(&w, WM_LAUNCH_FILE, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(swfPeek.waitForArguments(), QStringList({ movie, "0", "0", "utf8" }));
    EXPECT_TRUE(AppProps::getFileToLaunch().isEmpty());
    EXPECT_EQ(w.getPlayList(), before) << "the window stays as it was";
    EXPECT_EQ(dialogs->beeps, 0);

    postWindowMessage(&w, WM_LAUNCH_FILE, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->beeps, 1) << "nothing handed over";
    EXPECT_FALSE(swfPeek.waitForArguments(std::chrono::milliseconds(300)));
}

// Takes one window through playing, stopping, title editing and recording. Each part waits for its
// state before the next key, since the same key can mean something else in another state: Alt+R
// starts a take when idle and pauses one that is running.
TEST_F(SoundDialogActionsTest, AltKeysWorkTheTransportAndDeleteInTheTitleEditDeletesNothing)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    SoundMgr& mgr = SoundMgr::getInstance();

    // Alt+P plays, Alt+S stops.
    QTest::keyClick(&w, Qt::Key_P, Qt::AltModifier);
    ASSERT_TRUE(
        testing_support::processEventsUntil([&mgr] { return mgr.State() == SoundMgrPlaying::instance(); }));
    QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(testing_support::processEventsUntil([] { return SoundMgr::isIdleNow(); }));
    // P without Alt is only a letter.
    QTest::keyClick(&w, Qt::Key_P);
    // Gives a start that was merely queued the chance to happen, so that the idle check below
    // means something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(SoundMgr::isIdleNow());

    // Delete while the title is being edited edits the text, not the folder.
    QTest::mouseClick(w.findChild<QLabel*>("lblTitle"), Qt::LeftButton);
    auto* edit = w.findChild<QLineEdit*>("txEditing");
    ASSERT_TRUE(edit && edit->isVisible());
    // The key goes to the edit field itself, as it would with the focus there. Had the window
    // taken it as its own delete command, the selected file would be missing from the folder.
    QTest::keyClick(edit, Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(voiceFiles(), QStringList({ "a.wav", "b.wav" }));
    QTest::keyClick(edit, Qt::Key_Escape);

    // Alt+R records; while the take runs, the record button is hidden and Alt+R pauses it.
    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    // Either state ends the wait, because the take may have passed from recording to paused before
    // the condition is looked at again. The second Alt+R is therefore sent only if the take is
    // still recording.
    ASSERT_TRUE(testing_support::processEventsUntil([&mgr] {
        return mgr.State() == SoundMgrRecording::instance()
            || mgr.State() == SoundMgrPausingRecord::instance();
    }));
    if (mgr.State() == SoundMgrRecording::instance()) {
        EXPECT_FALSE(w.findChild<QWidget*>("btnRecord")->isVisible());
        QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    }
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&mgr] { return mgr.State() == SoundMgrPausingRecord::instance(); }));
    saveGrab(w, "SoundDialogActionsTest-paused-by-alt-r");
    // Ends the paused take, so that the window is torn down with the manager idle.
    mgr.stop();
    ASSERT_TRUE(testing_support::processEventsUntil([] { return SoundMgr::isIdleNow(); }));
}

// Makes the tray callback throw and then reaches it by three roads that all start in event
// handlers. Qt does not support exceptions passing through its event delivery, so each road has to
// catch the error and turn it into a report.
TEST_F(SoundDialogActionsTest, ProgrammingErrorsFromTheEventLoopAreReported)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    auto* actions = w.findChild<SoundDialogActions*>("SoundDialogActions");
    ASSERT_TRUE(actions);
    // Only showTray is filled in; the three requests below all lead to it.
    SoundDialogActions::TrayAccess tray;
    tray.showTray = [](const QString&) { throw std::logic_error("Invalide state: SoundMgrPlaying"); };
    actions->setTrayAccess(tray);

    // Through a key, a posted action and a hand-over: each is reported once, none escapes.
    QTest::keyClick(&w, Qt::Key_M, Qt::AltModifier);
    // The action number travels as the message's first parameter.
    postWindowMessage(&w, WM_EXECUTE_ACTION, 12, 0);
    QCoreApplication::processEvents();
    // A sound is handed over here because it leads to the tray, whereas a movie goes to the
    // separate viewer.
    writeWav(dir + "/handed.wav", 1.0);
    AppProps::setFileToLaunch(dir + "/handed.wav");
    postWindowMessage(&w, WM_LAUNCH_FILE, 0, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(reports.size(), 3u);
    for (const Report& report : reports) {
        EXPECT_EQ(report.level, 2);
        EXPECT_TRUE(report.text.contains("Invalide state: SoundMgrPlaying")) << report.text.toStdString();
    }
    EXPECT_TRUE(w.isVisible());
}

// Follows the export of a sound's photos through four requests: no photos, a cancelled dialog, a
// chosen name, and one more to see which folder is offered.
TEST_F(SoundDialogActionsTest, MovieOfTheSoundsPhotosGoesWhereTheUserSaidAndOpens)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    std::vector<QString> launched;
    FlashWorker::setLauncher([&launched](const QString& file, int, int) {
        launched.push_back(file);
        return true;
    });
    // The launcher holds a reference to the local vector. Locals are destroyed in reverse order,
    // so this guard removes the launcher before the vector dies, also when an ASSERT leaves the
    // test early.
    struct ForgetLauncher {
        ~ForgetLauncher() { FlashWorker::setLauncher({}); }
    } forgetLauncher;

    // Without photos there is nothing to export and nobody is asked.
    w.executeAction(31, false);
    EXPECT_TRUE(dialogs->savesAsked.empty());

    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(20, 30, 90));
    ASSERT_TRUE(picture.save(dir + "/p.jpg"));
    auto attachment = std::make_unique<SoundImageAttachment>();
    attachment->addImage(FileInfo::create(dir + "/p.jpg"));
    // The sound takes over ownership; the local pointer is empty afterwards.
    w.getSound()->setAttachment(std::move(attachment));

    // Cancel writes nothing; a chosen file keeps its folder for the next time.
    w.executeAction(31, false);
    ASSERT_EQ(dialogs->savesAsked.size(), 1u);
    EXPECT_EQ(dialogs->savesAsked[0].title, "Export Dialog");
    EXPECT_TRUE(dialogs->savesAsked[0].filters.contains("*.swf"));
    EXPECT_EQ(dialogs->savesAsked[0].defaultExtension, ".swf");
    EXPECT_TRUE(dialogs->savesAsked[0].overwritePrompt);
    // A cancelled dialog must not be remembered either, so the folder setting is still empty.
    EXPECT_TRUE(AppProps::getStringProperty(AppProps::subKey("Paths"), "ExportMovieDir").isEmpty());

    const QString movies = dir + "/movies";
    QDir().mkpath(movies);
    // The answer has no extension; the export adds the default one, so "trip" becomes trip.swf.
    dialogs->saveAnswers.push_back(movies + "/trip");
    w.executeAction(31, false);
    EXPECT_EQ(AppProps::getStringProperty(AppProps::subKey("Paths"), "ExportMovieDir"), movies);
    // The launcher is called once the movie is written, so its call is the signal that the file
    // can be read.
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return !launched.empty(); }, 60000));
    EXPECT_EQ(launched[0], movies + "/trip.swf");
    const QByteArray data = fileBytes(movies + "/trip.swf");
    const auto read = platform::swf::SwfReader::read(
        std::span(reinterpret_cast<const std::uint8_t*>(data.data()), std::size_t(data.size())));
    ASSERT_TRUE(read.movie) << read.error;
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();

    // The next export starts in that folder.
    w.executeAction(31, false);
    // Three dialogs: the cancelled one, the answered one and this one. The very first request does
    // not count, as it asked nothing.
    ASSERT_EQ(dialogs->savesAsked.size(), 3u);
    EXPECT_TRUE(dialogs->savesAsked[2].initialName.startsWith(movies));
}

// Puts a skin id into the header of a.wav before the window opens, clears it with action 43 and
// reads the file again.
TEST_F(SoundDialogActionsTest, ClearingTheSoundsSkinIsSavedInItsFile)
{
    useModule("mso-word");
    const QUuid own("{0b4d8c6e-51f2-4a43-9a3e-5d8f1f7c2a10}");
    {
        auto store = SoundTrackFactory::getDefaultFactory()->getStore();
        const ISoundTrackPtr sound = SoundTrack::createFromFile(FileInfo::create(voice + "/a.wav"), store);
        ASSERT_TRUE(sound);
        sound->setSkinId(own);
        store->saveHeader(sound, false);
    }
    TFoSoundDialog2& w = open();
    // Shows that the id was read from the file; without this the later null id would prove
    // nothing.
    ASSERT_EQ(w.getSound()->getSkinId(), own);

    w.executeAction(43, false);
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
    // Reads through a new track object, because the window's own could hold the cleared id in
    // memory only.
    const ISoundTrackPtr fresh = SoundTrack::createFromFile(
        FileInfo::create(voice + "/a.wav"), SoundTrackFactory::getDefaultFactory()->getStore());
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->getSkinId().isNull());
    // With no skin of its own left, the sound is shown in the default skin.
    EXPECT_EQ(w.skin().SkinId(), ZavSkinProvider::getInstance().getDefaultSkin().SkinId());
}

TEST_F(SoundDialogActionsTest, SoundPanelAndProductSiteStartWhatTheyName)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    // A stub under the mixer's name in a folder of its own, which is put at the front of PATH so
    // that the search finds it before an installed one.
    StubProgram panel(root + "/path", "pavucontrol");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (root + "/path:").toUtf8() + path);
    // The environment belongs to the whole process, so the old value is restored even when an
    // ASSERT ends the test early.
    struct RestorePath {
        QByteArray path;
        ~RestorePath() { qputenv("PATH", path); }
    } restorePath { path };

    w.executeAction(23, false);
    // Collected before the next action starts the same program, so each set of arguments belongs
    // to its own action.
    const auto playback = panel.waitForArguments();
    w.executeAction(24, false);
    const auto recording = panel.waitForArguments();
    ASSERT_TRUE(playback && recording);
    EXPECT_NE(*playback, *recording) << "the playback and the recording tab";

    StandInBrowser browser;
    w.executeAction(71, false);
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], ServiceAddresses::productSite());
    EXPECT_TRUE(reports.empty());
}

// Action 42 works on the skin being shown: if it is the default already, the default returns to
// the built-in skin, otherwise the shown skin becomes the default. Here the default goes from the
// other skin to the built-in one, back to the other and again to the built-in one.
TEST_F(SoundDialogActionsTest, DefaultSkinToggleLeavesASoundsOwnSkinOnTheWindow)
{
    useModule("mso-word");
    // Back to the real installation: the built-in archive is copied from there, and the provider
    // created below needs its skins.
    setProgramDirectory(nullptr);
    const QUuid other("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    const QString userSkins
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tellora/Skins";
    QDir().mkpath(userSkins);
    // Another skin: the built-in archive under a GUID of its own.
    ASSERT_TRUE(QFile::copy(programDirectory()->FullName() + "/skins/"
            + ZavSkin::defaultSkinId().toString(QUuid::WithBraces).toLower() + ".zip",
        userSkins + "/" + other.toString() + ".zip"));
    AppProps::setStringProperty(AppProps::rootKey(), "DefaultSkin", other.toString());
    // The provider from SetUp() was built before the new archive and setting existed; freeing it
    // makes the next use read both.
    ZavSkinProvider::freeInstance();
    struct FreeProvider {
        ~FreeProvider() { ZavSkinProvider::freeInstance(); }
    } freeProvider;
    writeWav(voice + "/c.wav", 1.0);
    // a.wav carries a skin of its own that is not at hand, c.wav the other skin.
    const std::pair<const char*, QUuid> ownSkins[]
        = { { "a.wav", QUuid("{11111111-2222-3333-4444-555555555555}") }, { "c.wav", other } };
    for (const auto& [name, skinId] : ownSkins) {
        auto store = SoundTrackFactory::getDefaultFactory()->getStore();
        const ISoundTrackPtr sound = SoundTrack::createFromFile(FileInfo::create(voice + "/" + name), store);
        sound->setSkinId(skinId);
        store->saveHeader(sound, false);
    }
    TFoSoundDialog2& w = open();
    // The skin named in a.wav cannot be found, so the window falls back to the default, which is
    // the other skin at this point.
    ASSERT_EQ(w.skin().SkinId(), other);

    // The default goes back to the built-in skin; the window keeps what it shows.
    w.executeAction(42, false);
    EXPECT_EQ(ZavSkinProvider::getDefaultSkinId(), ZavSkin::defaultSkinId());
    EXPECT_EQ(w.skin().SkinId(), other);

    // A sound without a skin of its own shows the new default.
    w.getPlayList()->setSelectedIndex(1);
    EXPECT_EQ(w.skin().SkinId(), ZavSkin::defaultSkinId());

    // c.wav shows its own skin; -42 toggles alike.
    w.getPlayList()->setSelectedIndex(2);
    ASSERT_EQ(w.skin().SkinId(), other);
    w.executeAction(-42, false);
    EXPECT_EQ(ZavSkinProvider::getDefaultSkinId(), other) << "the skin shown became the default";
    EXPECT_EQ(w.skin().SkinId(), other);
    w.executeAction(42, false);
    EXPECT_EQ(ZavSkinProvider::getDefaultSkinId(), ZavSkin::defaultSkinId());
    EXPECT_EQ(w.skin().SkinId(), other) << "c.wav keeps its own skin";
    w.getPlayList()->setSelectedIndex(1);
    EXPECT_EQ(w.skin().SkinId(), ZavSkin::defaultSkinId());
    saveGrab(w, "SoundDialogActionsTest-default-skin-toggled");
}

// The head's e-mail and options buttons, their function keys and the mail key; the menu label
// opens the menu page.
TEST_F(SoundDialogActionsTest, HeadButtonsAndFunctionKeysRunTheirActions)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    // Each case names one trigger and how many mails and options wizards it may add; a button and
    // its function key must give the same numbers.
    const struct {
        const char* what;
        std::function<void()> press;
        size_t mails;
        size_t optionWizards;
    } cases[] = {
        { "btnEmail", [&] { QTest::mouseClick(w.findChild<QWidget*>("btnEmail"), Qt::LeftButton); }, 1, 0 },
        { "F5", [&] { QTest::keyClick(&w, Qt::Key_F5); }, 1, 0 },
        { "mail key", [&] { QTest::keyClick(&w, Qt::Key_LaunchMail); }, 1, 0 },
        { "btnCustom", [&] { QTest::mouseClick(w.findChild<QWidget*>("btnCustom"), Qt::LeftButton); }, 0, 1 },
        { "F6", [&] { QTest::keyClick(&w, Qt::Key_F6); }, 0, 1 },
    };
    // Mails (sent, or a wizard started for them) and options wizards so far.
    const auto counts = [&] {
        // Wizards for mails and for options land in the same list, so the options wizards are
        // taken out of the total. One started mail wizard gives 0 + 1 - 0 = 1 mail; one started
        // options wizard gives 0 + 1 - 1 = 0 mails and 1 option.
        const size_t options = std::count_if(wizards->started.begin(), wizards->started.end(),
            [](const WizardStart& start) { return start.firstStep == "TStepSelectOptions"; });
        return std::make_pair(wizards->sent.size() + wizards->started.size() - options, options);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = counts();
        c.press();
        QCoreApplication::processEvents();
        const auto after = counts();
        EXPECT_EQ(after.first - before.first, c.mails);
        EXPECT_EQ(after.second - before.second, c.optionWizards);
    }
    EXPECT_FALSE(w.isTrayOpen());
    // Registered only now, since the cases above open no page, while the menu label needs a
    // factory for the menu page.
    createRecorderWindowPageFactories();
    struct ClearFactories {
        ~ClearFactories()
        {
            // Pages given to deleteLater() are destroyed first, while the factories are still
            // registered.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            AbstractPageFactory::clearRegistry();
        }
    } clearFactories;
    QTest::mouseClick(w.findChild<QWidget*>("lblMenu"), Qt::LeftButton);
    ASSERT_TRUE(w.isTrayOpen());
    EXPECT_EQ(w.getTrayManager().getActivePage()->pageClassName(), "MenuPage");
    saveGrab(w, "SoundDialogActionsTest-menu-label");
}

// A title typed and not confirmed is not thrown away: it is stored as the user leaves the field
// for Record (Alt+R, typed in the field) or closes the window.
TEST_F(SoundDialogActionsTest, ATitleTypedButNotConfirmedIsStoredByAltRAndByTheClose)
{
    enum class Road { AltR, Close };
    const struct {
        const char* title;
        Road road;
    } cases[] = { { "Typed before Record", Road::AltR }, { "Typed before the close", Road::Close } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        useModule("mso-word");
        // In the second round the new window is built before the assignment destroys the previous
        // one.
        TFoSoundDialog2& w = open();
        SoundMgr& mgr = SoundMgr::getInstance();
        // Holds on to the sound the title was typed for, because a new recording may give the
        // manager another one.
        const ISoundTrackPtr typedFor = mgr.Sound();
        ASSERT_TRUE(typedFor);
        QTest::mouseClick(w.findChild<QLabel*>("lblTitle"), Qt::LeftButton);
        auto* edit = w.findChild<QLineEdit*>("txEditing");
        ASSERT_TRUE(edit && edit->isVisible());
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.title));
        if (c.road == Road::AltR) {
            // Sent to the edit field and not to the window, as when the user presses the keys
            // while still typing.
            QTest::keyClick(edit, Qt::Key_R, Qt::AltModifier);
            ASSERT_TRUE(testing_support::processEventsUntil([&mgr] {
                return mgr.State() == SoundMgrRecording::instance()
                    || mgr.State() == SoundMgrPausingRecord::instance();
            }));
        } else {
            w.close();
        }
        EXPECT_EQ(typedFor->getTitle(), QString::fromLatin1(c.title));
        // After Alt+R a take is still running and has to end before the next round opens a window;
        // if the manager is idle there is nothing to stop.
        if (!SoundMgr::isIdleNow()) {
            mgr.stop();
            ASSERT_TRUE(testing_support::processEventsUntil([] { return SoundMgr::isIdleNow(); }));
        }
    }
}
