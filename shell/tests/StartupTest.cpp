#include "shell/tests/MainWindowFixture.h"

#include "common/FileInfo.h"
#include "common/ProgramFolders.h"
#include "common/SystemInfo.h"
#include "sounds/IDirectoryPlayList.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

using namespace tellora;

// The first playlist from the command line, through the window as the program opens it.
TEST_F(MainWindowTest, TheFirstArgumentChoosesTheFirstPlaylist)
{
    const QString other = dir + "/other";
    QDir().mkpath(other);
    writeWav("x.wav", 1.0, other);
    writeWav("talk.wma", 1.0, other); // only its name matters to the folder list
    QImage(8, 8, QImage::Format_RGB32).save(other + "/pic.jpg");
    struct Case {
        const char* what;
        QString argument;
        QString folder;
        QString selected;
        int minBeeps;
    };
    const Case cases[] = {
        { "a sound file", other + "/talk.wma", other, "talk.wma", 0 },
        { "a picture", other + "/pic.jpg", voice, "a.wav", 1 },
        { "a missing file", other + "/gone.wma", voice, "a.wav", 0 },
        { "no argument", QString(), voice, "a.wav", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs->beeps = 0;
        open(c.argument.isEmpty() ? QStringList {} : QStringList { c.argument });
        auto* playList = dynamic_cast<IDirectoryPlayList*>(window->getPlayList().get());
        ASSERT_TRUE(playList);
        EXPECT_EQ(playList->Directory()->FullName(), c.folder);
        EXPECT_EQ(window->getSound()->getClassification()->Name(), c.selected);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Zav Voice Recorder - ") + c.selected);
        if (c.minBeeps == 0) {
            EXPECT_EQ(dialogs->beeps, 0);
        } else {
            EXPECT_GE(dialogs->beeps, c.minBeeps);
        }
        window.reset();
    }
}

TEST_F(MainWindowTest, AShortFileIsWaitedForFifteenTimesAtMost)
{
    QFile small(dir + "/small.wma");
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(QByteArray(100, 'x'));
    small.close();
    const int cursorsBefore = dialogs->waitCursors;
    open({ dir + "/small.wma" });
    EXPECT_EQ(sleeps, std::vector<int>(15, 266));
    EXPECT_GT(dialogs->waitCursors, cursorsBefore) << "under the hourglass";

    sleeps.clear();
    window.reset();
    open({ voice + "/c.wav" }); // long enough at once
    EXPECT_TRUE(sleeps.empty());
}

// The wait for a file still arriving lets the event loop turn: here a timer of the test finishes
// writing the file during the wait, and the wait ends when the file is long enough.
TEST_F(MainWindowTest, TheWaitForAFileStillArrivingKeepsTheEventLoopTurning)
{
    Startup::setSleeper(nullptr);
    const QString path = dir + "/arriving.wma";
    QFile arriving(path);
    ASSERT_TRUE(arriving.open(QIODevice::WriteOnly));
    arriving.write(QByteArray(100, 'x'));
    arriving.flush();
    int ticks = 0;
    QTimer writer;
    QObject::connect(&writer, &QTimer::timeout, [&] {
        if (++ticks == 2) {
            arriving.write(QByteArray(6000, 'x'));
            arriving.flush();
        }
    });
    writer.start(50);
    Startup::checkIsFileStreaming(FileInfo::create(path));
    writer.stop();
    EXPECT_GE(ticks, 2) << "the event loop stood still during the wait";
    EXPECT_LT(ticks, 40) << "the wait went on after the file had arrived";
    EXPECT_GE(QFileInfo(path).size(), 6000);
}

// A first start makes the voice folder with the welcome recording, and gives it to the folder
// whoever made it before: the photo viewer makes it too, and leaves it empty. A folder holding the
// user's files gets nothing, and a later start never brings the welcome back.
TEST_F(MainWindowTest, TheFirstStartGivesTheWelcomeRecordingToAnEmptyFolderWhoeverMadeIt)
{
    // An install root of our own with an English welcome recording.
    const QString root = dir + "/install";
    QDir().mkpath(root + "/resources/welcome");
    writeWav("Welcome.mp3", 0.5, root + "/resources/welcome");
    setProgramDirectory(DirectoryInfo::create(root));
    const QString folder = SystemInfo::MyDocuments()->FullName() + "/My Voice Messages";
    struct Case {
        const char* what;
        QStringList before; // the folder's files before the start; null: no folder
        bool welcome;
    };
    const Case cases[] = {
        { "no folder", QStringList(), true },
        { "an empty folder the viewer made", QStringList { QString() }, true },
        { "only a hidden file", QStringList { ".directory" }, true },
        { "a recording of the user's", QStringList { "mine.wav" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        AppProps::deleteProperty(AppProps::rootKey(), QLatin1String(Startup::kFirstStartDone));
        if (!c.before.isEmpty()) {
            QDir().mkpath(folder);
            for (const QString& name : c.before)
                if (!name.isEmpty())
                    writeWav(name, 0.2, folder);
        }
        Startup::initializeVoiceDir();
        EXPECT_EQ(QFile::exists(folder + "/Welcome.mp3"), c.welcome);
        for (const QString& name : c.before) {
            if (!name.isEmpty()) {
                EXPECT_TRUE(QFile::exists(folder + '/' + name)) << name.toStdString();
            }
        }

        // The next start, with the welcome deleted by the user and the folder empty again.
        QFile::remove(folder + "/Welcome.mp3");
        for (const QString& name : c.before)
            if (!name.isEmpty())
                QFile::remove(folder + '/' + name);
        Startup::initializeVoiceDir();
        EXPECT_FALSE(QFile::exists(folder + "/Welcome.mp3")) << "given again";
    }
    setProgramDirectory(nullptr);
}

TEST(WelcomeRecordings, EachLanguageHasItsRecordingInTheInstallRoot)
{
    const std::pair<const char*, const char*> languages[]
        = { { "en", "Welcome.mp3" }, { "de", "Willkommen.mp3" }, { "fr", "Introduction.mp3" },
              { "es", "Bienvenido.mp3" }, { "it", "Welcome.mp3" } };
    for (auto [language, name] : languages) {
        SCOPED_TRACE(language);
        const IFileInfoPtr file = Startup::welcomeRecording(QString::fromLatin1(language));
        EXPECT_TRUE(file->Exists()) << file->FullName().toStdString();
        EXPECT_EQ(file->Name(), QString::fromLatin1(name));
    }
}
