/*
 * Checks the sound-effect library, the choice of a background sound and the way that choice
 * reaches the recorder. The tests call SoundEffect's static functions or drive a
 * RecordingSoundPanel, then read the outcome from the settings kept for the next recording, the
 * calls logged by the fake recorder and the files on disk. The pending settings are static and the
 * library is a real folder, so both are reset before each test. A take is led through prepareTake,
 * then recording where needed, then endTake; tests clear the fake's call log after preparing, so
 * that they count just what their own action sent.
 */
#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/RecordingSoundPanel.h"
#include "addin-pages/SoundEffect.h"
#include "addin-pages/ZavSoundEffectMenu.h"
#include "common/SystemInfo.h"
#include "shell/ZavMenuItem.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPointer>
#include <QSlider>
#include <QUrl>

// The sound-effect library and the Sound effect tab's panel on the recorder window's open tray,
// over the real sound manager and the fake recorder component.

using testing_support::processEventsUntil;

namespace {

// Holds the panel under test and the library path, and steps the shared SoundMgr through a take.
// The helpers that use ASSERT macros return void because a failed ASSERT returns from the function
// it stands in.
class SoundEffectTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        // The pending effect is static in SoundEffect and would otherwise pass from one test to
        // the next. TearDown clears it again for tests of other fixtures.
        SoundEffect::clearNextEffectSettings();
        library = SystemInfo::getSpecialFolder(26)->FullName() + QStringLiteral("/Tellora/Sounds");
        // Tests start without the folder, not just with an empty one: the first test checks that
        // opening the panel does not make it.
        QDir(library).removeRecursively();
    }
    void TearDown() override
    {
        // The QPointer turns null when the panel has already been destroyed, so the panel is never
        // deleted twice. This runs before the base's TearDown.
        if (panel)
            delete panel.data();
        SoundEffect::clearNextEffectSettings();
        SoundDialogWindowTest::TearDown();
    }

    // Opens the window, then its tray, and lays the panel over the tray. The subtracted sizes
    // leave 45 pixels at the right and bottom (447 - 402 and 179 - 134): in a window 1000 wide the
    // panel is 553 wide and ends at 955. Call it before control() or listed(), which read the
    // panel.
    RecordingSoundPanel& openPanel()
    {
        useModule("mso-outlook");
        TFoSoundDialog2& w = open();
        w.onTrayPageAdjust(true, 0, 0);
        panel = new RecordingSoundPanel(&w, 402, 134, w.width() - 447, w.height() - 179, true);
        return *panel;
    }
    // Finds a control by object name and type together; a wrong name or a wrong type both give
    // null, and callers use the result unchecked unless they assert on it.
    template <class Control> Control* control(const char* name) const
    {
        return panel->findChild<Control*>(QLatin1String(name));
    }
    // Gives the names in the list's own row order; a test to which the order does not matter sorts
    // them itself.
    QStringList listed() const
    {
        QStringList names;
        const auto* list = control<QListWidget>("listSounds");
        for (int i = 0; i < list->count(); ++i)
            names.append(list->item(i)->text());
        return names;
    }
    // Makes the folder when needed and returns the file's full path. The content comes from
    // writeWav whatever the extension, so a "b.mp3" made here differs from a "b.wav" in name only.
    QString inLibrary(const QString& name, double seconds = 0.5)
    {
        QDir().mkpath(library);
        writeWav(library + u'/' + name, seconds);
        return library + u'/' + name;
    }

    // A take of a new sound in the "Sound effects" mode, waiting at "Ready to record".
    void prepareTake()
    {
        SoundMgr& mgr = SoundMgr::getInstance();
        RecordingOptions* options = mgr.getRecordingOptions();
        ASSERT_NE(options, nullptr);
        options->setRecMode(rmWmaDubbing);
        // With instant recording off, the manager stops in SoundMgrPausingRecord and waits there,
        // which is the state the tests call "Ready to record".
        options->setInstantRecording(false);
        const ISoundTrackPtr sound = mgr.getTrackFactory()->newSoundTrackForRecording(
            TGlob {}, FileInfo::create(dir + QStringLiteral("/take.wma")), nullptr);
        mgr.doRecord(sound, false);
        // The waiting state is reached through the event loop, so it has to be awaited before a
        // test chooses an effect.
        ASSERT_TRUE(processEventsUntil([&] { return mgr.State() == SoundMgrPausingRecord::instance(); }));
    }
    void startTake()
    {
        prepareTake();
        // From the waiting state pause() works as the start: it moves the manager on to
        // SoundMgrRecording.
        SoundMgr::getInstance().pause();
        ASSERT_EQ(SoundMgr::getInstance().State(), SoundMgrRecording::instance());
    }
    // Brings the manager back to idle so that the next take can be prepared, as the loops need.
    // The fake's outstanding events are awaited after that and then processed, so that late ones
    // do not fall into the next case.
    void endTake()
    {
        SoundMgr& mgr = SoundMgr::getInstance();
        mgr.stop();
        ASSERT_TRUE(processEventsUntil([&] { return mgr.State() == SoundMgrIdle::instance(); }));
        fake()->waitForEvents(std::chrono::seconds(5));
        QCoreApplication::processEvents();
    }
    // Gives one inner vector for each call. Comparing the whole result with { { x } } therefore
    // proves that there was exactly one call as well as its argument, while back() looks at the
    // last call alone.
    std::vector<std::vector<std::string>> argsOf(const char* method)
    {
        std::vector<std::vector<std::string>> all;
        for (const auto& call : fake()->callsOf(method))
            all.push_back(call.args);
        return all;
    }

    // The folder must exist already, since opening a QFile for writing does not create it.
    static void writeText(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QString library;
    // A QPointer because the window is handed to the panel's constructor and the panel may go
    // before TearDown.
    QPointer<RecordingSoundPanel> panel;
};

