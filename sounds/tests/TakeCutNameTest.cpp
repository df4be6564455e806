#include "sounds/tests/TakeSurvivalFixture.h"

#include "sounds/tests/TakeRecordFixtures.h"
#include "testing/CaseShards.h"

#include <QProcess>

// A take's name cut while it is filled, where the voice folder keeps no links (a FAT stick): the
// stick pulled out or failing (EIO once it took 256 KiB), or the program killed after the first or
// the second 256 KiB write into the name, at Stop (take_child over the real recorder) and in a
// start's recovery (take_recoverer). The next start finishes the name from the take's record: the
// take is whole in exactly one file under its own name, never beside a "(recovered)" copy of
// itself, no record is left, and the start reports the file it finished, so that a window showing
// the folder shows it as it is now.

namespace {

using namespace take_survival;

const QString kTakeRecoverer = QStringLiteral(TELLORA_TAKE_RECOVERER);

// 256 KiB: what one write of a copy takes.
constexpr int kWrite = 256 * 1024;

// How the name's filling is cut.
struct Cut {
    const char* what;
    // The voice folder on a real FAT32 stick (fusefat), or in a folder that looks like FAT.
    bool fat32Stick;
    // Where the disk fails: after this many bytes, with EIO, or the program killed.
    int after;
    bool killed;
};

const Cut kCuts[] = {
    { "a FAT-like folder whose disk fails with EIO after 256 KiB", false, kWrite, false },
    { "a FAT32 stick that fails with EIO after 256 KiB", true, kWrite, false },
    { "a FAT32 stick, killed after the first 256 KiB write into the name", true, kWrite, true },
    { "a FAT32 stick, killed after the second 256 KiB write into the name", true, 2 * kWrite, true },
};

class TakeCutName : public TakeSurvival {
protected:
    // A fresh voice folder for the cut: on a FAT32 stick of its own (held by stick), or not.
    void useFolderFor(const Cut& cut, std::optional<testing_support::FatStick>& stick)
    {
        dir = testing_support::TestEnvironment::makeScratchDir("cut-name");
        if (cut.fat32Stick) {
            stick.emplace(dir / "stick", 64, 32);
            ASSERT_TRUE(stick->mounted()) << stick->why();
            dir = stick->folder();
        }
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
    }

    // The path of the voice folder's file name, as a start names it.
    QString canonical(const std::string& name) const
    {
        return QFileInfo(QString::fromStdString(dir.string())).canonicalFilePath() + u'/'
            + QString::fromStdString(name);
    }

    // The visible files of the voice folder, and nothing hidden there.
    std::vector<std::string> visibleFiles() const
    {
        std::vector<std::string> visible;
        for (const std::string& name : namesIn(QString::fromStdString(dir.string()))) {
            EXPECT_NE(name.front(), '.') << name << " lies hidden in the voice folder";
            if (name.front() != '.')
                visible.push_back(name);
        }
        return visible;
    }

    // The next start, the stick working again: the take is whole under its name, once, reported
    // as finished there, and no record is left.
    void expectTheNextStartFinishes(const std::string& name, double seconds)
    {
        // The take's whole file, which its record keeps: the one the cut name holds the first
        // bytes of.
        const testing_support::Bytes cut = testing_support::readFileBytes(dir / name);
        testing_support::Bytes whole;
        for (const auto& entry : fs::directory_iterator(theRecord().toStdString())) {
            const testing_support::Bytes bytes = testing_support::readFileBytes(entry.path());
            if (bytes.size() > cut.size() && std::equal(cut.begin(), cut.end(), bytes.begin()))
                whole = bytes;
        }
        ASSERT_FALSE(whole.empty()) << "the record keeps no file the name holds the first bytes of";

        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        const QString file = canonical(name);
        EXPECT_EQ(visibleFiles(), std::vector<std::string> { name }) << "the take, once, under its name";
        EXPECT_TRUE(testing_support::readFileBytes(dir / name) == whole) << "the take is whole";
        // ffprobe reckons an ADPCM WAV's length from its byte rate: within a few hundredths.
        EXPECT_NEAR(secondsIn(FileInfo::create(file)) / seconds, 1.0, 0.02);
        EXPECT_EQ(result.finished, QStringList { file });
        EXPECT_TRUE(result.recovered.isEmpty()) << result.recovered.join(u'|').toStdString();
        EXPECT_TRUE(UnfinishedTakes::changedFiles(result)) << "a window showing the folder shows it anew";
        EXPECT_FALSE(UnfinishedTakes::message(result).isEmpty()) << "the user hears of the take once";
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
        const UnfinishedTakes::Result again = UnfinishedTakes::recover();
        EXPECT_TRUE(again.recovered.isEmpty() && again.finished.isEmpty()) << "a take is put in once";
    }

