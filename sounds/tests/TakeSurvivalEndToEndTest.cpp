#include "sounds/tests/RealTakeFixture.h"

#include "common/AppProps.h"
#include "common/PosixFiles.h"
#include "common/SoundFiles.h"
#include "common/SystemInfo.h"
#include "platform/files/InProgressFile.h"
#include "platform/wmf/FfmpegLibrary.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/TakeLeftovers.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "testing/BindMount.h"
#include "testing/ExternalProgram.h"
#include "testing/FatStick.h"
#include "testing/NoBirthFolder.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/SmallTmpfs.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A take is never lost: not when another take wants its name, another process records into the
// same folder, its process is killed, its file is replaced under its name, its disk fills, or it
// cannot be written where it belongs. Takes run through the real recorder component from the
// file-backed microphone, from the folder playlist as the programs start them; a second program is
// the test helper take_child. Nothing of a take is in a voice folder before it is whole, and nothing
// of the journal ever is.

using namespace sound_takes;

namespace {

const QString kTakeChild = QStringLiteral(TELLORA_TAKE_CHILD);

// Every file of a folder with its bytes.
std::map<std::string, std::string> contentsOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        QFile file(QString::fromStdString(entry.path().string()));
        if (entry.is_regular_file() && file.open(QIODevice::ReadOnly))
            files[entry.path().filename().string()] = file.readAll().toStdString();
    }
    return files;
}

// A short sound of the file's own format, written by ffmpeg as other programs write them.
void writeSoundFile(const fs::path& file)
{
    const auto made = testing_support::runProgram({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i",
        "sine=f=330:d=0.4", "-ar", "22050", "-ac", "1", file.string() });
    ASSERT_EQ(made.exitCode, 0) << made.err;
}

std::vector<std::string> namesIn(const QString& folder)
{
    std::vector<std::string> names;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        names.push_back(name.toStdString());
    return names;
}

// Fills the file system of folder, as another program writing there does, until `room` bytes are
// left; false when it could not.
bool fillLeaving(const fs::path& folder, unsigned long long room)
{
    struct statvfs fs { };
    if (::statvfs(folder.c_str(), &fs) != 0)
        return false;
    const unsigned long long free = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    if (free <= room)
        return true;
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool filled = ::posix_fallocate(fd, 0, static_cast<off_t>(free - room)) == 0;
    ::close(fd);
    return filled;
}

class TakeSurvival : public SoundMgrEndToEnd {
protected:
    void SetUp() override
    {
        SoundMgrEndToEnd::SetUp();
        // Takes an earlier case of this process left for a next start are not this case's.
        QDir(TakeJournal::takesFolder()).removeRecursively();
        AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
    }

    // Starts a take from a playlist of the folder, as Record does, with a microphone that speaks
    // for a little longer than `seconds`.
    ISoundTrackPtr startFromPlaylist(TRecorderMode mode, TAudioFormat format, double seconds)
    {
        AppProps::setPreferredAudioFormat(QStringLiteral("default"), format);
        useMicrophone(mode, seconds);
        RecordingOptions* options = manager().getRecordingOptions();
        EXPECT_NE(options, nullptr);
        if (!options)
            return nullptr;
        options->setRecMode(mode);
        options->setInstantRecording(true);
        DirectoryPlayList playlist(DirectoryInfo::create(QString::fromStdString(dir.string())));
        playlist.doRecord(false);
        return manager().Sound();
    }

    // Records a take of about `seconds` from a playlist of the folder, as Record does; midway runs
    // once when half of it is recorded.
    ISoundTrackPtr recordFromPlaylist(
        TRecorderMode mode, TAudioFormat format, double seconds, const std::function<void()>& midway = {})
    {
        const ISoundTrackPtr sound = startFromPlaylist(mode, format, seconds);
        if (!sound)
            return nullptr;
        bool halfway = !midway;
        EXPECT_TRUE(processEventsUntil([&] {
            if (manager().State() != SoundMgrRecording::instance())
                return manager().State()->isIdle();
            if (!halfway && manager().getPosition() >= seconds / 2) {
                halfway = true;
                midway();
            }
            return manager().getPosition() >= seconds;
        })) << (reports.empty() ? std::string() : reports[0].toStdString());
        manager().stop();
        EXPECT_TRUE(waitForIdle());
        return sound;
    }

