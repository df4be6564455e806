#include "shell/tests/MainWindowFixture.h"

#include "common/FileInfo.h"
#include "common/WindowMessageEvent.h"
#include "shell/TfrSoundRecMain.h"
#include "sounds/IDirectoryPlayList.h"
#include "sounds/RecordingOptions.h"
#include "testing/EventLoopWait.h"
#include "testing/FatStick.h"
#include "zavrec/ZavRecErrors.h"

#include "platform/shellapi/SoundControlPanel.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <optional>
#include <unistd.h>

using namespace tellora;
using testing_support::processEventsUntil;

TEST_F(MainWindowTest, ActionsThatTheWindowDoesNotRunBeepAndZeroIsIgnored)
{
    open();
    dialogs->beeps = 0;
    window->executeAction(ACTION_NONE, false);
    window->executeAction(ACTION_NONE, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->beeps, 0);
    EXPECT_TRUE(wizards->starts.empty());

    for (int action : std::initializer_list<int> {
             12345, ACTION_EBOOK, ACTION_HIDE_TOP_MENU, ACTION_PLAY_ALL, ACTION_DELETE_PHOTO }) {
        SCOPED_TRACE(action);
        dialogs->beeps = 0;
        window->executeAction(action, false);
        EXPECT_EQ(dialogs->beeps, 1);
        window->executeAction(action, true);
        EXPECT_EQ(dialogs->beeps, 1) << "a posted action waits for its message";
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs->beeps, 2);
    }
}

TEST_F(MainWindowTest, ABusyManagerKeepsRecordSilentAndMakesTheProgramStartsBeep)
{
    open();
    recordThroughWindow();
    const auto prepared = fake()->callsOf("prepareToRecord").size();
    dialogs->beeps = 0;
    window->executeAction(ACTION_RECORD, false);
    window->executeAction(ACTION_RECORD_APPEND, false);
    window->executeAction(ACTION_EDIT_SOUND, false);
    EXPECT_EQ(dialogs->beeps, 0);
    EXPECT_EQ(fake()->callsOf("prepareToRecord").size(), prepared);
    EXPECT_TRUE(wizards->starts.empty());
    window->executeAction(ACTION_VIEW_AND_RECORD, false);
    window->executeAction(ACTION_DIARY, false);
    EXPECT_EQ(dialogs->beeps, 2);
    saveGrab(*window, QStringLiteral("MainWindow_recording"));
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
}

TEST_F(MainWindowTest, WizardActionsReachTheWizardsWithVariantStepAndSounds)
{
    open();
    const ISoundTrackPtr selected = window->getSound();
    ASSERT_TRUE(selected);
    struct Case {
        int action;
        TWizardProcess variant;
        const char* step;
        bool withSound;
    };
    const Case cases[] = {
        { ACTION_OPTIONS, wpMenu, "TStepSelectOptions", false },
        { ACTION_EDIT_SOUND, wpDontCare, "TStepSoundEdit", true },
        { ACTION_FACEBOOK, wpFacebook, "", true },
        { ACTION_EXPORT, wpExport, "", true },
        { ACTION_CLOUD, wpExport, "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        wizards->starts.clear();
        window->executeAction(c.action, false);
        ASSERT_EQ(wizards->starts.size(), 1u);
        const WizardStart& start = wizards->starts.front();
        EXPECT_EQ(start.owner, window.get());
        EXPECT_EQ(start.variant, c.variant);
        EXPECT_EQ(start.firstStep, QString::fromLatin1(c.step));
        EXPECT_EQ(start.sounds,
            c.withSound ? std::vector<ISoundTrackPtr> { selected } : std::vector<ISoundTrackPtr> {});
    }
}

TEST_F(MainWindowTest, SoundSettingsOpenTheSoundPanelOnItsTab)
{
    // A stand-in for the desktop's sound panel that writes down how it was started.
    const QString bin = dir + "/bin";
    QDir().mkpath(bin);
    const QString log = dir + "/panel.log";
    QFile stub(bin + "/pavucontrol");
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(log).toUtf8());
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", (bin + ":" + qgetenv("PATH")).toUtf8());

    open();
    window->executeAction(ACTION_SPEAKER_SETTINGS, false);
    ASSERT_TRUE(processEventsUntil([&] { return QFile(log).size() > 0; }));
    window->executeAction(ACTION_MICROPHONE_SETTINGS, false);
    ASSERT_TRUE(processEventsUntil([&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') == 2;
    }));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(
        QString::fromUtf8(lines[0]), platform::shellapi::SoundControlPanel::argumentsForTab(0).join(' '))
        << "output devices";
    EXPECT_EQ(
        QString::fromUtf8(lines[1]), platform::shellapi::SoundControlPanel::argumentsForTab(1).join(' '))
        << "input devices";
}

