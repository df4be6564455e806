#include "sounds/tests/TakeSurvivalFixture.h"

#include <sys/xattr.h>

// Whether the program of a take that runs unprotected (hidden beside its name) still runs is told
// by the lock it holds, as for the journal's records, never by a process id: a program in another
// pid namespace (a sandbox, a container) or of another boot is known by its lock alone.

namespace take_survival {

namespace {

// The hidden files of the folder that carry the suite's mark of a hidden take's file.
QStringList markedHiddenFiles(const QString& folder)
{
    QStringList files;
    for (const std::string& name : namesIn(folder)) {
        const QByteArray path = QFile::encodeName(folder + u'/' + QString::fromStdString(name));
        char value[256];
        if (name.starts_with('.')
            && ::getxattr(path.constData(), "user.tellora.hidden-take", value, sizeof value) > 0)
            files << QFile::decodeName(path);
    }
    return files;
}

// Rewrites the mark of each file so that what follows the file's identity names a process of
// another boot: what a program in another pid namespace, or one whose pid was given to another
// program since, leaves to a process id test.
void markAsOfAnotherBoot(const QStringList& files)
{
    for (const QString& file : files) {
        const QByteArray path = QFile::encodeName(file);
        char value[256] {};
        const ssize_t size
            = ::getxattr(path.constData(), "user.tellora.hidden-take", value, sizeof value - 1);
        ASSERT_GT(size, 0) << file.toStdString();
        const QList<QByteArray> parts = QByteArray(value, size).split(' ');
        ASSERT_GE(parts.size(), 3);
        const QByteArray mark
            = parts[0] + ' ' + parts[1] + ' ' + parts[2] + " 00000000-1111-2222-3333-444444444444 4242";
        ASSERT_EQ(::setxattr(path.constData(), "user.tellora.hidden-take", mark.constData(),
                      static_cast<size_t>(mark.size()), 0),
            0);
    }
}

// The pid take_child runs as under `unshare`: the one child of that process.
pid_t onlyChildOf(qint64 pid)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> pids = children.readAll().trimmed().split(' ');
    return pids.size() == 1 ? static_cast<pid_t>(pids[0].toLongLong()) : -1;
}

} // namespace

// An unprotected take whose program runs, as a start of another program meets it: its program
// may run in another pid namespace or have been started in another boot for all its hidden files
// say, and the start leaves it alone all the same; Stop then stores it whole, once. A take whose
// program was killed while it ran as pid 1 of its own pid namespace (a pid every namespace has)
// is put in by the next start, once.
TEST_F(TakeSurvival, AnUnprotectedTakeIsLeftAloneWhileItsProgramRunsWhateverItsPidAndPutInOnceItEnded)
{
    dir = testing_support::TestEnvironment::makeScratchDir("hidden-live");
    QString voice = QString::fromStdString(dir.string());
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    {
        SCOPED_TRACE("a running take whose files name a program of another boot");
        testing_support::ReadOnlyFolder readOnly(TakeJournal::takesFolder().toStdString());
        std::vector<std::string> hiddenBefore;
        std::vector<std::string> hiddenAfter;
        UnfinishedTakes::Result midway;
        const ISoundTrackPtr sound = recordFromPlaylist(rmWav, tafWma, 3.0, [&] {
            const QStringList marked = markedHiddenFiles(voice);
            ASSERT_FALSE(marked.isEmpty()) << "the take's working WAV is hidden beside its name";
            markAsOfAnotherBoot(marked);
            hiddenBefore = namesIn(voice);
            midway = UnfinishedTakes::recover();
            hiddenAfter = namesIn(voice);
        });
        EXPECT_EQ(hiddenAfter, hiddenBefore) << "the running take's files are left as they are";
        EXPECT_TRUE(midway.recovered.isEmpty()) << midway.recovered.join(u'|').toStdString();
        EXPECT_TRUE(UnfinishedTakes::message(midway).isEmpty())
            << UnfinishedTakes::message(midway).toStdString();
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->getClassification()->Name(), QStringLiteral("message.wma"));
        EXPECT_NEAR(secondsIn(sound->getClassification()), 3.0, 0.4) << "stored whole";
        EXPECT_EQ(namesIn(voice), std::vector<std::string> { "message.wma" }) << "once, nothing left hidden";
    }
    const UnfinishedTakes::Result after = UnfinishedTakes::recover();
    EXPECT_TRUE(after.recovered.isEmpty()) << "the stored take is not put in again";

    {
        SCOPED_TRACE("a take killed while its program ran as pid 1 of its own pid namespace");
        dir = testing_support::TestEnvironment::makeScratchDir("hidden-namespace");
        voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        useMicrophone(rmWav, 8.0);
        if (testing_support::runProgram({ "unshare", "--pid", "--fork", "true" }).exitCode != 0)
            GTEST_SKIP() << "no pid namespace can be made here";
        childWrapper = { QStringLiteral("unshare"), QStringLiteral("--pid"), QStringLiteral("--fork"),
            QStringLiteral("--kill-child") };
        QString stored;
        {
            testing_support::ReadOnlyFolder readOnly(TakeJournal::takesFolder().toStdString());
            const auto child = startChild(rmWav, "mp3", stored);
            const pid_t inNamespace = onlyChildOf(child->processId());
            ASSERT_GT(inNamespace, 0);
            ::kill(inNamespace, SIGKILL);
            // unshare ends once its child, the take's program, has ended.
            ASSERT_TRUE(child->waitForFinished(10000));
        }
        childWrapper.clear();
        ASSERT_FALSE(markedHiddenFiles(voice).isEmpty()) << "the killed take's hidden files";
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        ASSERT_EQ(result.recovered.join(u'|'), voice + QStringLiteral("/message (recovered).wav"))
            << UnfinishedTakes::message(result).toStdString();
        EXPECT_GE(secondsIn(FileInfo::create(result.recovered[0])), 0.75);
        EXPECT_EQ(namesIn(voice), std::vector<std::string> { "message (recovered).wav" }) << "nothing hidden";
        EXPECT_TRUE(UnfinishedTakes::recover().recovered.isEmpty()) << "put in once";
    }
}

} // namespace take_survival