    // take_child recording into the folder; started, and told to stop through stopFile. extra: its
    // further arguments (continue:<file>, comment:<file>).
    std::unique_ptr<QProcess> startChild(TRecorderMode mode, const char* format, QString& stored,
        const QString& libraryPath = {}, bool office = false, const QString& title = {},
        const QStringList& extra = {})
    {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Folders a test made read-only are read-only for the child too.
        child->setChildProcessModifier(testing_support::keepPermissionsBindingAfterExec);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!libraryPath.isEmpty())
            env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryPath);
        child->setProcessEnvironment(env);
        QStringList arguments { QString::fromStdString(dir.string()),
            mode == rmWav ? QStringLiteral("wav") : QStringLiteral("wma"), QString::fromLatin1(format),
            stopFile() };
        if (office)
            arguments << QStringLiteral("office");
        if (!title.isEmpty())
            arguments << QStringLiteral("title:") + title;
        child->start(kTakeChild, arguments + extra);
        // Messages the child showed before its take recorded a second come first.
        earlyReports.clear();
        QString line;
        const bool recording = processEventsUntil(
            [&] {
                child->waitForReadyRead(10);
                while (child->canReadLine()) {
                    line = QString::fromUtf8(child->readLine()).trimmed();
                    if (!line.startsWith(QLatin1String("report ")))
                        return true;
                    earlyReports << line.mid(7);
                }
                return child->state() == QProcess::NotRunning;
            },
            30000);
        EXPECT_TRUE(recording && line.startsWith(QLatin1String("recording "))) << line.toStdString();
        stored = line.mid(10);
        return child;
    }

    // What the child said after it was told to stop: its reports and the file its take ended in.
    struct Ending {
        QStringList reports;
        QString stored;
    };
    Ending stopChildAndRead(QProcess& child)
    {
        stopChild(child);
        Ending ending;
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(u'\n')) {
            if (line.startsWith(QLatin1String("report ")))
                ending.reports << line.mid(7);
            else if (line.startsWith(QLatin1String("stored ")))
                ending.stored = line.mid(7).trimmed();
        }
        return ending;
    }

    QString stopFile() const { return QString::fromStdString((dir.parent_path() / "stop-child").string()); }

    void stopChild(QProcess& child)
    {
        QFile(stopFile()).open(QIODevice::WriteOnly);
        EXPECT_TRUE(processEventsUntil([&] { return child.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(child.exitCode(), 0);
        QFile::remove(stopFile());
    }

    // A fresh folder for the case in `dir`: on a FAT stick of its own, held by `stick`, or not.
    void useFreshFolder(const char* hint, bool onStick, std::optional<testing_support::FatStick>& stick)
    {
        if (!onStick) {
            dir = testing_support::TestEnvironment::makeScratchDir(hint);
            return;
        }
        stick.emplace(testing_support::TestEnvironment::makeScratchDir(hint) / "stick");
        ASSERT_TRUE(stick->mounted()) << stick->why();
        dir = stick->folder();
    }

    // The journal's records: its folders (the note of what the user was told of is no record).
    static std::vector<std::string> recordsLeft()
    {
        std::vector<std::string> records;
        for (const QString& name :
            QDir(TakeJournal::takesFolder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            records.push_back(name.toStdString());
        return records;
    }

    // The one record of the running take.
    static QString theRecord()
    {
        const std::vector<std::string> records = recordsLeft();
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? QString()
                               : TakeJournal::takesFolder() + u'/' + QString::fromStdString(records.front());
    }

    // The file the recorder writes the running take into, in its record: the working WAV, or the
    // WMA its writer writes under a working name.
    static QString captureOf(TRecorderMode mode)
    {
        const QString record = theRecord();
        for (const QString& name : QDir(record).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const bool wav
                = name.endsWith(QLatin1String(".wav")) && !name.endsWith(QLatin1String(".trans.wav"));
            const bool wmaPart
                = name.startsWith(u'.') && platform::files::workingFileTarget(name.toStdString());
            if (mode == rmWav ? wav : wmaPart)
                return record + u'/' + name;
        }
        return {};
    }

    // Nothing of a take in a voice folder but the files it was stored as: no journal, no record,
    // no hidden working file.
    static void expectNothingButStoredFilesIn(const QString& folder)
    {
        for (const std::string& name : namesIn(folder))
            EXPECT_NE(name.front(), '.') << name << " lies in the voice folder";
    }

    // Removes the one record of the child's running take (as another machine's start over a synced
    // folder does), then kills the child: no note is left of the take.
    static void killWithoutItsRecord(QProcess& child)
    {
        const std::vector<std::string> records = recordsLeft();
        ASSERT_EQ(records.size(), 1u);
        ASSERT_TRUE(QDir(TakeJournal::takesFolder() + u'/' + QString::fromStdString(records.front()))
                        .removeRecursively());
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
    }

    // What the last child started said before its take ran.
    QStringList earlyReports;
};

} // namespace

// The name a take is stored under is the first of its family no file holds when the take is whole,
// in the extension its mode gives it: never a file that was there, whichever format the names were
// chosen in, nor a file another program put under the name while the take recorded. What was there
// stays byte for byte, and nothing of the take is left but its file.
TEST_F(TakeSurvival, ANewTakeNeverReplacesAFileOfTheFolder)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        TAudioFormat format;
        std::vector<const char*> present;
        const char* expected;
        // A file another program puts under the take's name while it records.
        const char* meanwhile = nullptr;
    };
    const std::vector<Case> cases {
        { "WMA mode, MP3 preferred, message.wma there", rmWma, tafMp3, { "message.wma" }, "message1.wma" },
        { "WMA mode, MP3 preferred, a row of WMA takes there", rmWma, tafMp3,
            { "message.wma", "message1.wma", "message2.wma" }, "message3.wma" },
        { "WMA mode, WMA preferred, message.wma there", rmWma, tafWma, { "message.wma" }, "message1.wma" },
        { "WAV mode, WMA preferred, message.wma there", rmWav, tafWma, { "message.wma" }, "message1.wma" },
        { "WAV mode, WAV preferred, message.wav there", rmWav, tafWav, { "message.wav" }, "message1.wav" },
        { "WMA mode, a file put under its name meanwhile", rmWma, tafWma, {}, "message1.wma", "message.wma" },
        { "WAV mode, a file put under its name meanwhile", rmWav, tafMp3, {}, "message1.mp3", "message.mp3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("names");
        for (const char* name : c.present)
            ASSERT_NO_FATAL_FAILURE(writeSoundFile(dir / name));
        // Another program's file, ready to be put there in a moment.
        const fs::path theirs = testing_support::TestEnvironment::makeScratchDir("theirs")
            / (c.meanwhile ? c.meanwhile : "unused.wav");
        if (c.meanwhile)
            ASSERT_NO_FATAL_FAILURE(writeSoundFile(theirs));
        auto before = contentsOf(dir);
        reports.clear();
        const ISoundTrackPtr sound = recordFromPlaylist(c.mode, c.format, 1.0, [&] {
            if (!c.meanwhile)
                return;
            EXPECT_FALSE(fs::exists(dir / c.meanwhile)) << "nothing is made under the name before the end";
            fs::copy_file(theirs, dir / c.meanwhile);
            before = contentsOf(dir);
        });
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
        EXPECT_EQ(sound->getClassification()->Name().toStdString(), c.expected);
        EXPECT_NEAR(probe(sound->getClassification()).seconds, 1.0, 0.3);
        auto after = contentsOf(dir);
        after.erase(c.expected);
        EXPECT_EQ(after, before) << "every file that was there is as it was, and nothing else is new";
        EXPECT_EQ(sound->getOriginal(), nullptr) << "the working copies go once the take is stored";
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}

// A second program recording into the same folder while a take runs: each finished take lies under
// a name of its own with its own length.
TEST_F(TakeSurvival, TwoProcessesRecordingIntoOneFolderKeepBothTakes)
{
    for (const TRecorderMode mode : { rmWma, rmWav }) {
        SCOPED_TRACE(mode == rmWav ? "WAV mode" : "WMA mode");
        dir = testing_support::TestEnvironment::makeScratchDir("two-programs");
        useMicrophone(mode, 6.0);
        QString theirs;
        const auto child = startChild(mode, "wma", theirs);
        const ISoundTrackPtr ours = recordFromPlaylist(mode, tafWma, 1.0);
        // Both took the same name at Record: only a name until each take was whole.
        theirs = stopChildAndRead(*child).stored;
        ASSERT_NE(ours, nullptr);
        EXPECT_NE(ours->getClassification()->FullName(), theirs);
        const Probe mine = probe(ours->getClassification());
        const Probe other = probe(FileInfo::create(theirs));
        EXPECT_NEAR(mine.seconds, 1.0, 0.3);
        EXPECT_GT(other.seconds, mine.seconds)
            << "the other program recorded from before our take to after it";
        EXPECT_EQ(contentsOf(dir).size(), 2u);
    }
}

// A program killed in the middle of a take leaves its record; the next start finds the take and
// puts it into the folder, mended, under a name that says it was recovered, and nothing of the
// take is left behind.
// A voice folder on a FAT stick (no hard links, no marks, no rename that refuses a name) is no
// different.
TEST_F(TakeSurvival, ATakeWhoseProgramWasKilledIsRecoveredAtTheNextStart)
{
    struct Case {
        TRecorderMode mode;
        const char* recovered;
        bool onStick;
    };
    for (const Case& c :
        { Case { rmWav, "message (recovered).wav", false }, Case { rmWma, "message (recovered).wma", false },
            Case { rmWav, "message (recovered).wav", true },
            Case { rmWma, "message (recovered).wma", true } }) {
        SCOPED_TRACE(std::string(c.recovered) + (c.onStick ? " on a FAT stick" : ""));
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFreshFolder("killed", c.onStick, stick));
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
        useMicrophone(c.mode, 8.0);
        QString stored;
        const auto child = startChild(c.mode, "wma", stored);
        ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
        ASSERT_TRUE(child->waitForFinished(10000));
        ASSERT_FALSE(recordsLeft().empty()) << "the killed take left its record";

        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
        EXPECT_EQ(result.recovered[0], QString::fromStdString((dir / c.recovered).string()));
        // The child had recorded a second; a WMA take loses at most the packet it was writing.
        EXPECT_GE(probe(FileInfo::create(result.recovered[0])).seconds, 0.75);
        EXPECT_EQ(namesIn(QString::fromStdString(dir.string())), std::vector<std::string> { c.recovered })
            << "no reservation and no half-written file is left";
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
        EXPECT_TRUE(UnfinishedTakes::recover().recovered.isEmpty()) << "a take is recovered once";
    }
}

// A take whose record is removed while it records and whose program is then killed: its audio
// went with the program, so the next start has nothing to recover and says nothing of it.
TEST_F(TakeSurvival, AKilledTakeWhoseRecordWasRemovedLeavesNothingToRecover)
{
    for (const TRecorderMode mode : { rmWav, rmWma }) {
        SCOPED_TRACE(mode == rmWav ? "WAV mode" : "WMA mode");
        dir = testing_support::TestEnvironment::makeScratchDir("killed-removed");
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
        useMicrophone(mode, 8.0);
        QString stored;
        const auto child = startChild(mode, "wma", stored);
        ASSERT_NO_FATAL_FAILURE(killWithoutItsRecord(*child));

        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        EXPECT_TRUE(result.recovered.isEmpty()) << result.recovered.join(u',').toStdString();
        EXPECT_TRUE(result.damaged.isEmpty()) << result.damaged.join(u',').toStdString();
        EXPECT_TRUE(result.left.isEmpty() && result.stuck.isEmpty()) << result.left.join(u',').toStdString();
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}

// Nothing of a running take is in its voice folder, on a FAT stick as anywhere: no name made for
// it, no hidden file. A take killed with its record gone (its audio went with its program) leaves
// nothing there either; the next start has nothing to tell.
TEST_F(TakeSurvival, ARunningOrKilledTakeLeavesNothingInItsVoiceFolder)
{
    struct Case {
        TRecorderMode mode;
        const char* format;
        bool onStick;
    };
    for (const Case& c : { Case { rmWav, "wav", false }, Case { rmWav, "mp3", true },
             Case { rmWma, "wma", false }, Case { rmWma, "wma", true } }) {
        SCOPED_TRACE(std::string(c.format) + (c.onStick ? " on a FAT stick" : ""));
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFreshFolder("nothing-in-voice", c.onStick, stick));
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        useMicrophone(c.mode, 8.0);
        QString name;
        const auto child = startChild(c.mode, c.format, name);
        EXPECT_FALSE(QFileInfo::exists(name)) << "only a name until the take is whole";
        EXPECT_TRUE(namesIn(voice).empty()) << namesIn(voice).front();
        ASSERT_NO_FATAL_FAILURE(killWithoutItsRecord(*child));

        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        EXPECT_TRUE(result.recovered.isEmpty() && result.damaged.isEmpty());
        EXPECT_TRUE(UnfinishedTakes::message(result).isEmpty())
            << UnfinishedTakes::message(result).toStdString();
        EXPECT_TRUE(namesIn(voice).empty()) << namesIn(voice).front();
    }
}

// A take that cannot be put into the sound's folder (new, or continued from the sound as the
// sound-edit wizard does): a file the sound had stays as it was; the take goes into the
// voice-message folder when that takes it, else stays in its record where no clean-up reaches it;
// one message says where, and the next start with room recovers it whole.
TEST_F(TakeSurvival, ATakeThatCannotBeStoredIsKeptWhereTheUserFindsIt)
{
    struct Case {
        const char* what;
        bool continued;
        bool voiceFolderElsewhere;
    };
    for (const Case& c : { Case { "new take, voice folder elsewhere", false, true },
             Case { "new take, voice folder read-only too", false, false },
             Case { "continued take, voice folder elsewhere", true, true },
             Case { "continued take, voice folder read-only too", true, false } }) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("unstorable");
        const fs::path voice
            = c.voiceFolderElsewhere ? testing_support::TestEnvironment::makeScratchDir("voice") : dir;
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(voice.string())));
        AppProps::setPreferredAudioFormat(QStringLiteral("default"), tafWma);
        ISoundTrackPtr sound = folderSound("talk.wma");
        double seconds = 1.5;
        if (c.continued) {
            sound = recordFromPlaylist(rmWav, tafWma, 1.0);
            ASSERT_NE(sound, nullptr);
            // What the sound-edit wizard does before it continues a take: the sound as PCM.
            sound->setOriginal(tempWavFileFor(sound->getClassification()));
            bool decoded = false;
            manager().convertWmaOrMp3ToWav(sound->getClassification(), sound->getOriginal(), &decoded);
            ASSERT_TRUE(decoded);
            seconds = 2.5;
        }
        const auto before = contentsOf(dir);
        reports.clear();
        {
            useMicrophone(rmWav, seconds);
            manager().getRecordingOptions()->setRecMode(rmWav);
            manager().getRecordingOptions()->setInstantRecording(true);
            manager().doRecord(sound, c.continued);
            ASSERT_TRUE(
                processEventsUntil([&] { return manager().State() == SoundMgrRecording::instance(); }));
            // From now on the folder takes nothing.
            testing_support::ReadOnlyFolder readOnly(dir);
            ASSERT_TRUE(processEventsUntil([&] { return manager().getPosition() >= seconds; }));
            manager().stop();
            ASSERT_TRUE(waitForIdle());
        }
        EXPECT_EQ(contentsOf(dir), before) << "what the folder held is as it was";
        ASSERT_EQ(reports.size(), 1u) << QStringList(reports.begin(), reports.end()).join(u'|').toStdString();
        if (c.voiceFolderElsewhere) {
            const IFileInfoPtr rescued = sound->getClassification();
            EXPECT_EQ(rescued->Directory()->FullName(), QString::fromStdString(voice.string()));
            EXPECT_TRUE(reports[0].contains(rescued->FullName())) << reports[0].toStdString();
            const Probe kept = probe(rescued);
            EXPECT_EQ(kept.codec, "wmav2");
            EXPECT_NEAR(kept.seconds, seconds, 0.3);
            EXPECT_TRUE(recordsLeft().empty());
            continue;
        }
        EXPECT_TRUE(reports[0].contains(TakeJournal::takesFolder())) << reports[0].toStdString();
        ASSERT_EQ(recordsLeft().size(), 1u);
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
        EXPECT_EQ(QFileInfo(result.recovered[0]).absolutePath(), QString::fromStdString(dir.string()));
        EXPECT_TRUE(result.recovered[0].endsWith(" (recovered).wma")) << result.recovered[0].toStdString();
        EXPECT_NEAR(probe(FileInfo::create(result.recovered[0])).seconds, seconds, 0.3);
        EXPECT_TRUE(recordsLeft().empty());
    }
}

