#include "sounds/tests/TakeSurvivalFixture.h"

#include "testing/CaseShards.h"

#include <QProcess>

// A take of the WMA writer killed while it records leaves the writer's file unfinished (no sizes
// in its header, its last packet cut): the next start mends it into a finished WMA and puts that
// in, "message (recovered).wma". The take runs with its record in the journal, or without one (the
// journal read-only at Record: its files hidden beside its name, held by their lock). A start
// killed right after each file-system step of that recovery, as a power loss ends it, leaves the
// take for the next start: the take is then in the voice folder once, whole, nothing of it hidden
// there, no record left, and a further start puts in nothing. The takes are recorded by take_child
// over the real recorder component, and recovered by take_recoverer; the rows run in shards.

namespace {

using namespace take_survival;

const QString kTakeRecoverer = QStringLiteral(TELLORA_TAKE_RECOVERER);

struct MendedRoad {
    const char* name;
    // The journal cannot be written at Record: the take runs hidden beside its name.
    bool withoutRecord;
};

const MendedRoad kMendedRoads[] = {
    { "WithItsRecord", false },
    { "WithoutARecord", true },
};

void PrintTo(const MendedRoad& road, std::ostream* out)
{
    *out << road.name;
}

class MendedWmaRecovery : public TakeSurvival, public ::testing::WithParamInterface<MendedRoad> {
protected:
    // take_child records a WMA take into a fresh voice folder and is killed once it has recorded a
    // second: the writer's file is left as the kill found it.
    void killATake(int n)
    {
        QDir(TakeJournal::takesFolder()).removeRecursively();
        useFreshVoiceFolder(("mended-" + std::to_string(n)).c_str());
        std::optional<testing_support::ReadOnlyFolder> readOnly;
        if (GetParam().withoutRecord) {
            fs::create_directories(TakeJournal::takesFolder().toStdString());
            readOnly.emplace(TakeJournal::takesFolder().toStdString());
        }
        QString stored;
        const auto child = startChild(rmWma, "wma", stored);
        ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
        ASSERT_TRUE(child->waitForFinished(10000));
        // The take's files are where its road keeps them.
        if (GetParam().withoutRecord)
            ASSERT_FALSE(namesIn(QString::fromStdString(dir.string())).empty())
                << "no hidden file of the take";
        else
            ASSERT_EQ(recordsLeft().size(), 1u);
    }

    // take_recoverer over the voice folder with `extra`; its lines.
    QStringList runRecoverer(const QStringList& extra)
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(kTakeRecoverer, QStringList { QString::fromStdString(dir.string()) } + extra);
        EXPECT_TRUE(program.waitForFinished(180000)) << "a start never ends";
        return QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    // The take once, whole, as "message (recovered).wma"; nothing hidden, no record left, and
    // nothing for a further start.
    void expectTheTakeInOnce()
    {
        const std::vector<std::string> names = namesIn(QString::fromStdString(dir.string()));
        ASSERT_EQ(names, std::vector<std::string> { "message (recovered).wma" }) << "the take, once";
        // A second was recorded; a killed WMA take loses at most the packet it was writing.
        EXPECT_GE(
            probe(FileInfo::create(QString::fromStdString((dir / names.front()).string()))).seconds, 0.75);
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
        EXPECT_TRUE(UnfinishedTakes::recover().recovered.isEmpty()) << "a take is put in once";
        EXPECT_EQ(namesIn(QString::fromStdString(dir.string())), names);
    }
};

TEST_P(MendedWmaRecovery, AStartKilledAfterEveryStepLeavesTheTakeForTheNextOnce)
{
    useMicrophone(rmWma, 8.0);
    ASSERT_NO_FATAL_FAILURE(killATake(0));
    int steps = -1;
    for (const QString& line : runRecoverer({ QStringLiteral("--count-steps") }))
        if (line.startsWith(QLatin1String("steps ")))
            steps = line.mid(6).toInt();
    ASSERT_GT(steps, 0);
    ASSERT_NO_FATAL_FAILURE(expectTheTakeInOnce());
    if (testing_support::CaseShards::own() < 0) {
        testing_support::CaseShards::runTheCurrentCase();
        return;
    }
    for (int n = 0; n < steps; ++n) {
        if (!testing_support::CaseShards::runs(n))
            continue;
        SCOPED_TRACE(std::string(GetParam().name) + ", the start killed after step " + std::to_string(n)
            + " of " + std::to_string(steps));
        ASSERT_NO_FATAL_FAILURE(killATake(n + 1));
        const QStringList killed = runRecoverer({ QStringLiteral("--kill-after-step"), QString::number(n) });
        const QStringList next = runRecoverer({});
        SCOPED_TRACE("the killed start said: " + killed.join(u'|').toStdString()
            + "; the next: " + next.join(u'|').toStdString());
        ASSERT_NO_FATAL_FAILURE(expectTheTakeInOnce());
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, MendedWmaRecovery, ::testing::ValuesIn(kMendedRoads),
    [](const ::testing::TestParamInfo<MendedRoad>& info) { return std::string(info.param.name); });

} // namespace
