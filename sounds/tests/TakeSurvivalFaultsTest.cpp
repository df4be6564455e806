#include "sounds/tests/TakeSurvivalFixture.h"

#include "platform/files/HandedFiles.h"
#include "sounds/takes/TakeRecord.h"
#include "testing/CaseShards.h"

#include <mutex>
#include <string>

// Takes whose file or disk fails them while they run or are put in place, and the roads that record
// beside the plain take: each is stored whole once, or waits whole for the next start, which puts
// it in once.

using namespace take_survival;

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
        expectAllItHeld(secondsIn(sound->getClassification()));
        EXPECT_EQ(namesIn(voice), std::vector<std::string> { c.stored });
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}

namespace {

// The moment a take's file is made in its record (the working WAV the take makes, or the WMA
// writer's working file), and before anybody opens it again: another file is put under its name
// (an older copy renamed over it, as a sync tool does), a pipe, or the name is removed. The other
// file is kept open here, so that its bytes can be read after the take, whatever became of its name.
class CaptureNameTakenAtItsMaking final {
public:
    enum class Fate { OlderCopy, Pipe, Removed };

    // Files made in the journal, or in folder (where an unprotected take's files are).
    CaptureNameTakenAtItsMaking(Fate fate, std::string olderBytes, const fs::path& folder)
        : fFate(fate)
        , fOlderBytes(std::move(olderBytes))
        , fJournal(TakeJournal::takesFolder().toStdString() + '/')
        , fFolder(folder.string() + '/')
    {
        platform::files::handed::setObserver([this](const fs::path& made) { take(made.string()); });
    }
    ~CaptureNameTakenAtItsMaking()
    {
        platform::files::handed::setObserver({});
        if (fOlder >= 0)
            ::close(fOlder);
    }
    CaptureNameTakenAtItsMaking(const CaptureNameTakenAtItsMaking&) = delete;
    CaptureNameTakenAtItsMaking& operator=(const CaptureNameTakenAtItsMaking&) = delete;

    // Called on the thread that made the file, before it is written.
    void take(const std::string& made)
    {
        if (made.rfind(fJournal, 0) != 0 && made.rfind(fFolder, 0) != 0)
            return;
        const std::string name = fs::path(made).filename().string();
        const bool workingWav = name.ends_with(".wav") && !name.ends_with(".trans.wav");
        const auto wmaPart = platform::files::workingFileTarget(name);
        if (!workingWav && !(wmaPart && wmaPart->ends_with(".wma")))
            return;
        std::lock_guard guard(fLock);
        if (!fCapture.empty())
            return;
        fCapture = made;
        if (::unlink(made.c_str()) != 0 || fFate == Fate::Removed)
            return;
        if (fFate == Fate::Pipe) {
            ::mkfifo(made.c_str(), 0600);
            return;
        }
        // Written beside it and renamed over it, as rsync puts an older copy back.
        const std::string beside = made + ".older";
        fOlder = ::open(beside.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fOlder >= 0
            && ::write(fOlder, fOlderBytes.data(), fOlderBytes.size())
                == static_cast<ssize_t>(fOlderBytes.size()))
            ::rename(beside.c_str(), made.c_str());
    }

    // The name the take's file was made under; empty while it was not made.
    std::string capture() const
    {
        std::lock_guard guard(fLock);
        return fCapture;
    }
    // What the older copy holds now.
    std::string olderBytes() const
    {
        std::lock_guard guard(fLock);
        std::string bytes(fOlderBytes.size() + 1, '\0');
        const ssize_t n = fOlder >= 0 ? ::pread(fOlder, bytes.data(), bytes.size(), 0) : -1;
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return bytes;
    }

private:
    const Fate fFate;
    const std::string fOlderBytes;
    const std::string fJournal;
    const std::string fFolder;
    mutable std::mutex fLock;
    std::string fCapture;
    int fOlder = -1;
};

} // namespace