// Without FFmpeg a WAV-mode take cannot be converted into the WMA it was to be stored as: the
// take ends (the program returns to idle and quits when asked), it is kept as PCM beside its name,
// and the user reads the component's own sentence about FFmpeg.
TEST_F(TakeSurvival, WithoutFfmpegATakeEndsKeptAsPcmAndSaysWhy)
{
    // A folder first on the library path whose FFmpeg libraries are no libraries at all.
    const fs::path broken = testing_support::TestEnvironment::makeScratchDir("no-ffmpeg");
    for (const auto library : { platform::wmf::ff::Library::Avutil, platform::wmf::ff::Library::Swresample,
             platform::wmf::ff::Library::Avcodec, platform::wmf::ff::Library::Avformat })
        testing_support::writeFileBytes(
            broken / platform::wmf::ff::soname(library), testing_support::Bytes(64, 0));
    useMicrophone(rmWav, 4.0);
    QString reserved;
    const auto child = startChild(rmWav, "wma", reserved, QString::fromStdString(broken.string()));
    const Ending ending = stopChildAndRead(*child);
    ASSERT_FALSE(ending.stored.isEmpty()) << "the take ended and the program quit";
    EXPECT_TRUE(ending.stored.endsWith(QLatin1String(".wav"))) << ending.stored.toStdString();
    const Probe kept = probe(FileInfo::create(ending.stored));
    EXPECT_EQ(kept.codec, "pcm_s16le");
    EXPECT_GT(kept.seconds, 0.9);
    ASSERT_EQ(ending.reports.size(), 1) << ending.reports.join(u'|').toStdString();
    EXPECT_TRUE(ending.reports[0].contains(QLatin1String("FFmpeg"))) << ending.reports[0].toStdString();
    EXPECT_TRUE(ending.reports[0].contains(ending.stored)) << ending.reports[0].toStdString();
    EXPECT_FALSE(QFile::exists(reserved)) << "nothing was made under the name it was to have";
}

// A WMA take that meets a file-size limit (a disk full while the writer cannot keep room ahead): the
// take ends with what its writer finished, mended into a whole file, stored under its own name at
// once or, without the room for the mend, kept for the next start, which puts it in; one message
// says where the take is, and nothing of it is left in hidden working files.
TEST_F(TakeSurvival, AWmaTakeThatMeetsAFullDiskKeepsWhatWasWritten)
{
    const ISoundTrackPtr sound = folderSound("full.wma");
    // About four seconds of the voice profile's 24 kbit/s.
    record(sound, rmWma, 8.0, 12 * 1024);
    ASSERT_TRUE(waitForIdle());
    fullDisk.reset();
    ASSERT_FALSE(reports.empty());
    const bool storedAtOnce = QFileInfo::exists(QString::fromStdString((dir / "full.wma").string()));
    EXPECT_TRUE(reports.back().contains(
        storedAtOnce ? QString::fromStdString((dir / "full.wma").string()) : TakeJournal::takesFolder()))
        << reports.back().toStdString();
    UnfinishedTakes::recover();
    const std::vector<std::string> names = namesIn(QString::fromStdString(dir.string()));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.front(), storedAtOnce ? "full.wma" : "full (recovered).wma");
    const Probe kept = probe(FileInfo::create(QString::fromStdString((dir / names.front()).string())));
    EXPECT_EQ(kept.codec, "wmav2");
    EXPECT_GT(kept.seconds, 1.5);
    EXPECT_LT(kept.seconds, 6.0);
    EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
}

