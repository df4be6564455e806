#include "sounds/tests/TakeSurvivalFixture.h"

#include "sounds/tests/KilledChild.h"

#include "common/AppProps.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "testing/CaseShards.h"
#include "testing/ReadOnlyFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <map>
#include <optional>
#include <sys/stat.h>
#include <vector>

// The kill rows of the table of a take's end (TakeFaultTableTest.cpp): a program killed right after
// each file-system step of its take's end, as a power loss ends it, and the next start. The
// program is the test helper take_child over the real recorder component, recording a take of a
// second from the file-backed microphone; it counts the steps of its end once, then is killed
// after each of them in turn. After each kill and start: the take is whole in exactly one file the
// user sees, nothing of it is hidden in the voice folder, a file it did not make is as it was, no
// record is left, and a further start puts in nothing. A continued take's sound is either continued or
// as it was with the continued sound beside it; a photo's comment is beside its photo or, put in by
// the start, in the voice folder, once. Each road's steps run in shards (CaseShards).

namespace {

using namespace sound_takes;

const QString kTakeChild = QStringLiteral(TELLORA_TAKE_CHILD);

struct KillRoad {
    const char* name;
    TRecorderMode mode;
    const char* format;
    bool twoFileSystems;
    bool fatLike;
    // The journal's disk fills once the take recorded a second, just before Stop: the take's file
    // in its record takes no tags any more, and they are written into it once it has its name.
    bool fullJournal = false;
    // Typed while the take runs.
    const char* title = nullptr;
    // The road: a new take; a take that continues a sound of the folder (its end replaces the
    // sound, a start after a kill puts the continued sound in beside it); a take whose journal
    // cannot be written, made hidden beside its name; or a photo's comment, stored beside the photo
    // outside the voice folders (or put into the voice folder by a start after a kill).
    enum class Kind { New, Continued, Unprotected, Comment } kind = Kind::New;
};

// The road's dimensions spread so that each of their values is met; the fake's table meets every
// pair of them.
const KillRoad kKillRoads[] = {
    { "OneFsOrdinaryWav", rmWav, "wav", false, false },
    { "TwoFsFatMp3", rmWav, "mp3", true, true },
    { "OneFsFatWma", rmWav, "wma", false, true },
    { "TwoFsOrdinaryWmaWriter", rmWma, "wma", true, false },
    { "FullJournalTitledWmaWriter", rmWma, "wma", false, false, true, "Call the plumber" },
    { "FullJournalTitledFatWmaWriter", rmWma, "wma", false, true, true, "Water the plants" },
    { "ContinuedWma", rmWav, "wma", false, false, false, nullptr, KillRoad::Kind::Continued },
    { "TwoFsContinuedMp3", rmWav, "mp3", true, false, false, nullptr, KillRoad::Kind::Continued },
    { "UnprotectedMp3", rmWav, "mp3", false, false, false, nullptr, KillRoad::Kind::Unprotected },
    { "UnprotectedWmaWriter", rmWma, "wma", false, false, false, nullptr, KillRoad::Kind::Unprotected },
    { "CommentWav", rmWav, "wav", false, false, false, nullptr, KillRoad::Kind::Comment },
    { "TwoFsCommentWmaWriter", rmWma, "wma", true, false, false, nullptr, KillRoad::Kind::Comment },
};

// The sound a continued take continues, in the voice folder.
constexpr const char* kContinued = "talk.wma";

// Roads whose kill rows show a fault being mended elsewhere right now, kept out of the table until
// the mend lands, each with why.
struct KnownKillFault {
    const char* road;
    const char* why;
};
const std::vector<KnownKillFault> kKnownKillFaults {};

class TakeKillTable : public SoundMgrEndToEnd, public ::testing::WithParamInterface<KillRoad> {
protected:
    void SetUp() override
    {
        SoundMgrEndToEnd::SetUp();
        AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
        root = testing_support::TestEnvironment::makeScratchDir("kill-table");
        if (GetParam().twoFileSystems) {
            other = fs::path("/dev/shm") / ("tellora-kills-" + std::to_string(::getpid()));
            fs::create_directories(other);
            root = other;
        }
        if (GetParam().fullJournal) {
            QDir(TakeJournal::takesFolder()).removeRecursively();
            // Room for a take at Record (a WMA take writes one file).
            journal.emplace(TakeJournal::takesFolder().toStdString(), 320 * 1024);
            if (!journal->mounted())
                GTEST_SKIP() << "no small file system can be mounted here: " << journal->why();
        }
    }
    void TearDown() override
    {
        if (!other.empty())
            fs::remove_all(other);
        journal.reset();
        SoundMgrEndToEnd::TearDown();
    }