namespace take_survival {

// An unprotected WAV take whose working WAV a sync tool replaces by an older, shorter copy while
// it records, on an ordinary disk and on a FAT stick (FAT16 through FUSE, where the replaced file
// cannot be read back once its name went). The take is stored whole; where it cannot be, the
// words at Stop name a file that holds the whole take, and the next start puts it in or, where
// nothing can prove it the suite's, names that file too.
TEST_F(TakeSurvival, AnUnprotectedTakeWhoseFileIsReplacedIsStoredOrToldByTheFileThatHoldsIt)
{
    for (const bool onStick : { false, true }) {
        SCOPED_TRACE(onStick ? "on a FAT stick" : "on an ordinary disk");
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFreshFolder("unprotected-stale", onStick, stick));
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        reports.clear();
        ISoundTrackPtr sound;
        {
            testing_support::ReadOnlyFolder readOnly(TakeJournal::takesFolder().toStdString());
            sound = recordFromPlaylist(rmWav, tafWav, 4.0, [&] {
                QString capture;
                for (const std::string& name : namesIn(voice))
                    if (name.ends_with(".wav") && !name.ends_with(".trans.wav"))
                        capture = voice + u'/' + QString::fromStdString(name);
                ASSERT_FALSE(capture.isEmpty()) << "the take's working WAV is hidden beside its name";
                // An older copy: the first tenth of a second of the take.
                const QString older = voice + QStringLiteral("/older.tmp");
                testing_support::writePcmWav(
                    older.toStdString(), 22050, 1, testing_support::sineSamples(440.0, 22050, 0.1, 9000.0));
                ASSERT_EQ(
                    ::rename(QFile::encodeName(older).constData(), QFile::encodeName(capture).constData()),
                    0);
            });
        }
        ASSERT_NE(sound, nullptr);
        const QString stored = voice + QStringLiteral("/message.wav");
        if (QFileInfo::exists(stored)) {
            EXPECT_NEAR(secondsIn(FileInfo::create(stored)), 4.0, 0.5) << "all of it, not the older copy";
            continue;
        }
        // Not stored: the words name the file that holds the take.
        QString told;
        for (const QString& report : reports)
            told += report + u'\n';
        QString holding;
        for (const std::string& name : namesIn(voice)) {
            const QString path = voice + u'/' + QString::fromStdString(name);
            if (told.contains(path) && secondsIn(FileInfo::create(path)) > 3.5)
                holding = path;
        }
        EXPECT_FALSE(holding.isEmpty()) << "no file the words name holds the take: " << told.toStdString();
        const UnfinishedTakes::Result next = UnfinishedTakes::recover();
        const QString nextTold = UnfinishedTakes::message(next);
        bool whole = false;
        for (const QString& file : next.recovered)
            whole = whole || secondsIn(FileInfo::create(file)) > 3.5;
        EXPECT_TRUE(whole || next.hidden.contains(holding))
            << "the next start puts the take in or names its file: " << nextTold.toStdString();
    }
}

} // namespace take_survival