// An office program killed after a take went into a document it never saved: the take waits in
// the journal, and the next start puts it into the voice-message folder.
TEST_F(TakeSurvival, ATakeInADocumentOfAKilledOfficeProgramIsRecovered)
{
    useMicrophone(rmWav, 4.0);
    QString stored;
    const auto child = startChild(rmWav, "wma", stored, {}, true);
    QFile(stopFile()).open(QIODevice::WriteOnly);
    ASSERT_TRUE(processEventsUntil([&] {
        child->waitForReadyRead(10);
        return child->canReadLine() || child->state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(QString::fromUtf8(child->readLine()).startsWith(QLatin1String("stored ")))
        << "the take was stored";
    ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
    ASSERT_TRUE(child->waitForFinished(10000));
    QFile::remove(stopFile());
    // The next boot empties the temporary folders, the office program's working files with them.
    QDir(SystemInfo::getWorkingDir(QStringLiteral("Tellora"))->FullName()).removeRecursively();

    const UnfinishedTakes::Result result = UnfinishedTakes::recover();
    ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
    // The office program's working folder is no folder of the user's: the take goes into the
    // voice-message folder (the one take_child set).
    EXPECT_EQ(QFileInfo(result.recovered[0]).absolutePath(), QString::fromStdString(dir.string()));
    EXPECT_GT(probe(FileInfo::create(result.recovered[0])).seconds, 0.9);
    EXPECT_TRUE(recordsLeft().empty());
}

// The private journal cannot protect a take at Record: it cannot be written (a read-only home), or
// its file system has less room than a long take needs. The take is recorded all the same, hidden
// beside the name it is to be stored under, and the user is told once, at Record, that it is not
// protected; Stop stores it whole, and nothing of it is left beside it. Nothing of the journal is
// ever made in the voice folder instead.
TEST_F(TakeSurvival, AnUnprotectedTakeIsToldOnceAtRecordAndStoredWhole)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        const char* format;
        bool nearlyFull;
    };
    for (const Case& c : { Case { "WAV mode, the journal read-only", rmWav, "mp3", false },
             Case { "WMA mode, the journal read-only", rmWma, "wma", false },
             Case { "WAV mode, the journal nearly full", rmWav, "wav", true },
             Case { "WMA mode, the journal nearly full", rmWma, "wma", true } }) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("unprotected");
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        useMicrophone(c.mode, 8.0);
        std::optional<testing_support::ReadOnlyFolder> readOnly;
        std::optional<testing_support::SmallTmpfs> small;
        if (c.nearlyFull) {
            small.emplace(TakeJournal::takesFolder().toStdString(), 112);
            if (!small->mounted())
                GTEST_SKIP() << "no small file system can be mounted here: " << small->why();
        } else {
            readOnly.emplace(TakeJournal::takesFolder().toStdString());
        }
        QString stored;
        const auto child = startChild(c.mode, c.format, stored);
        ASSERT_EQ(earlyReports.size(), 1) << earlyReports.join(u'|').toStdString();
        EXPECT_TRUE(earlyReports[0].contains(QLatin1String("not protected")))
            << earlyReports[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(stored)) << "only a name until the take is whole";
        const Ending ending = stopChildAndRead(*child);
        EXPECT_TRUE(ending.reports.isEmpty()) << ending.reports.join(u'|').toStdString();
        ASSERT_FALSE(ending.stored.isEmpty());
        EXPECT_GT(probe(FileInfo::create(ending.stored)).seconds, 0.9);
        EXPECT_EQ(
            namesIn(voice), std::vector<std::string> { QFileInfo(ending.stored).fileName().toStdString() })
            << "nothing of the take is left beside it";
        EXPECT_TRUE(recordsLeft().empty());
    }
}

// A title the user types while a take runs is the title of the take a later start recovers, in its
// name and in the file.
TEST_F(TakeSurvival, ATitleTypedDuringAKilledTakeIsTheRecoveredTakesTitle)
{
    struct Case {
        TRecorderMode mode;
        const char* recovered;
        bool onStick;
    };
    for (const Case& c : { Case { rmWav, "Shopping list (recovered).wav", false },
             Case { rmWma, "Shopping list (recovered).wma", false },
             Case { rmWma, "Shopping list (recovered).wma", true } }) {
        SCOPED_TRACE(std::string(c.recovered) + (c.onStick ? " on a FAT stick" : ""));
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFreshFolder("titled", c.onStick, stick));
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
        useMicrophone(c.mode, 8.0);
        QString stored;
        const auto child = startChild(c.mode, "wma", stored, {}, false, QStringLiteral("Shopping list"));
        ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
        ASSERT_TRUE(child->waitForFinished(10000));
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
        EXPECT_EQ(result.recovered[0], QString::fromStdString((dir / c.recovered).string()));
        const Probe recovered = probe(FileInfo::create(result.recovered[0]));
        EXPECT_EQ(c.mode == rmWav ? recovered.comment : recovered.title, "Shopping list");
    }
}

// A killed take whose folder cannot be written when the next program starts (a folder nothing may
// be written in, a disk mounted read-only) stays in its record; the user is told where it is kept
// and that the first start that finds the folder writable puts it in, never that no start can. A
// start once the folder is writable again does.
TEST_F(TakeSurvival, AKilledTakeWhoseFolderCannotBeWrittenWaitsForAStartThatCanWriteIt)
{
    struct Case {
        const char* what;
        bool mounted;
    };
    for (const Case& c :
        { Case { "a folder nothing may be written in", false }, Case { "a disk mounted read-only", true } }) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("unwritable");
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        useMicrophone(rmWma, 8.0);
        QString stored;
        const auto child = startChild(rmWma, "wma", stored);
        ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
        ASSERT_TRUE(child->waitForFinished(10000));
        ASSERT_EQ(recordsLeft().size(), 1u);
        {
            std::optional<testing_support::ReadOnlyFolder> readOnly;
            std::optional<testing_support::ReadOnlyMount> mount;
            if (c.mounted) {
                mount.emplace(dir);
                if (!mount->mounted())
                    GTEST_SKIP() << "no read-only mount can be made here: " << mount->why();
            } else {
                readOnly.emplace(dir);
            }
            const UnfinishedTakes::Result result = UnfinishedTakes::recover();
            EXPECT_TRUE(result.recovered.isEmpty()) << result.recovered.join(u',').toStdString();
            EXPECT_TRUE(result.left.isEmpty() && result.stuck.isEmpty())
                << result.left.join(u',').toStdString() << result.stuck.join(u',').toStdString();
            EXPECT_EQ(result.waiting.size(), 1);
            const QString told = UnfinishedTakes::message(result);
            EXPECT_TRUE(told.contains(TakeJournal::takesFolder())) << told.toStdString();
            EXPECT_TRUE(
                told.contains(QLatin1String("the first start that finds the folder writable puts it in")))
                << told.toStdString();
            EXPECT_FALSE(told.contains(QLatin1String("cannot mend"))) << told.toStdString();
            EXPECT_EQ(namesIn(voice), std::vector<std::string> {}) << "nothing was made in the folder";
            EXPECT_EQ(recordsLeft().size(), 1u);
        }
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
        EXPECT_EQ(QFileInfo(result.recovered[0]).absolutePath(), voice);
        // What the writer had finished when the take was killed, a second's sound less its last pieces.
        EXPECT_GT(probe(FileInfo::create(result.recovered[0])).seconds, 0.5);
        EXPECT_TRUE(UnfinishedTakes::message(result).contains(QLatin1String("has been recovered")));
        EXPECT_TRUE(recordsLeft().empty());
    }
}