// The take's file is replaced under its name the moment it is made, before anybody could open it
// again by that name: the take holds the very file that was made from that moment, the recorder
// writes that file (a working WAV the take made and handed to it, the WMA writer's own working
// file), and a continued take's sound is copied into it; so does a take that runs unprotected
// beside its name (the journal read-only). The take is stored whole, and the file put under its
// name keeps its bytes.
TEST_F(TakeSurvival, ATakeWhoseFileIsReplacedTheMomentItIsMadeIsStoredWhole)
{
    using Fate = CaptureNameTakenAtItsMaking::Fate;
    struct Case {
        const char* what;
        TRecorderMode mode;
        TAudioFormat format;
        bool continued;
        Fate fate;
        const char* stored;
        bool unprotected = false;
    };
    const Case cases[] = {
        { "WAV, an older copy", rmWav, tafWav, false, Fate::OlderCopy, "message.wav" },
        { "WAV, a pipe", rmWav, tafWav, false, Fate::Pipe, "message.wav" },
        { "WAV, the name removed", rmWav, tafWav, false, Fate::Removed, "message.wav" },
        { "MP3, an older copy", rmWav, tafMp3, false, Fate::OlderCopy, "message.mp3" },
        { "MP3, a pipe", rmWav, tafMp3, false, Fate::Pipe, "message.mp3" },
        { "MP3, the name removed", rmWav, tafMp3, false, Fate::Removed, "message.mp3" },
        { "WMA, an older copy", rmWma, tafWma, false, Fate::OlderCopy, "message.wma" },
        { "WMA, a pipe", rmWma, tafWma, false, Fate::Pipe, "message.wma" },
        { "WMA, the name removed", rmWma, tafWma, false, Fate::Removed, "message.wma" },
        { "a continued sound, an older copy", rmWav, tafWma, true, Fate::OlderCopy, "message.wma" },
        { "a continued sound, a pipe", rmWav, tafWma, true, Fate::Pipe, "message.wma" },
        { "a continued sound, the name removed", rmWav, tafWma, true, Fate::Removed, "message.wma" },
        { "unprotected MP3, an older copy", rmWav, tafMp3, false, Fate::OlderCopy, "message.mp3", true },
        { "unprotected WMA, a pipe", rmWma, tafWma, false, Fate::Pipe, "message.wma", true },
    };
    // Each row records a take or two in real time: the rows run side by side in shards.
    if (testing_support::CaseShards::own() < 0) {
        testing_support::CaseShards::runTheCurrentCase();
        return;
    }
    const std::string older = olderCopyBytes();
    for (int n = 0; n < static_cast<int>(std::size(cases)); ++n) {
        if (!testing_support::CaseShards::runs(n))
            continue;
        const Case& c = cases[n];
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("replaced-at-making");
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        double seconds = 2.0;
        ISoundTrackPtr sound;
        if (c.continued) {
            sound = recordFromPlaylist(c.mode, c.format, 1.0);
            ASSERT_NE(sound, nullptr);
            seconds += secondsIn(sound->getClassification());
            // What the sound-edit wizard does before it continues a take: the sound as PCM.
            sound->setOriginal(tempWavFileFor(sound->getClassification()));
            bool decoded = false;
            manager().convertWmaOrMp3ToWav(sound->getClassification(), sound->getOriginal(), &decoded);
            ASSERT_TRUE(decoded);
        }
        reports.clear();
        std::optional<testing_support::ReadOnlyFolder> readOnly;
        if (c.unprotected)
            readOnly.emplace(TakeJournal::takesFolder().toStdString());
        CaptureNameTakenAtItsMaking taken(c.fate, older, dir);
        if (c.continued) {
            useMicrophone(c.mode, 2.0);
            askRecord(sound, true);
            ASSERT_TRUE(processEventsUntil([&] {
                return manager().State() == SoundMgrRecording::instance();
            })) << (reports.empty() ? std::string() : reports[0].toStdString());
            ASSERT_TRUE(stopOnceItHolds(seconds));
            ASSERT_TRUE(waitForIdle());
        } else {
            sound = recordFromPlaylist(c.mode, c.format, seconds);
            ASSERT_NE(sound, nullptr);
        }
        EXPECT_FALSE(taken.capture().empty()) << "the take's file was made in its record";
        QCoreApplication::processEvents();
        EXPECT_TRUE(reports.empty()) << QStringList(reports.begin(), reports.end()).join(u'|').toStdString();
        EXPECT_EQ(sound->getClassification()->Name().toStdString(), c.stored);
        expectAllItHeld(secondsIn(sound->getClassification()), seconds - 2.0);
        EXPECT_EQ(namesIn(voice), std::vector<std::string> { c.stored });
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
        if (c.fate == Fate::OlderCopy) {
            EXPECT_TRUE(taken.olderBytes() == older) << "the older copy keeps its bytes";
        }
    }
}