    // take_recoverer over the voice folder with `extra`; its lines. killed: it is to kill itself.
    QStringList runRecoverer(const QStringList& extra, bool killed)
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(kTakeRecoverer, QStringList { QString::fromStdString(dir.string()) } + extra);
        EXPECT_TRUE(program.waitForFinished(180000)) << "a start never ends";
        EXPECT_EQ(program.exitStatus(), killed ? QProcess::CrashExit : QProcess::NormalExit);
        return QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
};

// At Stop: the take's name is made on the stick and filled from the take's file in its record;
// the stick fails (or the program is killed) after 256 or 512 KiB. The take stays in its record
// with the note of the file it was becoming, and the next start finishes the name from there.
// Each cut records in real time for half a minute or more: the cuts run side by side in shards.
TEST_F(TakeCutName, ATakeWhoseNameIsCutAtStopIsFinishedUnderItByTheNextStart)
{
    if (testing_support::CaseShards::own() < 0) {
        testing_support::CaseShards::runTheCurrentCase();
        return;
    }
    for (int n = 0; n < static_cast<int>(std::size(kCuts)); ++n) {
        if (!testing_support::CaseShards::runs(n))
            continue;
        const Cut& cut = kCuts[n];
        SCOPED_TRACE(cut.what);
        // A take stored as a WAV (MS ADPCM, about 11 KB a second) a few seconds longer than what
        // its name takes before the cut.
        const double kSeconds = cut.after / 11000.0 + 3.0;
        QDir(TakeJournal::takesFolder()).removeRecursively();
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFolderFor(cut, stick));
        useMicrophone(rmWav, kSeconds + 1.0);
        const QByteArray fails = QByteArray::number(cut.after) + (cut.killed ? ":kill" : ":eio");
        ASSERT_EQ(::setenv("TELLORA_TAKE_CHILD_STICK_FAILS", fails.constData(), 1), 0);
        ASSERT_EQ(::setenv("TELLORA_TAKE_CHILD_FAT", cut.fat32Stick ? "0" : "1", 1), 0);
        QString stored;
        const auto child = startChild(rmWav, "wav", stored);
        ::unsetenv("TELLORA_TAKE_CHILD_STICK_FAILS");
        ::unsetenv("TELLORA_TAKE_CHILD_FAT");
        ASSERT_FALSE(stored.isEmpty());
        // The take runs until its capture holds the seconds wanted.
        const QString capture = captureOf(rmWav);
        ASSERT_FALSE(capture.isEmpty());
        ASSERT_TRUE(processEventsUntil(
            [&] { return QFileInfo(capture).size() >= static_cast<qint64>(kSeconds * 44100) + 44; }, 60000));
        QFile(stopFile()).open(QIODevice::WriteOnly);
        ASSERT_TRUE(processEventsUntil([&] { return child->state() == QProcess::NotRunning; }, 60000));
        QFile::remove(stopFile());
        EXPECT_EQ(child->exitStatus(), cut.killed ? QProcess::CrashExit : QProcess::NormalExit);
        // What the take recorded, as its capture in its record holds it (22050 Hz mono PCM after a
        // header of 44 bytes; the sizes in the header may lag behind the end).
        const double seconds = static_cast<double>(QFileInfo(capture).size() - 44) / 44100.0;

        const std::string name = QFileInfo(stored).fileName().toStdString();
        ASSERT_TRUE(fs::exists(dir / name)) << "the name was not made";
        EXPECT_EQ(fs::file_size(dir / name), static_cast<std::uintmax_t>(cut.after)) << "the name is cut";
        ASSERT_NO_FATAL_FAILURE(expectTheNextStartFinishes(name, seconds));
    }
}