// A program starting while another records into the same folder finds nothing of the other's take
// there to read (nothing is made before the take is whole); an empty sound file holds no sound,
// while a damaged one is reported as before.
TEST_F(TakeSurvival, AnotherProgramsRunningTakeIsNothingToReadAndAnEmptyFileNoDamagedSound)
{
    useMicrophone(rmWma, 8.0);
    QString theirs;
    const auto child = startChild(rmWma, "wma", theirs);
    EXPECT_FALSE(QFileInfo::exists(theirs)) << "the other take is only a name while it runs";
    reports.clear();
    DirectoryPlayList playlist(DirectoryInfo::create(QString::fromStdString(dir.string())));
    EXPECT_EQ(playlist.Count(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
    stopChild(*child);
    EXPECT_GT(probe(FileInfo::create(theirs)).seconds, 0.9) << "and whole once it ended";

    QFile(QString::fromStdString((dir / "stray.wma").string())).open(QIODevice::WriteOnly);
    const ISoundTrackPtr stray = folderSound("stray.wma");
    stray->getHeaderEditor()->loadHeaderInfo(stray, true);
    ASSERT_TRUE(testing_support::processPostedEvents());
    EXPECT_TRUE(reports.empty()) << "an empty sound file: " << reports.front().toStdString();

    testing_support::writeFileBytes(dir / "damaged.wma", testing_support::Bytes(4000, 0x5a));
    const ISoundTrackPtr damaged = folderSound("damaged.wma");
    damaged->getHeaderEditor()->loadHeaderInfo(damaged, true);
    EXPECT_TRUE(processEventsUntil([&] { return !reports.empty(); }, 10000))
        << "a damaged sound file is reported as unreadable";
}

// A WMA take into a voice-message folder that fills up during the take: the take is recorded
// whole into its record, stays there when the folder cannot take it, and one message says where;
// the next start with room puts all of it into the voice-message folder.
TEST_F(TakeSurvival, AWmaTakeIntoAFullVoiceFolderIsKeptWhole)
{
    testing_support::SmallTmpfs small(
        testing_support::TestEnvironment::makeScratchDir("small") / "voice", 16);
    if (!small.mounted())
        GTEST_SKIP() << "no small file system can be mounted here: " << small.why();
    dir = small.folder();
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
    const ISoundTrackPtr sound = folderSound("long.wma");
    record(sound, rmWma, 8.0);
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(reports.size(), 1u) << QStringList(reports.begin(), reports.end()).join(u'|').toStdString();
    EXPECT_TRUE(reports[0].contains(QLatin1String("No space left on device"))) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(TakeJournal::takesFolder())) << reports[0].toStdString();

    const fs::path roomy = testing_support::TestEnvironment::makeScratchDir("roomy");
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(roomy.string())));
    const UnfinishedTakes::Result result = UnfinishedTakes::recover();
    ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
    EXPECT_NEAR(probe(FileInfo::create(result.recovered[0])).seconds, 8.0, 0.4) << "the whole take";
    EXPECT_TRUE(recordsLeft().empty());
}

// A voice folder on a FAT stick (no hard links, no marks, no rename that refuses a name): a take
// stopped as usual is stored whole, and a title given to it later renames it and tags it.
TEST_F(TakeSurvival, ATakeOnAFatStickIsStoredAndTakesItsTitleAsItsName)
{
    for (const TRecorderMode mode : { rmWav, rmWma }) {
        SCOPED_TRACE(mode == rmWav ? "WAV mode" : "WMA mode");
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFreshFolder("stick", true, stick));
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
        reports.clear();
        const ISoundTrackPtr sound = recordFromPlaylist(mode, tafMp3, 1.0);
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
        const QString extension = mode == rmWav ? QStringLiteral(".mp3") : QStringLiteral(".wma");
        EXPECT_EQ(sound->getClassification()->Name(), QStringLiteral("message") + extension);
        EXPECT_NEAR(probe(sound->getClassification()).seconds, 1.0, 0.3);

        sound->setTitle(QStringLiteral("Call the plumber"));
        const IFileInfoPtr titled = FileInfo::create(
            QString::fromStdString(dir.string()) + QStringLiteral("/Call the plumber") + extension);
        sound->getHeaderEditor()->writeHeaderInfo(sound, titled);
        QCoreApplication::processEvents();
        EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
        EXPECT_EQ(namesIn(QString::fromStdString(dir.string())),
            std::vector<std::string> { titled->Name().toStdString() });
        const auto tagged = testing_support::ffprobe(titled->FullName().toStdString());
        ASSERT_TRUE(tagged && tagged->exitCode == 0);
        EXPECT_EQ(tagged->formatValue("TAG:title"), "Call the plumber");
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}