    // Runs the child over a fresh voice folder until it ends; killAt as the child takes it. The
    // lines it printed.
    QStringList runChild(const QByteArray& killAt, int n)
    {
        QDir(TakeJournal::takesFolder()).removeRecursively();
        voice = root / ("voice" + std::to_string(n));
        fs::create_directories(voice);
        testing_support::writePcmWav(
            voice / "other.wav", 22050, 1, testing_support::sineSamples(330, 22050, 0.3));
        other_ = testing_support::readFileBytes(voice / "other.wav");
        if (GetParam().kind == KillRoad::Kind::Continued) {
            // Made by ffmpeg and read once a process; each run gets a copy of its bytes.
            if (continued_.empty()) {
                const fs::path made
                    = testing_support::TestEnvironment::makeScratchDir("continued") / kContinued;
                take_survival::writeSoundFile(made);
                continued_ = testing_support::readFileBytes(made);
                continuedSeconds = secondsIn(FileInfo::create(QString::fromStdString(made.string())));
            }
            testing_support::writeFileBytes(voice / kContinued, continued_);
        }
        const fs::path stop = voice.parent_path() / ("stop" + std::to_string(n));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A journal the test made read-only is read-only for the child too.
        child.setChildProcessModifier(testing_support::keepPermissionsBindingAfterExec);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TELLORA_TAKE_CHILD_KILL_AT"), QString::fromLatin1(killAt));
        env.insert(QStringLiteral("TELLORA_TAKE_CHILD_FAT"), GetParam().fatLike ? "1" : "0");
        child.setProcessEnvironment(env);
        QStringList arguments { QString::fromStdString(voice.string()),
            GetParam().mode == rmWav ? "wav" : "wma", QString::fromLatin1(GetParam().format),
            QString::fromStdString(stop.string()) };
        if (GetParam().title)
            arguments << QStringLiteral("title:") + QString::fromUtf8(GetParam().title);
        if (GetParam().kind == KillRoad::Kind::Continued)
            arguments << QStringLiteral("continue:") + QString::fromStdString((voice / kContinued).string());
        photos.clear();
        if (GetParam().kind == KillRoad::Kind::Comment) {
            photos = testing_support::TestEnvironment::makeScratchDir("photos");
            const std::string extension = GetParam().mode == rmWma ? "wma" : GetParam().format;
            arguments << QStringLiteral("comment:")
                    + QString::fromStdString((photos / ("photo." + extension)).string());
        }
        std::optional<testing_support::ReadOnlyFolder> readOnly;
        if (GetParam().kind == KillRoad::Kind::Unprotected) {
            fs::create_directories(TakeJournal::takesFolder().toStdString());
            readOnly.emplace(TakeJournal::takesFolder().toStdString());
        }
        child.start(kTakeChild, arguments);
        return take_survival::linesUntilEnded(child, [&] {
            if (journal) {
                EXPECT_TRUE(take_survival::fillLeaving(journal->folder(), 0));
            }
            testing_support::writeFileBytes(stop, {});
        });
    }