// A target that keeps what the recording page would be handed.
struct RecordingTarget : ISoundEffectTarget {
    void setSoundEffect(const IFileInfoPtr& aFile) override { files.push_back(aFile); }
    // Keeps a copy, so the settings can still be compared after the pending ones have been reset.
    void setSoundEffectEx(const SoundEffectSettings& effect) override { effects.push_back(effect); }
    std::vector<IFileInfoPtr> files;
    std::vector<SoundEffectSettings> effects;
};

} // namespace

TEST_F(SoundEffectTest, TheLibraryIsMadeWhenMissingAndListsItsSoundsInAnyCase)
{
    RecordingSoundPanel& p = openPanel();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(library)) << "filling the list does not make the folder";

    // Asking for the directory is what creates it; the files below can be written only after this
    // call.
    const IDirectoryInfoPtr made = SoundEffect::getEffectsDir();
    EXPECT_TRUE(QFileInfo(library).isDir());
    EXPECT_EQ(made->FullName(), library);

    // The names cover mixed-case extensions, a leading dot, foreign extensions and a bare "wav"
    // without a dot, which is a name and not an extension.
    for (const char* name :
        { "rain.wav", "BELL.WAV", "wind.Mp3", ".hidden.wma", "notes.txt", "cover.jpg", "wav" })
        writeText(library + u'/' + QLatin1String(name), "x");
    // The files were written after the panel was opened, so the list has to be filled again.
    p.fillList();
    QStringList shown = listed();
    shown.sort(Qt::CaseInsensitive);
    EXPECT_EQ(shown, (QStringList { ".hidden.wma", "BELL.WAV", "rain.wav", "wind.Mp3" }));
    EXPECT_EQ(control<QListWidget>("listSounds")->currentRow(), -1) << "nothing selected";
}