// The record of a take removed while it records (as the start of a program on another computer
// does to a shared voice-message folder, or a user's rm -rf): the recorder goes on writing into
// the file whose name went, which the take holds open, so the take is stored whole under its name
// with nothing said, and no record is left behind.
TEST_F(TakeSurvival, ATakeWhoseRecordIsRemovedWhileItRecordsIsStoredWhole)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        TAudioFormat format;
        const char* stored;
    };
    for (const Case& c : { Case { "WAV mode, WAV preferred", rmWav, tafWav, "message.wav" },
             Case { "WAV mode, MP3 preferred", rmWav, tafMp3, "message.mp3" },
             Case { "WMA mode", rmWma, tafWma, "message.wma" } }) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("record-removed");
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
        reports.clear();
        QStringList removed;
        const ISoundTrackPtr sound = recordFromPlaylist(c.mode, c.format, 2.0, [&] {
            for (const QString& name :
                QDir(TakeJournal::takesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                if (QDir(TakeJournal::takesFolder() + u'/' + name).removeRecursively())
                    removed << name;
        });
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(removed.size(), 1) << "the take's record was removed while it recorded";
        QCoreApplication::processEvents();
        EXPECT_TRUE(reports.empty()) << QStringList(reports.begin(), reports.end()).join(u'|').toStdString();
        EXPECT_EQ(sound->getClassification()->Name().toStdString(), c.stored);
        const auto files = contentsOf(dir);
        ASSERT_EQ(files.size(), 1u) << "the take, and nothing else";
        EXPECT_EQ(files.begin()->first, c.stored);
        EXPECT_NEAR(
            probe(FileInfo::create(QString::fromStdString((dir / c.stored).string()))).seconds, 2.0, 0.4)
            << "all that was recorded, before and after the record went";
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}

// Files the suite wrote (a WAV take stored as WAV, a copy, a file given new content) carry no
// working mark, so the user's backups of them under names of a working file's shape, made by mv,
// cp -a and rsync -X, survive the next start's sweep of the folder.
TEST_F(TakeSurvival, BackupsOfTheSuitesFilesSurviveTheNextStartsSweep)
{
    dir = testing_support::TestEnvironment::makeScratchDir("backups");
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
    const ISoundTrackPtr sound = recordFromPlaylist(rmWav, tafWav, 1.0);
    ASSERT_NE(sound, nullptr);
    const QString take = sound->getClassification()->FullName();
    const QString folder = QString::fromStdString(dir.string());
    ASSERT_TRUE(posix_files::copyFile(take, folder + QStringLiteral("/copied.wav"), false, nullptr));
    ASSERT_TRUE(posix_files::replaceContent(folder + QStringLiteral("/notes.txt"), "new notes", nullptr));

    struct Backup {
        const char* what;
        std::vector<std::string> command;
        const char* made;
    };
    const std::string d = dir.string() + "/";
    const Backup backups[] = {
        { "the take moved aside", { "mv", d + "message.wav", d + ".message.wav.backup" },
            ".message.wav.backup" },
        { "the copy copied with cp -a", { "cp", "-a", d + "copied.wav", d + ".copied.wav.copy-2" },
            ".copied.wav.copy-2" },
        { "the notes copied with rsync -X", { "rsync", "-X", d + "notes.txt", d + ".notes.txt.Old001" },
            ".notes.txt.Old001" },
    };
    for (const Backup& b : backups) {
        SCOPED_TRACE(b.what);
        const auto done = testing_support::runProgram(b.command);
        ASSERT_EQ(done.exitCode, 0) << done.err;
        EXPECT_EQ(platform::files::workingMark(d + b.made), std::nullopt);
    }
    const auto before = contentsOf(dir);
    EXPECT_TRUE(TakeLeftovers::removeAbandoned(folder).isEmpty());
    EXPECT_EQ(contentsOf(dir), before) << "every backup is as it was";
}

// A journal whose file system cannot tell its free room (FAT through FUSE reports no blocks at all)
// is not taken for a full one: the take is kept there, protected, and nobody is told otherwise.
TEST_F(TakeSurvival, AJournalThatCannotTellItsRoomProtectsTheTake)
{
    testing_support::FatStick stick(TakeJournal::takesFolder().toStdString());
    ASSERT_TRUE(stick.mounted()) << stick.why();
    struct statvfs fs { };
    ASSERT_EQ(::statvfs(stick.folder().c_str(), &fs), 0);
    if (fs.f_blocks != 0)
        GTEST_SKIP() << "this FAT driver tells its room";
    dir = testing_support::TestEnvironment::makeScratchDir("fat-journal");
    const QString voice = QString::fromStdString(dir.string());
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    useMicrophone(rmWav, 8.0);
    QString stored;
    const auto child = startChild(rmWav, "wav", stored);
    EXPECT_TRUE(earlyReports.isEmpty()) << earlyReports.join(u'|').toStdString();
    EXPECT_EQ(recordsLeft().size(), 1u) << "the take's record is in the journal";
    const Ending ending = stopChildAndRead(*child);
    EXPECT_TRUE(ending.reports.isEmpty()) << ending.reports.join(u'|').toStdString();
    EXPECT_GT(probe(FileInfo::create(ending.stored)).seconds, 0.9);
    EXPECT_TRUE(recordsLeft().empty());
}

// The file a take records into is replaced under its name while the take runs: an older copy of it
// renamed over it (cp then mv inside the record, as rsync does), or a named pipe put in its place
// (rsync -a copies pipes). The take holds its own file from the first moment and never takes what
// later bears the name: Stop ends it at once, it is stored whole, nothing is told but in the log,
// and nothing of it is left.
TEST_F(TakeSurvival, ATakeWhoseFileIsReplacedUnderItsNameIsStoredWhole)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        TAudioFormat format;
        const char* stored;
        bool pipe;
    };
    const Case cases[] = {
        { "WAV mode, stored as WAV, an older copy renamed over it", rmWav, tafWav, "message.wav", false },
        { "WAV mode, stored as MP3, an older copy renamed over it", rmWav, tafMp3, "message.mp3", false },
        { "WMA mode, an older copy renamed over it", rmWma, tafWma, "message.wma", false },
        { "WAV mode, a pipe put under its name", rmWav, tafMp3, "message.mp3", true },
        { "WMA mode, a pipe put under its name", rmWma, tafWma, "message.wma", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("replaced");
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        reports.clear();
        QString replaced;
        const ISoundTrackPtr sound = recordFromPlaylist(c.mode, c.format, 4.0, [&] {
            replaced = captureOf(c.mode);
            ASSERT_FALSE(replaced.isEmpty()) << "the take's file is in its record";
            const QByteArray path = QFile::encodeName(replaced);
            if (c.pipe) {
                ASSERT_EQ(::unlink(path.constData()), 0);
                ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
            } else {
                ASSERT_TRUE(QFile::copy(replaced, replaced + QStringLiteral(".m.tmp")));
                ASSERT_EQ(::rename(QFile::encodeName(replaced + QStringLiteral(".m.tmp")).constData(),
                              path.constData()),
                    0);
            }
        });
        ASSERT_NE(sound, nullptr);
        ASSERT_FALSE(replaced.isEmpty());
        QCoreApplication::processEvents();
        EXPECT_TRUE(reports.empty()) << QStringList(reports.begin(), reports.end()).join(u'|').toStdString();
        EXPECT_EQ(sound->getClassification()->Name().toStdString(), c.stored);
        EXPECT_NEAR(probe(sound->getClassification()).seconds, 4.0, 0.4) << "all of it, not the older copy";
        EXPECT_EQ(namesIn(voice), std::vector<std::string> { c.stored });
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}

// The file system of the take's record fills while the take records (another program fills the
// home). The take is never moved to another disk: it ends there as if Stop had been pressed, with
// what it holds (a WMA take's writer finishes its file in the room it kept, its last packets
// written), is stored, and the user reads once it has ended, in words, when and why it stopped and
// where it is. When the voice-message folder is full too, the take stays whole in its record, told
// where, and the next start with room puts it in the folder.
TEST_F(TakeSurvival, ATakeWhoseFileSystemFillsWhileItRecordsEndsWithWhatItHolds)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        TAudioFormat format;
        const char* extension;
        // What the take still finds once its file system is full: a moment or two.
        unsigned long long roomLeft;
        bool voiceFolderFull;
        // A title the user types while the take runs.
        const char* title = nullptr;
        // What becomes of the take's file under its name before the fill: nothing, an older copy
        // renamed over it (a sync tool), or it is removed.
        enum { Intact, Replaced, Removed } capture = Intact;
    };
    const Case cases[] = {
        { "WAV mode, stored as WAV", rmWav, tafWav, ".wav", 64 * 1024, false },
        { "WAV mode, an older copy put over its file before the fill", rmWav, tafWav, ".wav", 64 * 1024,
            false, nullptr, Case::Replaced },
        { "WAV mode, its file removed before the fill", rmWav, tafWav, ".wav", 64 * 1024, false, nullptr,
            Case::Removed },
        { "WMA mode, titled while it ran", rmWma, tafWma, ".wma", 0, false, "Call the plumber" },
        { "WAV mode, stored as MP3", rmWav, tafMp3, ".mp3", 64 * 1024, false },
        { "WMA mode", rmWma, tafWma, ".wma", 0, false },
        { "WAV mode, the voice-message folder full too", rmWav, tafWav, ".wav", 64 * 1024, true },
        { "WMA mode, the voice-message folder full too", rmWma, tafWma, ".wma", 0, true },
    };
    constexpr double kBeforeTheFill = 1.5;
    constexpr double kMicrophone = 30.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::SmallTmpfs journal(TakeJournal::takesFolder().toStdString(), 512 * 1024);
        if (!journal.mounted())
            GTEST_SKIP() << "no small file system can be mounted here: " << journal.why();
        std::optional<testing_support::SmallTmpfs> fullVoice;
        dir = testing_support::TestEnvironment::makeScratchDir("journal-fills");
        if (c.voiceFolderFull) {
            fullVoice.emplace(dir / "voice", 4);
            dir = fullVoice->folder();
        }
        const QString voiceFolder = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voiceFolder));
        reports.clear();
        toldIn.clear();
        const ISoundTrackPtr sound = startFromPlaylist(c.mode, c.format, kMicrophone);
        ASSERT_NE(sound, nullptr);
        ASSERT_TRUE(processEventsUntil([&] {
            return manager().State() == SoundMgrRecording::instance()
                && manager().getPosition() >= kBeforeTheFill;
        }));
        ASSERT_EQ(recordsLeft().size(), 1u) << "the take's record is in the journal";
        if (c.title)
            sound->setTitle(QString::fromLatin1(c.title));
        if (c.capture != Case::Intact) {
            const QString capture = captureOf(c.mode);
            ASSERT_FALSE(capture.isEmpty()) << "the take's file is in its record";
            const QByteArray path = QFile::encodeName(capture);
            if (c.capture == Case::Replaced) {
                ASSERT_TRUE(QFile::copy(capture, capture + QStringLiteral(".m.tmp")));
                ASSERT_EQ(::rename(QFile::encodeName(capture + QStringLiteral(".m.tmp")).constData(),
                              path.constData()),
                    0);
            } else {
                ASSERT_EQ(::unlink(path.constData()), 0);
            }
        }
        if (fullVoice) {
            ASSERT_TRUE(fillLeaving(dir, 0));
        }
        ASSERT_TRUE(fillLeaving(journal.folder(), c.roomLeft));
        const double filledAt = manager().getPosition();
        // No Stop: the take ends by itself (a WMA take once the room its writer kept ahead is used).
        double endedAt = 0.0;
        const bool ended = processEventsUntil(
            [&] {
                if (manager().State() == SoundMgrRecording::instance())
                    endedAt = manager().getPosition();
                return manager().State()->isIdle();
            },
            60000);
        if (!ended)
            manager().stop();
        ASSERT_TRUE(ended) << "the take went on as " << manager().State()->className() << " at "
                           << manager().getPosition() << " s";
        ASSERT_TRUE(testing_support::processPostedEvents());
        ASSERT_EQ(reports.size(), 1u) << QStringList(reports.begin(), reports.end()).join(u'|').toStdString();
        const QString& said = reports[0];
        // A message box over a take that still shows as recording is what the user must not see.
        EXPECT_EQ(toldIn, std::vector<std::string> { "SoundMgrIdle" }) << "told once the take had ended";
        EXPECT_FALSE(said.contains(QLatin1String("$8"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("because the disk that holds"))) << said.toStdString();
        EXPECT_TRUE(said.contains(TakeJournal::takesFolder()))
            << "the full disk named: " << said.toStdString();
        EXPECT_FALSE(fs::exists(TakeJournal::earlierBuildsFolderIn(voiceFolder).toStdString()))
            << "never moved on beside the voice folder";

        IFileInfoPtr kept = sound->getClassification();
        if (c.voiceFolderFull) {
            EXPECT_TRUE(said.contains(QLatin1String("next start"))) << said.toStdString();
            ASSERT_EQ(recordsLeft().size(), 1u) << "the take stays in its record";
            fs::remove(journal.folder() / "filler");
            fullVoice.reset();
            const fs::path roomy = testing_support::TestEnvironment::makeScratchDir("roomy");
            AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(roomy.string())));
            const UnfinishedTakes::Result result = UnfinishedTakes::recover();
            ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
            kept = FileInfo::create(result.recovered[0]);
        } else {
            if (c.title)
                EXPECT_EQ(kept->Name(), QString::fromLatin1(c.title) + QLatin1String(c.extension));
            EXPECT_TRUE(said.contains(kept->FullName())) << "where it is: " << said.toStdString();
            EXPECT_EQ(kept->Directory()->FullName(), voiceFolder);
            EXPECT_EQ(namesIn(voiceFolder), std::vector<std::string> { kept->Name().toStdString() })
                << "nothing else of the take is left in the folder";
            EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
        }
        EXPECT_TRUE(kept->Name().endsWith(QLatin1String(c.extension))) << kept->Name().toStdString();
        const double seconds = probe(kept).seconds;
        EXPECT_GE(seconds, kBeforeTheFill - 0.2) << "what was recorded before the fill";
        // All it held when it ended: nothing the writer had not yet flushed is dropped.
        EXPECT_GE(seconds, endedAt - 0.5) << "filled at " << filledAt << " s, ended at " << endedAt << " s";
        EXPECT_LT(seconds, endedAt + 0.5) << "ended at " << endedAt << " s";
        if (c.mode == rmWav && c.format == tafWav) {
            const auto sox
                = testing_support::runProgram({ "sox", "--i", "-D", kept->FullName().toStdString() });
            ASSERT_EQ(sox.exitCode, 0) << sox.err;
            // The stored WAV is ADPCM, whose length ffprobe estimates from its byte rate: 1.2 %
            // over what its blocks hold, as sox counts them.
            EXPECT_NEAR(std::stod(sox.out), seconds, 0.05 + 0.015 * seconds);
        }
    }
}