    fs::path root;
    fs::path other;
    std::optional<testing_support::SmallTmpfs> journal;
    fs::path voice;
    testing_support::Bytes other_;
    // The sound a continued take continues, as it was, and its length.
    testing_support::Bytes continued_;
    double continuedSeconds = 0;
    // The photo's folder a comment is stored in (empty on other roads).
    fs::path photos;
};

TEST_P(TakeKillTable, ATakeKilledAfterEveryStepOfItsEndIsInItsFolderOnce)
{
    for (const KnownKillFault& known : kKnownKillFaults)
        if (std::string(known.road) == GetParam().name)
            GTEST_SKIP() << "a known fault, being mended: " << known.why;
    useMicrophone(GetParam().mode, 4.0);
    const QStringList counted = runChild("count", 0);
    auto [steps, calls] = take_survival::countedSteps(counted);
    ASSERT_GT(steps, 0) << counted.join(u'|').toStdString();
    // The road runs as it is named: its take is stored in its format. Where the MP3 encoder is
    // missing, an MP3 road's conversion fails and the take is kept as the PCM it recorded, which
    // is another road with other steps: its rows would stand in for this road's.
    if (GetParam().kind != KillRoad::Kind::Continued) {
        QString stored;
        for (const QString& line : counted)
            if (line.startsWith(QLatin1String("stored ")))
                stored = line.mid(7);
        ASSERT_EQ(
            QFileInfo(stored).suffix().toStdString(), GetParam().mode == rmWma ? "wma" : GetParam().format)
            << counted.join(u'|').toStdString();
    }
    if (testing_support::CaseShards::own() < 0) {
        testing_support::CaseShards::runTheCurrentCase();
        return;
    }
    for (int n = 0; n < steps; ++n) {
        if (!testing_support::CaseShards::runs(n))
            continue;
        SCOPED_TRACE(std::string(GetParam().name) + ", killed after step " + std::to_string(n) + " ("
            + calls[n].toStdString() + ") of " + std::to_string(steps));
        runChild("step:" + QByteArray::number(n), n + 1);
        // The next start finds room in the journal again.
        if (journal)
            fs::remove(journal->folder() / "filler");
        UnfinishedTakes::recover();
        std::vector<fs::path> seen, hidden;
        for (const fs::path& folder : { voice, photos }) {
            if (folder.empty())
                continue;
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                if (name != "other.wav")
                    (name.front() == '.' ? hidden : seen).push_back(entry.path());
            }
        }
        EXPECT_TRUE(hidden.empty()) << "hidden in the voice folder: " << hidden.front();
        EXPECT_EQ(testing_support::readFileBytes(voice / "other.wav"), other_) << "another's file touched";
        if (GetParam().kind == KillRoad::Kind::Continued) {
            // The continued sound once: the sound replaced, or put in beside the sound as it was.
            int takes = 0;
            for (const fs::path& file : seen) {
                // The sound as it was shows by its bytes; only another file's sound is read.
                if (file == voice / kContinued && testing_support::readFileBytes(file) == continued_)
                    continue;
                const double seconds = secondsIn(FileInfo::create(QString::fromStdString(file.string())));
                if (seconds > continuedSeconds + 0.9)
                    ++takes;
                else
                    ADD_FAILURE() << file << ": " << seconds
                                  << " s, neither the sound as it was nor continued";
            }
            EXPECT_EQ(takes, 1) << "the continued sound, once";
        } else {
            ASSERT_EQ(seen.size(), 1u) << "the take, once";
            EXPECT_GT(secondsIn(FileInfo::create(QString::fromStdString(seen.front().string()))), 0.9)
                << seen.front();
        }
        take_survival::expectNoRecordLeftAndNothingPutInAgain();
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, TakeKillTable, ::testing::ValuesIn(kKillRoads),
    [](const ::testing::TestParamInfo<KillRoad>& info) { return std::string(info.param.name); });

} // namespace