// Each case starts from a fresh library and sets what the open dialog and the question will
// answer. The import then shows its result in four places: the returned handle, the question
// asked, the report and the bytes in the library.
TEST_F(SoundEffectTest, ImportCopiesIntoTheLibraryAsksBeforeReplacingAndReportsAFailedCopy)
{
    useModule("mso-outlook");
    writeWav(dir + QStringLiteral("/new.wav"), 1.0);
    struct Case {
        const char* what;
        const char* chosen; // in the scratch folder; "" cancels the dialog
        bool libraryHasIt; // a library file of that name before the import
        std::vector<DialogButton> answers;
        bool imported; // a handle is returned and the library holds the chosen file
        bool asked;
        bool reported;
    };
    const Case cases[] = {
        { "new name", "new.wav", false, {}, true, false, false },
        { "cancelled dialog", "", false, {}, false, false, false },
        { "existing, Cancel", "new.wav", true, { DialogButton::Cancel }, false, true, false },
        { "existing, OK", "new.wav", true, { DialogButton::Ok }, true, true, false },
        { "source vanished, OK", "gone.wav", true, { DialogButton::Ok }, false, true, true },
        { "the library's own file", "library", true, {}, true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(library).removeRecursively();
        // The word "library" is a marker, not a file name: the user picks own.wav inside the
        // library itself. Source and destination are then the same file, so it is returned without
        // a question and its bytes must survive.
        const bool fromLibrary = QLatin1String(c.chosen) == QLatin1String("library");
        const QString name = fromLibrary ? QStringLiteral("own.wav") : QLatin1String(c.chosen);
        QByteArray before;
        if (c.libraryHasIt) {
            // The library's file lasts 0.2 seconds and the chosen new.wav 1.0, so their bytes
            // differ and the later comparison can tell a replaced file from a kept one.
            inLibrary(name.isEmpty() ? QStringLiteral("x.wav") : name, 0.2);
            QFile f(library + u'/' + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            before = f.readAll();
        }
        QDir().mkpath(library);
        // A placeholder for the library's page; whether it is still there afterwards shows if the
        // import dropped the page.
        writeText(library + QStringLiteral("/sounds.html"), "<html/>");
        const QString chosenPath = (fromLibrary ? library : dir) + u'/' + name;
        // An empty list stands for a cancelled dialog.
        dialogs->openAnswers = { name.isEmpty() ? QStringList {} : QStringList { chosenPath } };
        dialogs->answers = { c.answers.begin(), c.answers.end() };
        dialogs->asked.clear();
        reports.clear();

        const IFileInfoPtr result = SoundEffect::importLocalSound();
        QCoreApplication::processEvents();

        EXPECT_EQ(result != nullptr, c.imported);
        if (result) {
            EXPECT_EQ(result->FullName(), library + u'/' + name) << "the handle names the library's copy";
        }
        // Fatal, because the lines below index the first question.
        ASSERT_EQ(dialogs->asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_TRUE(
                dialogs->asked[0].text.contains(QLatin1String("already exists in your local sounds")));
            // Cancel as the default keeps the existing library file when the user just presses
            // Enter.
            EXPECT_EQ(dialogs->asked[0].defaultButton, DialogButton::Cancel);
        }
        // Only the vanished source is reported: gone.wav is never written to the scratch folder,
        // so the user agrees to replace the library's file and the copy then fails. The report
        // must name the file, and the old library file must remain.
        EXPECT_EQ(!reports.empty(), c.reported);
        if (c.reported) {
            EXPECT_TRUE(reports.front().text.contains(name)) << reports.front().text.toStdString();
        }
        QFile stored(library + u'/' + name);
        if (c.imported) {
            ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
            EXPECT_EQ(stored.readAll(), fromLibrary ? before : contentOf(name)) << "the chosen file's bytes";
            // After a real copy the old page is gone, so the next request lists the new sound.
            // Picking the library's own file changes nothing, and the page stays.
            EXPECT_EQ(QFileInfo::exists(library + QStringLiteral("/sounds.html")), fromLibrary)
                << "an import writes the library's page anew";
        } else if (c.libraryHasIt) {
            ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
            EXPECT_EQ(stored.readAll(), before) << "the library file stays as it was";
        }
    }
}

// Makes the same click in three states of the manager. Idle and recording both keep the choice for
// the next take; only the waiting state sends it to the recorder, and then nothing is left
// pending.
TEST_F(SoundEffectTest, AChoiceReachesTheRecorderOnlyWhileATakeIsPrepared)
{
    RecordingSoundPanel& p = openPanel();
    const QString rain = inLibrary(QStringLiteral("rain.wav"));
    p.fillList();
    auto* list = control<QListWidget>("listSounds");
    ASSERT_EQ(list->count(), 1);
    auto clickRain = [&] {
        const QRect place = list->visualItemRect(list->item(0));
        // Item views take mouse events on their viewport, and visualItemRect is given in the
        // viewport's coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
    };

    // Idle: the next recording's setting, the recorder untouched.
    fake()->clearCalls();
    clickRain();
    EXPECT_EQ(SoundEffect::getNextEffectSettings().filename, rain);
    EXPECT_TRUE(fake()->callsOf("put_DubbSource").empty());
    EXPECT_FALSE(control<QLabel>("edSoundFile")->isVisible());

    // Recording: the same.
    SoundEffect::clearNextEffectSettings();
    startTake();
    fake()->clearCalls();
    // The row is still selected from the click before; without clearing it the next click would
    // not change the selection.
    list->clearSelection();
    clickRain();
    EXPECT_EQ(SoundEffect::getNextEffectSettings().filename, rain);
    EXPECT_TRUE(fake()->callsOf("put_DubbSource").empty());
    endTake();

    // Ready to record: the recorder takes it and the panel shows it.
    SoundEffect::clearNextEffectSettings();
    prepareTake();
    fake()->clearCalls();
    list->clearSelection();
    clickRain();
    EXPECT_EQ(argsOf("put_DubbSource"), (std::vector<std::vector<std::string>> { { rain.toStdString() } }));
    // The take has used the choice, so it must not be applied a second time to the recording after
    // it.
    EXPECT_TRUE(SoundEffect::getNextEffectSettings().filename.isEmpty());
    EXPECT_TRUE(control<QLabel>("edSoundFile")->isVisible());
    EXPECT_EQ(control<QLabel>("edSoundFile")->toolTip(), QStringLiteral("rain.wav"));
    EXPECT_TRUE(control<QCheckBox>("checkSound")->isChecked());
    saveGrab(*window, QStringLiteral("RecordingSoundPanel_chosen"));

    // The level, its text, loop and monitor reach the recorder.
    control<QSlider>("slider")->setValue(40);
    // The recorder takes the level as a factor, the slider's value divided by 100: 40 is sent as
    // "0.4" and 100 as "1".
    EXPECT_EQ(argsOf("put_DubbFactor").back(), std::vector<std::string> { "0.4" });
    EXPECT_EQ(control<QLabel>("edLevelValue")->text(), QStringLiteral("40%"));
    QTest::mouseClick(control<QCheckBox>("checkLoop"), Qt::LeftButton);
    EXPECT_EQ(argsOf("put_Loop").back(), std::vector<std::string> { "1" });
    // The box's starting state is not set by this test, so the expected value is the opposite of
    // what was found.
    const bool monitorWas = control<QCheckBox>("checkMonitor")->isChecked();
    QTest::mouseClick(control<QCheckBox>("checkMonitor"), Qt::LeftButton);
    EXPECT_EQ(argsOf("put_Monitor").back(), std::vector<std::string> { monitorWas ? "0" : "1" });

    // Choosing the same sound again puts the slider back to 100.
    fake()->clearCalls();
    list->clearSelection();
    clickRain();
    EXPECT_EQ(control<QSlider>("slider")->value(), 100);
    EXPECT_EQ(argsOf("put_DubbFactor").back(), std::vector<std::string> { "1" });

    // Unticking the box drops the background sound.
    fake()->clearCalls();
    QTest::mouseClick(control<QCheckBox>("checkSound"), Qt::LeftButton);
    EXPECT_EQ(argsOf("put_DubbSource"), (std::vector<std::vector<std::string>> { { "" } }));
    EXPECT_FALSE(control<QLabel>("edSoundFile")->isVisible());
    endTake();
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

TEST_F(SoundEffectTest, DeletingRemovesOnlyALibraryFileAndNeverWhileRecording)
{
    RecordingSoundPanel& p = openPanel();
    writeWav(dir + QStringLiteral("/mine.wav"), 0.3);
    const QByteArray mine = contentOf(QStringLiteral("mine.wav"));
    struct Case {
        const char* what;
        QString file;
        bool recording;
        bool deleted;
    };
    // The calls to inLibrary run while the array is built, so rain.wav and bell.wav both exist
    // before the first case.
    const Case cases[] = {
        { "library file", inLibrary(QStringLiteral("rain.wav")), false, true },
        { "the user's own file", dir + QStringLiteral("/mine.wav"), false, false },
        // A library file of the same name as the user's own one stays too.
        { "library file while recording", inLibrary(QStringLiteral("bell.wav")), true, false },
    };
    inLibrary(QStringLiteral("mine.wav"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.fillList();
        prepareTake();
        // Chosen with the take already waiting, so the recorder holds a background sound that the
        // delete action can drop.
        p.setSoundEffect(FileInfo::create(c.file));
        if (c.recording) {
            SoundMgr::getInstance().pause();
            ASSERT_EQ(SoundMgr::getInstance().State(), SoundMgrRecording::instance());
        }
        fake()->clearCalls();
        p.executeAction(902, false);
        EXPECT_EQ(!QFileInfo::exists(c.file), c.deleted);
        // The list holds bare names. For the user's own mine.wav it is the library's file of the
        // same name that is listed, so both sides are true.
        EXPECT_EQ(listed().contains(QFileInfo(c.file).fileName()), QFileInfo::exists(c.file));
        // The user's own file is kept on disk but still dropped from the take; while recording,
        // neither the file nor the take is touched.
        EXPECT_EQ(fake()->callsOf("put_DubbSource").size(), c.recording ? 0u : 1u) << "dropped from the take";
        endTake();
    }
    EXPECT_EQ(contentOf(QStringLiteral("mine.wav")), mine) << "the user's file is byte-identical";
    EXPECT_TRUE(QFileInfo::exists(library + QStringLiteral("/mine.wav")));
    EXPECT_TRUE(listed().contains(QStringLiteral("mine.wav")));
    EXPECT_THROW(p.executeAction(905, false), Exception);
    try {
        p.executeAction(901, false);
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.message(), QStringLiteral("Invalid recording page action on SoundPanel:901"));
    }
}

TEST_F(SoundEffectTest, APendingEffectIsAppliedOnlyInTheSoundEffectsModeAndThenCleared)
{
    struct Case {
        int mode;
        bool applied;
    };
    for (const Case c : { Case { rmWav, false }, Case { rmWmaDubbing, true }, Case { rmWma, false } }) {
        SCOPED_TRACE(c.mode);
        SoundEffectSettings pending;
        // No such file is made: at this step the path is only handed on to the target.
        pending.filename = QStringLiteral("/sounds/rain.wav");
        pending.level = 20;
        pending.loop = true;
        SoundEffect::setNextEffectSettings(pending);
        RecordingTarget target;
        SoundEffect::applyNextEffectSettings(target, c.mode);
        ASSERT_EQ(target.effects.size(), c.applied ? 1u : 0u);
        if (c.applied) {
            EXPECT_EQ(target.effects[0].filename, pending.filename);
            EXPECT_EQ(target.effects[0].level, 20);
            EXPECT_TRUE(target.effects[0].loop);
        }
        // Checked in every mode: a pending effect is used up even when the mode refuses it, so it
        // cannot turn up in a later recording. The reset state is no file, level 100 and no loop.
        const SoundEffectSettings after = SoundEffect::getNextEffectSettings();
        EXPECT_TRUE(after.filename.isEmpty());
        EXPECT_EQ(after.level, 100);
        EXPECT_FALSE(after.loop);
    }
    RecordingTarget untouched;
    // The last pass of the loop left nothing pending, so even the right mode hands nothing over.
    SoundEffect::applyNextEffectSettings(untouched, rmWmaDubbing);
    EXPECT_TRUE(untouched.effects.empty()) << "nothing pending, nothing applied";
}

TEST_F(SoundEffectTest, TheWindowsActionsChooseAndImportForTheNextRecording)
{
    useModule("mso-outlook");
    TFoSoundDialog2& w = open();
    writeWav(dir + QStringLiteral("/mine.wav"), 0.3);

    // 62: a file anywhere, its folder remembered.
    dialogs->openAnswers
        = { { dir + QStringLiteral("/missing.wav") }, { dir + QStringLiteral("/mine.wav") } };
    // Takes the first of the two answers, the missing file; the same action below takes the
    // second.
    w.executeAction(62, false);
    EXPECT_TRUE(SoundEffect::getNextEffectSettings().filename.isEmpty()) << "a file that is not there";
    w.executeAction(62, false);
    EXPECT_EQ(SoundEffect::getNextEffectSettings().filename, dir + QStringLiteral("/mine.wav"));
    EXPECT_EQ(AppProps::getStringProperty(
                  AppProps::subKey(QStringLiteral("Paths")), QStringLiteral("SoundFileImportDir")),
        dir);
    dialogs->openAnswers = { {} };
    w.executeAction(62, false);
    // The cancelled dialog still shows that it opened in the folder remembered from the accepted
    // file.
    EXPECT_EQ(dialogs->opensAsked.back().initialDir, dir);
    EXPECT_EQ(SoundEffect::getNextEffectSettings().filename, dir + QStringLiteral("/mine.wav"))
        << "Cancel keeps";

    // 63: copied into the library, the copy for the next recording.
    dialogs->openAnswers = { { dir + QStringLiteral("/mine.wav") } };
    w.executeAction(63, false);
    EXPECT_EQ(SoundEffect::getNextEffectSettings().filename, library + QStringLiteral("/mine.wav"));
    // The lambda gives empty bytes when the copy cannot be opened, so a missing copy fails the
    // comparison.
    EXPECT_EQ(contentOf(QStringLiteral("mine.wav")), [&] {
        QFile f(library + QStringLiteral("/mine.wav"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    EXPECT_TRUE(reports.empty());
}

TEST_F(SoundEffectTest, TheMenuPlaysAndStopsTheBackgroundAfterItHasClosed)
{
    RecordingSoundPanel& p = openPanel();
    auto* menu = p.findChild<ZavSoundEffectMenu*>(QStringLiteral("soundEffectMenu"));
    ASSERT_NE(menu, nullptr);
    std::vector<std::pair<int, QString>> items;
    for (QAction* action : menu->actions())
        items.emplace_back(ZavMenuItem::tagOf(action), action->text());
    EXPECT_EQ(items,
        (std::vector<std::pair<int, QString>> {
            { 903, "Play sound effect" }, { 904, "Stop playback" }, { 902, "Delete sound effect" } }));
    // Triggers the action by its tag without popping the menu up, which would need a real pointer
    // and a nested event loop.
    auto choose = [&](int action) {
        for (QAction* item : menu->actions())
            if (ZavMenuItem::tagOf(item) == action)
                item->trigger();
    };

    // Nothing to play without a background sound.
    fake()->clearCalls();
    choose(903);
    // Menu actions run later from the event loop, so events are processed before concluding that
    // nothing was played.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fake()->callsOf("clipInitPlayback").empty());

    const QString rain = inLibrary(QStringLiteral("rain.wav"));
    prepareTake();
    p.setSoundEffect(FileInfo::create(rain));
    fake()->clearCalls();
    choose(903);
    EXPECT_TRUE(fake()->callsOf("clipInitPlayback").empty()) << "the menu's action runs once it has closed";
    ASSERT_TRUE(processEventsUntil([&] { return !fake()->callsOf("clipInitPlayback").empty(); }, 5000));
    EXPECT_EQ(
        argsOf("clipInitPlayback"), (std::vector<std::vector<std::string>> { { rain.toStdString(), "1" } }));
    EXPECT_TRUE(SoundMgr::getInstance().EasyPlaybackBusy());
    // Called on the panel directly, this runs without the menu's delay, so the count can be read
    // at once. The playback already running makes it do nothing.
    p.executeAction(903, false);
    EXPECT_EQ(fake()->callsOf("clipInitPlayback").size(), 1u) << "one playback at a time";

    choose(904);
    ASSERT_TRUE(processEventsUntil([&] { return !fake()->callsOf("clipStopPlayback").empty(); }, 5000));
    EXPECT_FALSE(SoundMgr::getInstance().EasyPlaybackBusy());
    endTake();
}

TEST_F(SoundEffectTest, APendingEffectReachesTheRecorderWithItsLevelAndLoopWhenTheTakeIsReady)
{
    RecordingSoundPanel& p = openPanel();
    const QString rain = inLibrary(QStringLiteral("rain.wav"));
    SoundEffectSettings pending;
    pending.filename = rain;
    pending.level = 20;
    pending.loop = true;

    // Chosen while idle: kept for the next take, the recorder untouched.
    fake()->clearCalls();
    // The panel is itself an effect target. While the manager is idle it passes the settings to
    // SoundEffect's pending ones instead of the recorder.
    p.setSoundEffectEx(pending);
    EXPECT_EQ(SoundEffect::getNextEffectSettings().level, 20);
    EXPECT_TRUE(fake()->callsOf("put_DubbSource").empty());

    // At "Ready to record" in the "Sound effects" mode the take gets it, and it is used up.
    prepareTake();
    fake()->clearCalls();
    // Hands the pending settings back to the same panel, which now finds the take waiting and
    // sends them on: level 20 becomes the factor "0.2" and the text "20%".
    SoundEffect::applyNextEffectSettings(p, rmWmaDubbing);
    EXPECT_EQ(argsOf("put_DubbSource"), (std::vector<std::vector<std::string>> { { rain.toStdString() } }));
    EXPECT_EQ(argsOf("put_DubbFactor").back(), std::vector<std::string> { "0.2" });
    EXPECT_EQ(argsOf("put_Loop").back(), std::vector<std::string> { "1" });
    EXPECT_EQ(control<QLabel>("edLevelValue")->text(), QStringLiteral("20%"));
    EXPECT_TRUE(control<QCheckBox>("checkLoop")->isChecked());
    EXPECT_TRUE(control<QLabel>("edSoundFile")->isVisible());
    EXPECT_TRUE(SoundEffect::getNextEffectSettings().filename.isEmpty());

    // An effect without a file drops the background.
    fake()->clearCalls();
    p.setSoundEffectEx(SoundEffectSettings {});
    EXPECT_EQ(argsOf("put_DubbSource"), (std::vector<std::vector<std::string>> { { "" } }));
    EXPECT_FALSE(control<QLabel>("edSoundFile")->isVisible());
    endTake();
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

TEST_F(SoundEffectTest, TheLibraryPageListsItsSoundsByNameAsTextAndIsWrittenOnlyWhenMissing)
{
    // The names try out an apostrophe, markup characters, order across upper and lower case, and
    // an extension that must be left out.
    for (const char* name : { "it's <x>.wav", "b.mp3", "A.wma", "notes.txt" })
        inLibrary(QString::fromUtf8(name));
    const QString page = QUrl(SoundEffect::buildSoundEffectsPage()).toLocalFile();
    ASSERT_EQ(page, library + "/sounds.html");
    const auto lint = testing_support::runProgram({ "xmllint", "--html", "--noout", page.toStdString() });
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    EXPECT_EQ(lint.err, "");
    // Runs one XPath expression over the page as it is on disk at that moment, so the same query
    // can be repeated after a rebuild. The output is trimmed because xmllint ends it with a line
    // break.
    const auto query = [&page](const char* xpath) {
        const auto answer
            = testing_support::runProgram({ "xmllint", "--html", "--xpath", xpath, page.toStdString() });
        EXPECT_EQ(answer.exitCode, 0) << xpath << answer.err;
        return QString::fromStdString(answer.out).trimmed();
    };
    EXPECT_EQ(query("count(//div[@class='sound2'])"), "3");
    // The names as the user reads them, sorted without regard to case; a name's "<x>" is text.
    QStringList shown;
    // XPath positions start at 1 and count among siblings, so this relies on the entries sharing
    // one parent.
    for (int entry = 1; entry <= 3; ++entry)
        shown << query(
            QStringLiteral("string(//div[@class='sound2'][%1]//a)").arg(entry).toUtf8().constData());
    EXPECT_EQ(shown, QStringList({ "A.wma", "b.mp3", "it's <x>.wav" }));
    // Had the name been written without escaping, the HTML parser would have made an element x of
    // it.
    EXPECT_EQ(query("count(//x)"), "0");
    EXPECT_EQ(
        query("count(//div[@class='selectbutton'][starts-with(@onclick, 'selectSoundExternal(')])"), "3");
    EXPECT_EQ(query("count(//div[@class='leftMenu'])"), "1") << "the sound catalogue's menu";

    // Kept while it exists; once dropped, the next request writes it anew.
    inLibrary(QStringLiteral("c.wav"));
    // c.wav is in the library by now, but the existing page is returned as it is and still has 3
    // entries; only after the deletion below does the count become 4.
    SoundEffect::buildSoundEffectsPage();
    EXPECT_EQ(query("count(//div[@class='sound2'])"), "3");
    SoundEffect::deleteSoundEffectsPage();
    SoundEffect::buildSoundEffectsPage();
    EXPECT_EQ(query("count(//div[@class='sound2'])"), "4");
}