// The file system of the take's record fills while the take records (another program fills the
// home). The take is never moved to another disk: it ends there as if Stop had been pressed, with
// what it holds (a WMA take's writer finishes its file in the room it kept, its last packets
// written), is stored, and the user reads once it has ended, in words, when and why it stopped and
// where it is. When the voice-message folder is full too, the take stays whole in its record, told
// where, and the next start with room puts it in the folder. A WMA take the user stops while its
// writer still has room it kept is whole: it is stored and nothing is told. A title typed while the
// take ran is its name and its tag, whichever of these ends it met.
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
        // The user presses Stop this long after the fill, before the take ends by itself.
        double stopAfter = 0.0;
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
        { "WAV mode, titled, the voice-message folder full too", rmWav, tafWav, ".wav", 64 * 1024, true,
            "Feed the cat" },
        // Its conversion finds no room beside its name either: it is kept as the PCM it recorded.
        { "WAV mode stored as MP3, titled, the voice-message folder full too", rmWav, tafMp3, ".wav",
            64 * 1024, true, "Feed the cat" },
        { "WMA mode, titled, the voice-message folder full too", rmWma, tafWma, ".wma", 0, true,
            "Feed the cat" },
        { "WMA mode, its file removed before the fill", rmWma, tafWma, ".wma", 0, false, nullptr,
            Case::Removed },
        { "WMA mode, titled, its file removed before the fill", rmWma, tafWma, ".wma", 0, false,
            "Water the plants", Case::Removed },
        { "WMA mode, titled, stopped while its writer has room", rmWma, tafWma, ".wma", 0, false,
            "Call the plumber", Case::Intact, 1.0 },
    };
    constexpr double kBeforeTheFill = 1.5;
    constexpr double kMicrophone = 30.0;
    // Each row records in real time until its take ends: the rows run side by side in shards.
    if (testing_support::CaseShards::own() < 0) {
        const testing_support::SmallTmpfs mountable(
            testing_support::TestEnvironment::makeScratchDir("journal-fills") / "mountable", 64);
        if (!mountable.mounted())
            GTEST_SKIP() << "no small file system can be mounted here: " << mountable.why();
        testing_support::CaseShards::runTheCurrentCase();
        return;
    }
    for (int n = 0; n < static_cast<int>(std::size(cases)); ++n) {
        if (!testing_support::CaseShards::runs(n))
            continue;
        const Case& c = cases[n];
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
        heldAtStop = 0.0;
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
        // No Stop: the take ends by itself (a WMA take once the room its writer kept ahead is used),
        // unless the user stops it first.
        double endedAt = 0.0;
        bool stopped = false;
        const bool ended = processEventsUntil(
            [&] {
                if (manager().State() == SoundMgrRecording::instance()) {
                    endedAt = manager().getPosition();
                    if (c.stopAfter > 0 && !stopped && endedAt >= filledAt + c.stopAfter) {
                        stopped = true;
                        heldAtStop = endedAt;
                        manager().stop();
                    }
                }
                return manager().State()->isIdle();
            },
            60000);
        if (!ended)
            manager().stop();
        ASSERT_TRUE(ended) << "the take went on as " << manager().State()->className() << " at "
                           << manager().getPosition() << " s";
        ASSERT_TRUE(testing_support::processPostedEvents());
        // What the component still tells of the take once it has ended (its file's tags written
        // after Stop) arrives as further posted events.
        ASSERT_TRUE(testing_support::processPostedEvents());
        EXPECT_EQ(stopped, c.stopAfter > 0) << "ended by itself at " << endedAt << " s";
        const QString all = QStringList(reports.begin(), reports.end()).join(u'|');
        EXPECT_FALSE(all.contains(QLatin1String("$8"))) << "no raw code: " << all.toStdString();
        EXPECT_FALSE(fs::exists(TakeJournal::earlierBuildsFolderIn(voiceFolder).toStdString()))
            << "never moved on beside the voice folder";
        if (stopped) {
            // Whole and where it belongs: nothing to tell.
            EXPECT_TRUE(reports.empty()) << all.toStdString();
        } else {
            ASSERT_EQ(reports.size(), 1u) << all.toStdString();
            const QString& said = reports[0];
            // A message box over a take that still shows as recording is what the user must not
            // see.
            EXPECT_EQ(toldIn, std::vector<std::string> { "SoundMgrIdle" }) << "told once the take had ended";
            EXPECT_TRUE(said.contains(QLatin1String("because the disk that holds"))) << said.toStdString();
            EXPECT_TRUE(said.contains(TakeJournal::takesFolder()))
                << "the full disk named: " << said.toStdString();
        }

        IFileInfoPtr kept = sound->getClassification();
        if (c.voiceFolderFull) {
            EXPECT_TRUE(all.contains(QLatin1String("next start"))) << all.toStdString();
            EXPECT_TRUE(all.contains(voiceFolder + QLatin1String(", whose disk is full too")))
                << "the full voice folder named: " << all.toStdString();
            ASSERT_EQ(recordsLeft().size(), 1u) << "the take stays in its record";
            fs::remove(journal.folder() / "filler");
            fullVoice.reset();
            const fs::path roomy = testing_support::TestEnvironment::makeScratchDir("roomy");
            AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(roomy.string())));
            const UnfinishedTakes::Result result = UnfinishedTakes::recover();
            ASSERT_EQ(result.recovered.size(), 1) << result.left.join(u',').toStdString();
            kept = FileInfo::create(result.recovered[0]);
        } else {
            if (c.title) {
                EXPECT_EQ(kept->Name(), QString::fromLatin1(c.title) + QLatin1String(c.extension));
            }
            if (!stopped) {
                EXPECT_TRUE(reports[0].contains(kept->FullName())) << "where it is: " << all.toStdString();
            }
            EXPECT_EQ(kept->Directory()->FullName(), voiceFolder);
            EXPECT_EQ(namesIn(voiceFolder), std::vector<std::string> { kept->Name().toStdString() })
                << "nothing else of the take is left in the folder";
            EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
        }
        EXPECT_TRUE(kept->Name().endsWith(QLatin1String(c.extension))) << kept->Name().toStdString();
        const Probe read = probe(kept);
        // A WAV of the suite's carries its title in its bext description, which ffprobe shows as
        // the comment.
        if (c.title) {
            EXPECT_EQ(kept->Name().endsWith(QLatin1String(".wav")) ? read.comment : read.title, c.title)
                << "the title in the file's tag";
        }
        const double seconds = read.seconds;
        EXPECT_GE(seconds, kBeforeTheFill - 0.2) << "what was recorded before the fill";
        // All it held when it ended: nothing the writer had not yet flushed is dropped.
        // (endedAt: the last the take was seen to hold while it recorded.)
        EXPECT_GE(seconds, endedAt - 0.5) << "filled at " << filledAt << " s, ended at " << endedAt << " s";
        expectAllItHeld(seconds);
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
        expectAllItHeld(secondsIn(sound->getClassification()));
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
        EXPECT_GT(secondsIn(FileInfo::create(voice + u'/' + QString::fromStdString(visible.front()))), 0.9);
        expectNothingButStoredFilesIn(voice);
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
        EXPECT_TRUE(UnfinishedTakes::recover().recovered.isEmpty()) << "a take is put in once";
    }
}