TEST_F(MainWindowTest, DeleteKeyTrashesTheSelectedFileUnlessAnEditHasTheFocus)
{
    open();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_EQ(window->getSound()->getClassification()->Name(), QStringLiteral("a.wav"));
    TfrSoundRecMain& transport = *window->transportFrame();

    // Title editing: Delete belongs to the edit.
    QTest::mouseClick(transport.lblTitle, Qt::LeftButton);
    ASSERT_TRUE(transport.edTitle->isVisible());
    transport.edTitle->setFocus();
    QTest::keyClick(transport.edTitle, Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(voice + "/a.wav"));

    window->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Delete);
    ASSERT_TRUE(processEventsUntil([&] { return !QFile::exists(voice + "/a.wav"); }));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(testing_support::TestEnvironment::dataHome().string())
        + "/Trash/files/a.wav"));
    EXPECT_TRUE(QFile::exists(voice + "/b.wav"));
}

// Delete where the voice folder's disk is a FAT stick (its own trash takes the file) or has no
// usable trash (the name of the trash is taken by a file): the window tells why in words and keeps
// the file and its row; the program goes on.
TEST_F(MainWindowTest, DeleteOnADiskWithoutAUsableTrashSaysSoAndKeepsTheFile)
{
    struct Case {
        const char* name;
        bool onStick;
        bool trashIsAFile;
    };
    const Case cases[] = {
        { "stick", true, false },
        { "stick-trash-is-a-file", true, true },
        { "home-trash-is-a-file", false, true },
    };
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = dir + "/" + c.name;
        QDir().mkpath(base + "/data");
        qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/data"));
        std::optional<testing_support::FatStick> stick;
        QString folder = base + "/voice";
        QString trash = base + "/data/Trash";
        if (c.onStick) {
            stick.emplace(folder.toStdString(), 8);
            if (!stick->mounted()) {
                qputenv("XDG_DATA_HOME", oldDataHome);
                GTEST_SKIP() << stick->why();
            }
            trash = folder + "/.Trash-" + QString::number(::geteuid());
        } else {
            QDir().mkpath(folder);
        }
        if (c.trashIsAFile) {
            QFile taken(trash);
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
            taken.write("not a folder");
        }
        writeWav("message1.wav", 1.0, folder);
        writeWav("message2.wav", 1.0, folder);
        tellora::AppProps::setMurmexNotesDirectory(tellora::DirectoryInfo::create(folder));
        reports.clear();
        open();
        ASSERT_EQ(window->getSound()->getClassification()->Name(), QStringLiteral("message1.wav"));
        const int rows = window->getPlayList()->Count();

        window->setFocus();
        QTest::keyClick(window.get(), Qt::Key_Delete);
        if (!c.trashIsAFile) {
            ASSERT_TRUE(processEventsUntil([&] { return !QFile::exists(folder + "/message1.wav"); }));
            EXPECT_TRUE(QFile::exists(trash + "/files/message1.wav"));
            EXPECT_TRUE(reports.empty());
        } else {
            ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }));
            const QString words = reports.back().text;
            EXPECT_TRUE(words.contains("message1.wav")) << words.toStdString();
            EXPECT_TRUE(words.contains("has no usable trash")) << words.toStdString();
            EXPECT_TRUE(QFile::exists(folder + "/message1.wav"));
            EXPECT_EQ(window->getPlayList()->Count(), rows) << "the kept file keeps its row";
            saveGrab(
                *window, QStringLiteral("MainWindow_delete_without_trash_") + QString::fromLatin1(c.name));
        }
        EXPECT_TRUE(QFile::exists(folder + "/message2.wav"));
        window.reset();
        QCoreApplication::processEvents();
    }
    qputenv("XDG_DATA_HOME", oldDataHome);
}

TEST_F(MainWindowTest, AltRResumesAPausedTakeAndDoesNothingWhilePlaying)
{
    openActiveForPausedTakes();
    recordThroughWindow();
    ASSERT_EQ(manager().State(), SoundMgrPausingRecord::instance());
    QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(waitForState(SoundMgrRecording::instance()));
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));

    window->getPlayList()->first();
    window->executeAction(ACTION_PLAY, false);
    ASSERT_TRUE(waitForState(SoundMgrPlaying::instance()));
    const auto prepared = fake()->callsOf("prepareToRecord").size();
    QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(manager().State(), SoundMgrPlaying::instance());
    EXPECT_EQ(fake()->callsOf("prepareToRecord").size(), prepared);
    window->executeAction(ACTION_STOP, false);
    waitForState(SoundMgrIdle::instance());
}