// In a start's recovery: the take is written whole in its record and filled into its name on the
// stick from there; the stick fails (or the start is killed) after 256 or 512 KiB. The next start
// finishes the name from the record's file, and adds no "(recovered) 2" beside it.
TEST_F(TakeCutName, ATakeWhoseNameIsCutInARecoveryIsFinishedUnderItByTheNextStart)
{
    constexpr double kSeconds = 15.0;
    for (const Cut& cut : kCuts) {
        SCOPED_TRACE(cut.what);
        QDir(TakeJournal::takesFolder()).removeRecursively();
        std::optional<testing_support::FatStick> stick;
        ASSERT_NO_FATAL_FAILURE(useFolderFor(cut, stick));
        take_fixtures::RecordSpec record;
        record.note.program = QStringLiteral("base-exe");
        record.note.capture = QStringLiteral("message.wav");
        record.files["message.wav"] = take_fixtures::killedCapture(kSeconds);
        take_fixtures::makeRecord(
            TakeJournal::takesFolder().toStdString(), record, "20261217-101010-4242-cut");

        const QStringList fat = cut.fat32Stick ? QStringList {} : QStringList { QStringLiteral("--fat") };
        const QStringList first = runRecoverer(fat
                + QStringList { cut.killed ? QStringLiteral("--stick-killed-after")
                                           : QStringLiteral("--stick-fails-after"),
                    QString::number(cut.after) },
            cut.killed);
        const std::string name = "message (recovered).wav";
        ASSERT_TRUE(fs::exists(dir / name)) << first.join(u'|').toStdString();
        EXPECT_EQ(fs::file_size(dir / name), static_cast<std::uintmax_t>(cut.after)) << "the name is cut";
        EXPECT_EQ(recordsLeft().size(), 1u) << "the take stays in its record";

        const QStringList next = runRecoverer(fat, false);
        EXPECT_EQ(visibleFiles(), std::vector<std::string> { name }) << next.join(u'|').toStdString();
        EXPECT_NEAR(take_fixtures::secondsOf(dir / name), kSeconds, 0.001);
        EXPECT_TRUE(next.contains(QStringLiteral("finished ") + canonical(name)))
            << next.join(u'|').toStdString();
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}

// A start that meets the cut name while the stick still fails (every call under it answers EIO)
// can neither finish the name nor remove it: the take stays whole in its record, no second copy
// is put beside the cut one, and the user is told where both are. The first start that finds the
// stick working finishes the name.
TEST_F(TakeCutName, ACutNameNeitherFinishedNorRemovedKeepsTheTakeInItsRecordAndSaysWhere)
{
    constexpr double kSeconds = 10.0;
    std::optional<testing_support::FatStick> stick;
    ASSERT_NO_FATAL_FAILURE(useFolderFor(kCuts[0], stick));
    take_fixtures::RecordSpec record;
    record.note.program = QStringLiteral("base-exe");
    record.note.capture = QStringLiteral("message.wav");
    record.files["message.wav"] = take_fixtures::killedCapture(kSeconds);
    const fs::path folder = take_fixtures::makeRecord(
        TakeJournal::takesFolder().toStdString(), record, "20261217-111111-4242-cut");
    const QString fat = QStringLiteral("--fat");
    runRecoverer({ fat, QStringLiteral("--stick-fails-after"), QString::number(kWrite) }, false);
    const std::string name = "message (recovered).wav";
    ASSERT_EQ(fs::file_size(dir / name), static_cast<std::uintmax_t>(kWrite)) << "the name is cut";

    const QStringList failing
        = runRecoverer({ fat, QStringLiteral("--stick-fails-after"), QStringLiteral("0") }, false);
    EXPECT_EQ(visibleFiles(), std::vector<std::string> { name }) << failing.join(u'|').toStdString();
    EXPECT_EQ(fs::file_size(dir / name), static_cast<std::uintmax_t>(kWrite));
    EXPECT_EQ(recordsLeft().size(), 1u) << "the take stays in its record";
    const QString told = failing.filter(QStringLiteral("text ")).join(u' ');
    EXPECT_TRUE(told.contains(canonical(name)) && told.contains(QString::fromStdString(folder.string())))
        << "the user is told where the cut name and the take are: " << told.toStdString();

    const QStringList next = runRecoverer({ fat }, false);
    EXPECT_EQ(visibleFiles(), std::vector<std::string> { name }) << next.join(u'|').toStdString();
    EXPECT_NEAR(take_fixtures::secondsOf(dir / name), kSeconds, 0.001);
    EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
}

} // namespace