// A program killed once its note named the file its take becomes, before the file has that name, on
// a FAT stick (no marks, no birth times: the note holds the take's size and the digest of its
// bytes); another program then puts a file of the take's very size, another sound, under that name.
// Size alone proves nothing: the next start leaves that file as it is and puts the take in once,
// under a name of its own.
TEST_F(TakeSurvival, AFileOfTheTakesSizeUnderTheNameItsNoteGivesIsNotTheTake)
{
    for (const TRecorderMode mode : { rmWav, rmWma }) {
        SCOPED_TRACE(mode == rmWav ? "WAV mode" : "WMA mode");
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFreshFolder("noted-name", true, stick));
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        useMicrophone(mode, 8.0);
        ASSERT_EQ(::setenv("TELLORA_TAKE_CHILD_KILL_AT", "written-down", 1), 0);
        QString stored;
        const auto child = startChild(mode, "wma", stored);
        ::unsetenv("TELLORA_TAKE_CHILD_KILL_AT");
        QFile(stopFile()).open(QIODevice::WriteOnly);
        ASSERT_TRUE(child->waitForFinished(30000));
        QFile::remove(stopFile());
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit) << "the program was killed on the way";

        const std::optional<TakeNote> note = TakeRecord::peekNote(theRecord());
        ASSERT_TRUE(note && !note->published.isEmpty() && note->publishedSize > 0)
            << "the note names the file the take becomes";
        const fs::path named = note->published.toStdString();
        ASSERT_FALSE(fs::exists(named));
        testing_support::Bytes theirs
            = testing_support::pcmWav(22050, 1, testing_support::sineSamples(330.0, 22050, 4.0, 7000.0));
        theirs.resize(static_cast<std::size_t>(note->publishedSize));
        testing_support::writeFileBytes(named, theirs);

        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        EXPECT_TRUE(testing_support::readFileBytes(named) == theirs)
            << "the other program's file was touched";
        ASSERT_EQ(result.recovered.size(), 1) << "the take was taken for the file of its size";
        EXPECT_NE(result.recovered[0].toStdString(), named.string());
        EXPECT_GT(secondsIn(FileInfo::create(result.recovered[0])), 0.9);
        EXPECT_EQ(namesIn(voice).size(), 2u) << "their file and the take, nothing else";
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
            EXPECT_GE(secondsIn(FileInfo::create(result.recovered.value(0))), 1.3);
        } else {
            std::vector<std::string> visible;
            for (const std::string& name : namesIn(QString::fromStdString(photos.string())))
                if (name.front() != '.')
                    visible.push_back(name);
            if (c.recovered) {
                EXPECT_TRUE(visible.empty()) << visible.front();
                EXPECT_GT(secondsIn(FileInfo::create(result.recovered.value(0))), 0.9);
            } else {
                ASSERT_EQ(visible, std::vector<std::string> { sound.filename().string() })
                    << "the comment, once";
                EXPECT_GT(secondsIn(FileInfo::create(QString::fromStdString(sound.string()))), 0.9);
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
            EXPECT_GE(secondsIn(FileInfo::create(result.recovered[0])), 0.75);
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
    expectAllItHeld(secondsIn(sound->getClassification()));
    EXPECT_EQ(namesIn(voice), std::vector<std::string> { "message.wma" });
}

// An unprotected take another program is recording (its hidden files beside its name, no record in
// the journal): a start meanwhile puts nothing of it in and tells nothing, whatever it finds beside
// the name, for the program is alive; the take is then stored once, whole, at its Stop, and a
// start after that finds nothing to do.
TEST_F(TakeSurvival, AStartLeavesAnotherProgramsRunningUnprotectedTakeAlone)
{
    struct Case {
        const char* what;
        TRecorderMode mode;
        const char* format;
        const char* stored;
    };
    const Case cases[] = {
        { "WAV mode", rmWav, "mp3", "message.mp3" },
        { "WMA mode", rmWma, "wma", "message.wma" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir = testing_support::TestEnvironment::makeScratchDir("unprotected-running");
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        useMicrophone(c.mode, 8.0);
        QString stored;
        std::unique_ptr<QProcess> child;
        {
            testing_support::ReadOnlyFolder readOnly(TakeJournal::takesFolder().toStdString());
            child = startChild(c.mode, c.format, stored);
        }
        ASSERT_EQ(earlyReports.size(), 1) << "told at Record that the take is not protected";
        const std::vector<std::string> hidden = namesIn(voice);
        ASSERT_FALSE(hidden.empty()) << "the running take's hidden files";

        const UnfinishedTakes::Result meanwhile = UnfinishedTakes::recover();
        EXPECT_TRUE(meanwhile.recovered.isEmpty()) << meanwhile.recovered.join(u',').toStdString();
        EXPECT_TRUE(UnfinishedTakes::message(meanwhile).isEmpty())
            << UnfinishedTakes::message(meanwhile).toStdString();
        for (const std::string& name : namesIn(voice))
            EXPECT_EQ(name.front(), '.') << name << " put in while its program records";

        const Ending ending = stopChildAndRead(*child);
        EXPECT_TRUE(ending.reports.isEmpty()) << ending.reports.join(u'|').toStdString();
        EXPECT_EQ(ending.stored, voice + u'/' + QLatin1String(c.stored));
        EXPECT_EQ(namesIn(voice), std::vector<std::string> { c.stored })
            << "stored once, nothing hidden left";
        EXPECT_GE(secondsIn(FileInfo::create(ending.stored)), 0.75);
        const UnfinishedTakes::Result after = UnfinishedTakes::recover();
        EXPECT_TRUE(after.recovered.isEmpty()) << "put in once";
        EXPECT_TRUE(UnfinishedTakes::message(after).isEmpty()) << "nothing to tell";
    }
}