// The keys go where the window system sends them, to the focused control: during a take that is
// the title box the user types into. Every accelerator acts once and types nothing there.
TEST_F(MainWindowTest, AcceleratorsDuringATakeActAndNeverTypeIntoTheTitleBox)
{
    openActiveForPausedTakes();
    recordThroughWindow(true);
    TfrSoundRecMain& transport = *window->transportFrame();
    ASSERT_TRUE(transport.edTitle->isVisible());
    QTest::mouseClick(transport.edTitle, Qt::LeftButton);
    transport.edTitle->setFocus();
    transport.edTitle->selectAll();
    ASSERT_EQ(QApplication::focusWidget(), transport.edTitle);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Meeting"));
    ASSERT_EQ(transport.edTitle->text(), QStringLiteral("Meeting"));
    const ISoundTrackPtr take = manager().Sound();
    ASSERT_TRUE(take);
    ASSERT_EQ(take->getTitle(), QStringLiteral("Meeting"));

    struct Case {
        Qt::Key key;
        SoundMgrState* after;
        const char* what;
    };
    for (const Case& c : { Case { Qt::Key_P, SoundMgrPausingRecord::instance(), "Alt+P pauses" },
             Case { Qt::Key_R, SoundMgrRecording::instance(), "Alt+R resumes" },
             Case { Qt::Key_S, SoundMgrIdle::instance(), "Alt+S stops" } }) {
        SCOPED_TRACE(c.what);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, c.key, Qt::AltModifier);
        EXPECT_TRUE(waitForState(c.after));
        EXPECT_EQ(transport.edTitle->text(), QStringLiteral("Meeting"));
    }
    EXPECT_EQ(take->getTitle(), QStringLiteral("Meeting"));
    saveGrab(*window, QStringLiteral("MainWindow_after_take_by_keys"));
}

// A WMA or MP3 whose tags cannot be read (a damaged file) is reported once when the window opens
// it, though the playlist and the sound manager both look at its tags, and the report says what
// could not be read.
TEST_F(MainWindowTest, ADamagedWmaOrMp3IsReportedOnce)
{
    struct Case {
        const char* file;
        const char* reader;
    };
    for (const Case& c : { Case { "damaged.wma", "readWmaTags" }, Case { "damaged.mp3", "readMp3Tags" } }) {
        SCOPED_TRACE(c.file);
        testing_support::writeFileBytes(
            (voice + "/" + c.file).toStdString(), testing_support::Bytes(4000, 0x5a));
        fake()->setResult(c.reader, E_FAIL);
        reports.clear();
        open({ voice + "/" + c.file });
        ASSERT_EQ(window->getSound()->getClassification()->Name(), QString::fromLatin1(c.file));
        // A second report would come as a posted event: give it time to arrive.
        processEventsUntil([&] { return reports.size() > 1; }, 1000);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].text.contains("header")) << reports[0].text.toStdString();
        window.reset();
        fake()->setResult(c.reader, S_OK);
    }
}

// Play on a file the component cannot open (a WMA whose packets are noise, FFmpeg missing, a
// file whose folder was removed meanwhile): the user hears of it once, in the component's own
// words where it has them, the player is not started on nothing, and the window is idle again.
TEST_F(MainWindowTest, APlayWhoseFileCannotBeOpenedIsReportedOnce)
{
    struct Case {
        const char* what;
        HRESULT opened;
        const char* words;
    };
    const Case cases[] = {
        { "packets of noise", static_cast<HRESULT>(0x8004022Fu), "$8004022F" },
        { "FFmpeg missing", zavrec::ZAVREC_E_FFMPEG_LOAD, zavrec::ZAVREC_FFMPEG_LOAD_TEXT },
        { "folder removed", HRESULT_FROM_WIN32(3), "$80070003" },
    };
    open({ voice + "/a.wav" });
    // What the component answers when asked to start with no file opened.
    fake()->setResult("startPlayback", E_NOTIMPL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake()->setResult("initPlayback", c.opened);
        fake()->clearCalls();
        reports.clear();
        window->executeAction(ACTION_PLAY, false);
        ASSERT_TRUE(testing_support::processPostedEvents());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].text.contains(QString::fromLatin1(c.words))) << reports[0].text.toStdString();
        EXPECT_TRUE(fake()->callsOf("startPlayback").empty());
        EXPECT_EQ(manager().State(), SoundMgrIdle::instance());
    }
    saveGrab(*window, QStringLiteral("MainWindow_after_failed_play"));
}