// The voice folder is a folder of the journal's own file system shown through another mount (a
// bind-mounted home, a container's volume): one device, yet no rename crosses the two mounts. Every
// take is stored at Stop, told nothing, and nothing of it is left in its record.
TEST_F(TakeSurvival, ATakeIsStoredIntoAVoiceFolderBoundFromTheJournalsFileSystem)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        TAudioFormat format;
        const char* stored;
    };
    const Case cases[] = {
        { "WAV mode, stored as WAV", rmWav, tafWav, "message.wav" },
        { "WAV mode, stored as MP3", rmWav, tafMp3, "message.mp3" },
        { "WMA mode", rmWma, tafWma, "message.wma" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path journal = TakeJournal::takesFolder().toStdString();
        const fs::path shown = journal.parent_path() / "bound-voice";
        fs::remove_all(shown);
        testing_support::BindMount bound(
            shown, testing_support::TestEnvironment::makeScratchDir("bound") / "voice");
        if (!bound.mounted())
            GTEST_SKIP() << "no folder can be bind-mounted here: " << bound.why();
        struct stat journalFs { };
        struct stat voiceFs { };
        ASSERT_EQ(::stat(journal.c_str(), &journalFs), 0);
        ASSERT_EQ(::stat(bound.folder().c_str(), &voiceFs), 0);
        ASSERT_EQ(journalFs.st_dev, voiceFs.st_dev) << "one file system";
        dir = bound.folder();
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        reports.clear();
        const ISoundTrackPtr sound = recordFromPlaylist(c.mode, c.format, 1.0);
        ASSERT_NE(sound, nullptr);
        ASSERT_TRUE(testing_support::processPostedEvents());
        EXPECT_TRUE(reports.empty()) << QStringList(reports.begin(), reports.end()).join(u'|').toStdString();
        EXPECT_EQ(sound->getClassification()->FullName(), voice + u'/' + QLatin1String(c.stored));
        EXPECT_EQ(namesIn(voice), std::vector<std::string> { c.stored });
        EXPECT_NEAR(probe(sound->getClassification()).seconds, 1.0, 0.3);
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}

// A program killed while it puts its take in place (after it wrote down which file the take
// becomes, once the file has its name and before its record goes, or on a FAT stick once its name
// was made and before it was filled): the next start leaves the take in place, finishes the name it
// made, or puts it in once; the folder never holds it twice, nor anything else of it, hidden or not.
TEST_F(TakeSurvival, ATakeKilledWhileItIsPutInPlaceIsInItsFolderOnce)
{
    struct Case {
        TRecorderMode mode;
        const char* step;
        bool onStick;
    };
    for (const Case& c : { Case { rmWav, "written-down", false }, Case { rmWav, "named", false },
             Case { rmWma, "written-down", false }, Case { rmWma, "named", false },
             Case { rmWav, "written-down", true }, Case { rmWma, "named", true },
             Case { rmWav, "name-made", true }, Case { rmWma, "name-made", true } }) {
        SCOPED_TRACE(std::string(c.mode == rmWav ? "WAV" : "WMA") + ", killed when " + c.step
            + (c.onStick ? " on a FAT stick" : ""));
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFreshFolder("killed-naming", c.onStick, stick));
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        useMicrophone(c.mode, 8.0);
        ASSERT_EQ(::setenv("TELLORA_TAKE_CHILD_KILL_AT", c.step, 1), 0);
        QString stored;
        const auto child = startChild(c.mode, "wma", stored);
        ::unsetenv("TELLORA_TAKE_CHILD_KILL_AT");
        QFile(stopFile()).open(QIODevice::WriteOnly);
        ASSERT_TRUE(child->waitForFinished(30000));
        QFile::remove(stopFile());
        EXPECT_EQ(child->exitStatus(), QProcess::CrashExit) << "the program was killed on the way";

        UnfinishedTakes::recover();
        std::vector<std::string> visible;
        for (const std::string& name : namesIn(voice))
            if (name.front() != '.')
                visible.push_back(name);
        ASSERT_EQ(visible.size(), 1u) << "the take, once";
        EXPECT_GT(
            probe(FileInfo::create(voice + u'/' + QString::fromStdString(visible.front()))).seconds, 0.9);
        expectNothingButStoredFilesIn(voice);
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
        EXPECT_TRUE(UnfinishedTakes::recover().recovered.isEmpty()) << "a take is put in once";
    }
}

// Every kind of take is stored with the mode any new file of the user's gets (0666 less the
// umask), however it got there: converted, written by the WMA writer, mended, or recovered.
TEST_F(TakeSurvival, EveryKindOfTakeIsStoredWithTheModeOfANewFile)
{
    const mode_t mask = ::umask(022);
    const mode_t wanted = 0666 & ~mode_t(022);
    struct Case {
        const char* what;
        TRecorderMode mode;
        TAudioFormat format;
    };
    for (const Case& c : { Case { "WAV mode, stored as WAV", rmWav, tafWav },
             Case { "WAV mode, stored as MP3", rmWav, tafMp3 },
             Case { "WAV mode, stored as WMA", rmWav, tafWma }, Case { "WMA mode", rmWma, tafWma } }) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("modes");
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
        const ISoundTrackPtr sound = recordFromPlaylist(c.mode, c.format, 1.0);
        ASSERT_NE(sound, nullptr);
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(sound->getClassification()->FullName()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, wanted);
    }
    for (const TRecorderMode mode : { rmWav, rmWma }) {
        SCOPED_TRACE(mode == rmWav ? "a recovered WAV take" : "a recovered WMA take");
        dir = testing_support::TestEnvironment::makeScratchDir("recovered-modes");
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
        useMicrophone(mode, 8.0);
        QString stored;
        const auto child = startChild(mode, "wma", stored);
        ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
        ASSERT_TRUE(child->waitForFinished(10000));
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        ASSERT_EQ(result.recovered.size(), 1);
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(result.recovered[0]).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, wanted);
    }
    ::umask(mask);
}