// A damaged MP3 whose tags could not be read has no known length: Play (its button, then its key)
// tries the file each time, and a file the component cannot read is told once each time, in words.
TEST_F(MainWindowTest, EachPlayOfADamagedMp3IsTold)
{
    testing_support::writeFileBytes(
        (voice + "/damaged.mp3").toStdString(), testing_support::Bytes(3000, 0x5a));
    fake()->setResult("readMp3Tags", E_FAIL);
    open({ voice + "/damaged.mp3" });
    ASSERT_EQ(window->getSound()->getClassification()->Name(), QStringLiteral("damaged.mp3"));
    fake()->setResult("initPlayback", static_cast<HRESULT>(0x80040240u));
    fake()->setResult("startPlayback", E_NOTIMPL);
    const struct {
        const char* what;
        std::function<void()> play;
    } plays[] = {
        { "the Play button",
            [this] { QTest::mouseClick(window->transportFrame()->btnPlay, Qt::LeftButton); } },
        { "the Play key", [this] { window->executeAction(ACTION_PLAY, true); } },
    };
    for (const auto& p : plays) {
        SCOPED_TRACE(p.what);
        reports.clear();
        fake()->clearCalls();
        p.play();
        // The player's answer is told through messages the window handles in turn: the test waits
        // for the report, then lets whatever else was posted arrive, so that a second one shows.
        ASSERT_TRUE(testing_support::processEventsUntil([this] { return !reports.empty(); }));
        ASSERT_TRUE(testing_support::processPostedEvents());
        EXPECT_EQ(fake()->callsOf("initPlayback").size(), 1u) << "the file is tried";
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].text.contains(QStringLiteral("Error reading audio file")))
            << reports[0].text.toStdString();
        EXPECT_EQ(manager().State(), SoundMgrIdle::instance());
    }
    saveGrab(*window, QStringLiteral("MainWindow_after_damaged_mp3_play"));
    fake()->setResult("readMp3Tags", S_OK);
    fake()->setResult("initPlayback", S_OK);
    fake()->setResult("startPlayback", S_OK);
}

// A damaged MP3 opened from the command line in a folder with other sounds: its folder is
// listed, but only the requested file's tags are read, so the user hears of that file alone and
// once, never of a sound they did not ask for.
TEST_F(MainWindowTest, ADamagedMp3RequestedInAFolderWithOtherSoundsIsTheOnlyFileRead)
{
    const QString folder = dir + "/handed";
    QDir().mkpath(folder);
    writeWav("a.wma", 2.0, folder);
    testing_support::Bytes noise(20000);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    testing_support::writeFileBytes((folder + "/damaged.mp3").toStdString(), noise);
    fake()->setResult("readMp3Tags", E_FAIL);
    fake()->clearCalls();
    reports.clear();

    open({ folder + "/damaged.mp3" });
    ASSERT_EQ(window->getSound()->getClassification()->Name(), QStringLiteral("damaged.mp3"));
    EXPECT_EQ(window->getPlayList()->Count(), 2);
    // A second report would come as a posted event: give it time to arrive.
    processEventsUntil([&] { return reports.size() > 1; }, 1000);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].text.contains("header")) << reports[0].text.toStdString();
    EXPECT_TRUE(fake()->callsOf("readWmaTags").empty()) << "a.wma was never asked for";
    fake()->setResult("readMp3Tags", S_OK);
}

TEST_F(MainWindowTest, AnEmptyTakeIsDroppedFromThePlaylistAndTheCaptionFollowsTheSelection)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zav Voice Recorder - a.wav"));
    const int before = window->getPlayList()->Count();
    fake()->setTakeSeconds(0.0);
    recordThroughWindow();
    const ISoundTrackPtr take = manager().Sound();
    ASSERT_TRUE(take);
    EXPECT_EQ(window->getSound(), take);
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    fake()->waitForEvents(std::chrono::seconds(5));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->getPlayList()->Count(), before);
    EXPECT_EQ(window->getPlayList()->IndexOf(take), -1);
    EXPECT_FALSE(take->getClassification()->Exists());
    window->getPlayList()->last();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zav Voice Recorder - c.wav"));
}