// Every road that records has its take in the journal: a program killed in the middle of a take
// that continues a sound (the sound-edit wizard's Continue recording, the main window's append),
// or after a photo's spoken comment got its name beside the photo, outside the voice folders. The
// next start puts the sound as continued in once, next to the sound that stays as it was, and
// tells the user; a comment already in place is left alone, never put in a second time.
TEST_F(TakeSurvival, EveryRoadThatRecordsLeavesItsTakeToTheNextStartOnce)
{
    enum class Road { Continued, Comment };
    struct Case {
        const char* what;
        Road road;
        TRecorderMode mode;
        const char* format;
        // TELLORA_TAKE_CHILD_KILL_AT; none: killed while it records.
        const char* killAt;
        // The photo's folder on a FAT stick (no marks, no birth times).
        bool onStick;
        // What the next start puts into the voice folder; none: nothing.
        const char* recovered;
    };
    const Case cases[] = {
        { "a continued WMA sound killed while it records", Road::Continued, rmWav, "wma", nullptr, false,
            "talk (recovered).wav" },
        { "a continued MP3 sound killed while it records", Road::Continued, rmWav, "mp3", nullptr, false,
            "talk (recovered).wav" },
        { "a photo's WAV comment killed once it has its name", Road::Comment, rmWav, "wav", "named", false,
            nullptr },
        { "a photo's WMA comment killed once it has its name", Road::Comment, rmWma, "wma", "named", false,
            nullptr },
        { "a photo's comment on a FAT stick killed once it has its name", Road::Comment, rmWma, "wma",
            "named", true, nullptr },
        { "a photo's comment killed before it has its name", Road::Comment, rmWav, "wma", "written-down",
            false, "photo (recovered).wav" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("roads");
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        std::optional<testing_support::FatStick> stick;
        fs::path photos = testing_support::TestEnvironment::makeScratchDir("photos");
        if (c.onStick) {
            stick.emplace(photos / "stick");
            ASSERT_TRUE(stick->mounted()) << stick->why();
            photos = stick->folder();
        }
        QStringList extra;
        fs::path sound;
        if (c.road == Road::Continued) {
            sound = dir / (std::string("talk.") + c.format);
            ASSERT_NO_FATAL_FAILURE(writeSoundFile(sound));
            extra << QStringLiteral("continue:") + QString::fromStdString(sound.string());
        } else {
            sound = photos / (std::string("photo.") + (c.mode == rmWma ? "wma" : c.format));
            extra << QStringLiteral("comment:") + QString::fromStdString(sound.string());
        }
        const std::string soundBefore = contentsOf(sound.parent_path())[sound.filename().string()];
        useMicrophone(c.mode, 8.0);
        if (c.killAt) {
            ASSERT_EQ(::setenv("TELLORA_TAKE_CHILD_KILL_AT", c.killAt, 1), 0);
        }
        QString stored;
        const auto child = startChild(c.mode, c.format, stored, {}, false, {}, extra);
        ::unsetenv("TELLORA_TAKE_CHILD_KILL_AT");
        if (c.killAt) {
            QFile(stopFile()).open(QIODevice::WriteOnly);
            ASSERT_TRUE(child->waitForFinished(30000));
            QFile::remove(stopFile());
        } else {
            ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
            ASSERT_TRUE(child->waitForFinished(10000));
        }
        EXPECT_EQ(child->exitStatus(), QProcess::CrashExit) << "the program was killed on the way";
        ASSERT_EQ(recordsLeft().size(), 1u) << "the killed take left its record";

        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        EXPECT_TRUE(result.left.isEmpty() && result.stuck.isEmpty()) << result.left.join(u',').toStdString();
        if (c.recovered) {
            ASSERT_EQ(result.recovered.size(), 1);
            EXPECT_EQ(result.recovered[0], QString::fromStdString((dir / c.recovered).string()));
            EXPECT_FALSE(UnfinishedTakes::message(result).isEmpty()) << "the user is told";
        } else {
            EXPECT_TRUE(result.recovered.isEmpty()) << result.recovered.join(u',').toStdString();
            EXPECT_TRUE(UnfinishedTakes::message(result).isEmpty())
                << UnfinishedTakes::message(result).toStdString();
        }
        if (c.road == Road::Continued) {
            EXPECT_EQ(contentsOf(sound.parent_path())[sound.filename().string()], soundBefore)
                << "the sound that was continued is as it was";
            // The sound as continued: its 0.4 s and the second the take had recorded on.
            EXPECT_GE(probe(FileInfo::create(result.recovered.value(0))).seconds, 1.3);
        } else {
            std::vector<std::string> visible;
            for (const std::string& name : namesIn(QString::fromStdString(photos.string())))
                if (name.front() != '.')
                    visible.push_back(name);
            if (c.recovered) {
                EXPECT_TRUE(visible.empty()) << visible.front();
                EXPECT_GT(probe(FileInfo::create(result.recovered.value(0))).seconds, 0.9);
            } else {
                ASSERT_EQ(visible, std::vector<std::string> { sound.filename().string() })
                    << "the comment, once";
                EXPECT_GT(probe(FileInfo::create(QString::fromStdString(sound.string()))).seconds, 0.9);
            }
        }
        expectNothingButStoredFilesIn(voice);
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
        EXPECT_TRUE(UnfinishedTakes::recover().recovered.isEmpty()) << "a take is put in once";
    }
}

// A take that ran unprotected (its journal read-only), hidden beside its name, whose program was
// killed: the next start puts it in once like any recovered take and leaves nothing of it hidden.
// On a disk that keeps no marks (a FAT stick) nothing proves the hidden files the suite's: they
// stay as they are, and the user is told once where they are.
TEST_F(TakeSurvival, AnUnprotectedTakeWhoseProgramWasKilledIsPutInOnceOrToldWhereItIs)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        const char* format;
        bool onStick;
        // What the next start puts in; none: it tells where the hidden files are.
        const char* recovered;
    };
    const Case cases[] = {
        { "WAV mode", rmWav, "mp3", false, "message (recovered).wav" },
        { "WMA mode", rmWma, "wma", false, "message (recovered).wma" },
        { "WAV mode on a FAT stick", rmWav, "wav", true, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFreshFolder("unprotected-killed", c.onStick, stick));
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        useMicrophone(c.mode, 8.0);
        QString stored;
        {
            testing_support::ReadOnlyFolder readOnly(TakeJournal::takesFolder().toStdString());
            const auto child = startChild(c.mode, c.format, stored);
            ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
            ASSERT_TRUE(child->waitForFinished(10000));
        }
        ASSERT_FALSE(namesIn(voice).empty()) << "the killed take's hidden files";
        const std::vector<std::string> hiddenBefore = namesIn(voice);

        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        const QString told = UnfinishedTakes::message(result);
        if (c.recovered) {
            ASSERT_EQ(result.recovered.size(), 1) << told.toStdString();
            EXPECT_EQ(result.recovered[0], QString::fromStdString((dir / c.recovered).string()));
            EXPECT_GE(probe(FileInfo::create(result.recovered[0])).seconds, 0.75);
            EXPECT_EQ(namesIn(voice), std::vector<std::string> { c.recovered }) << "nothing of it hidden";
            EXPECT_TRUE(told.contains(voice)) << told.toStdString();
        } else {
            EXPECT_TRUE(result.recovered.isEmpty());
            EXPECT_EQ(namesIn(voice), hiddenBefore) << "files nothing proves the suite's stay";
            EXPECT_TRUE(told.contains(voice)) << "told where: " << told.toStdString();
        }
        const UnfinishedTakes::Result again = UnfinishedTakes::recover();
        EXPECT_TRUE(again.recovered.isEmpty()) << "put in once";
        EXPECT_TRUE(UnfinishedTakes::message(again).isEmpty()) << "told once";
    }
}

// An unprotected WAV take whose working WAV is replaced under its name while it records (a sync
// tool's older copy): the take is stored whole from the file it held, and nothing of it stays
// hidden beside it, the recorder's unprocessed twin of the replaced file included.
TEST_F(TakeSurvival, AnUnprotectedTakeWhoseFileIsReplacedLeavesNothingHidden)
{
    dir = testing_support::TestEnvironment::makeScratchDir("unprotected-replaced");
    const QString voice = QString::fromStdString(dir.string());
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    testing_support::ReadOnlyFolder readOnly(TakeJournal::takesFolder().toStdString());
    const ISoundTrackPtr sound = recordFromPlaylist(rmWav, tafWma, 3.0, [&] {
        QString capture;
        for (const std::string& name : namesIn(voice))
            if (name.ends_with(".wav") && !name.ends_with(".trans.wav"))
                capture = voice + u'/' + QString::fromStdString(name);
        ASSERT_FALSE(capture.isEmpty()) << "the take's working WAV is hidden beside its name";
        ASSERT_TRUE(QFile::copy(capture, capture + QStringLiteral(".m.tmp")));
        ASSERT_EQ(::rename(QFile::encodeName(capture + QStringLiteral(".m.tmp")).constData(),
                      QFile::encodeName(capture).constData()),
            0);
    });
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getClassification()->Name(), QStringLiteral("message.wma"));
    EXPECT_NEAR(probe(sound->getClassification()).seconds, 3.0, 0.4) << "all of it, not the older copy";
    EXPECT_EQ(namesIn(voice), std::vector<std::string> { "message.wma" });
}
