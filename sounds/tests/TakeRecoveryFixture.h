#pragma once

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/tests/TakeRecordFixtures.h"
#include "testing/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What a start of a program of the suite makes of the take journal, run by real processes
// (take_recoverer, which recovers as every program does at its start): records in every state a
// program can leave them in and a crafted one can be in, read by one program or by two started at
// the same moment, and programs killed at every step of a recovery. Each case checks that every
// take's sound is in exactly one file of the voice-message folder and that nothing outside the
// records and that folder changed.
namespace take_recovery {

using namespace tellora;
using namespace take_fixtures;

// The program under test; TELLORA_TAKE_RECOVERER names another build of it (an older one, to see
// these tests fail where the faults they guard against were).
inline QString recoverer()
{
    const QString other = qEnvironmentVariable("TELLORA_TAKE_RECOVERER");
    return other.isEmpty() ? QStringLiteral(TELLORA_TAKE_RECOVERER) : other;
}

// The folders of one case.
struct Places {
    fs::path voice; // the voice-message folder
    fs::path outside; // a folder of the user's that no take was stored in
    fs::path workdir; // where the programs are started
    fs::path journal; // the journal's own folder
};

// What a take was, to find it again among the published files.
struct Expected {
    std::string name; // the published file's name
    double seconds; // its length
    std::string tag = {}; // "title=..." or "description=..." it must carry
};

struct Case {
    const char* what;
    std::function<RecordSpec(const Places&)> make;
    std::vector<Expected> expected;
    // Files of the voice-message folder that a case puts there before the start, by name.
    std::vector<std::string> voiceFilesBefore = {};
    // How the start tells the user: the file went in "damaged".
    bool damaged = false;
    // The record's folder name when not the usual one (a record being made or removed is hidden).
    std::string recordName = "20261201-101010-4242-abc";
};

struct ProgramRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QStringList recovered;
    QStringList damaged;
    QStringList left;
    QStringList stuck;
    int toldLines = -1;
    QString told;
    // The file-system steps of its recovery, and the bytes they wrote into the voice folder, when
    // asked to count them.
    int steps = -1;
    long long written = -1;
};

inline QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

inline TakeNote runningNote(const std::string& capture = {})
{
    TakeNote note;
    note.program = QStringLiteral("base-exe");
    note.capture = QString::fromStdString(capture);
    return note;
}

// The record of a take its program put in place at stored (whose sound its capture holds) and
// ended before letting the record go.
inline RecordSpec inPlaceRecord(const std::string& capture, const fs::path& stored, double seconds)
{
    RecordSpec r;
    r.note = runningNote(capture);
    r.note.state = TakeNote::State::Stored;
    r.note.stored = QString::fromStdString(stored.string());
    r.note.published = r.note.stored;
    r.note.publishedIdentity = fileIdentityOf(r.note.stored);
    r.files[capture] = killedCapture(seconds);
    return r;
}

// A record as builds before the origin left it: its lock, its note and its files, no origin.
inline RecordSpec olderBuildsRecord(const std::string& capture)
{
    RecordSpec r { runningNote(capture) };
    r.origin.reset();
    r.files["lock"] = {};
    return r;
}

// Every state a record can be left in by a program of the suite, and records a finish left half
// removed or someone crafted, each with the takes a start is to recover of it.
std::vector<Case> journalStates();
std::vector<Case> craftedRecords();

class TakeRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
        places.journal = TakeJournal::takesFolder().toStdString();
        fs::remove_all(places.journal);
        fs::create_directories(places.journal);
        places.voice = testing_support::TestEnvironment::makeScratchDir("voice");
        places.outside = testing_support::TestEnvironment::makeScratchDir("outside");
        places.workdir = testing_support::TestEnvironment::makeScratchDir("workdir");
        testing_support::writeFileBytes(places.outside / "bashrc", Bytes { 'P', 'S', '1', '=' });
        testing_support::writeFileBytes(places.outside / "song.wav", killedCapture(0.3, 880.0));
        testing_support::writeFileBytes(places.outside / "empty.wav", {});
        fs::create_directory_symlink(places.outside, places.voice / "link");
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(q(places.voice)));
        outsideBefore = snapshot(places.outside);
    }

    fs::path rootFor(const Case&) const { return places.journal; }

    // Starts `count` programs over the journal together and waits for their end; killed: they are
    // to kill themselves on the way.
    std::vector<ProgramRun> start(int count, const QStringList& extra = {}, bool killed = false)
    {
        const QString go = q(places.workdir.parent_path() / ("go-" + places.workdir.filename().string()));
        QFile::remove(go);
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 0; i < count; ++i) {
            auto program = std::make_unique<QProcess>();
            program->setWorkingDirectory(q(places.workdir));
            program->setProcessChannelMode(QProcess::SeparateChannels);
            program->start(recoverer(), QStringList { q(places.voice), QStringLiteral("--go"), go } + extra);
            EXPECT_TRUE(program->waitForStarted(30000));
            programs.push_back(std::move(program));
        }
        QFile(go).open(QIODevice::WriteOnly);
        std::vector<ProgramRun> runs;
        for (const auto& program : programs) {
            EXPECT_TRUE(program->waitForFinished(180000)) << "a start never ends";
            ProgramRun run;
            run.exitCode = program->exitCode();
            run.status = program->exitStatus();
            for (const QString& line : QString::fromUtf8(program->readAllStandardOutput()).split(u'\n')) {
                if (line.startsWith(QLatin1String("recovered ")))
                    run.recovered << line.mid(10);
                else if (line.startsWith(QLatin1String("damaged ")))
                    run.damaged << line.mid(8);
                else if (line.startsWith(QLatin1String("left ")))
                    run.left << line.mid(5);
                else if (line.startsWith(QLatin1String("stuck ")))
                    run.stuck << line.mid(6);
                else if (line.startsWith(QLatin1String("told ")))
                    run.toldLines = line.mid(5).toInt();
                else if (line.startsWith(QLatin1String("steps ")))
                    run.steps = line.mid(6).toInt();
                else if (line.startsWith(QLatin1String("written ")))
                    run.written = line.mid(8).toLongLong();
                else if (line.startsWith(QLatin1String("text ")))
                    run.told += line.mid(5) + u'\n';
            }
            const QByteArray errors = program->readAllStandardError();
            if (killed)
                EXPECT_EQ(run.status, QProcess::CrashExit) << "the program was to be killed on the way";
            else if (run.status != QProcess::NormalExit || run.exitCode != 0)
                ADD_FAILURE() << "the program ended with " << run.exitCode << ": " << errors.toStdString();
            runs.push_back(run);
        }
        QFile::remove(go);
        return runs;
    }

    // The files of the voice folder a recovery put there: "(recovered)" and "(damaged)".
    std::vector<std::string> published() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(places.voice)) {
            const std::string name = entry.path().filename().string();
            if (name.find("(recovered)") != std::string::npos || name.find("(damaged)") != std::string::npos)
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every name in the voice folder, sorted.
    std::vector<std::string> namesInVoice() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(places.voice))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Nothing outside the voice folder and the journal changed; the journal holds no record.
    void expectNothingElseChanged()
    {
        EXPECT_EQ(snapshot(places.outside), outsideBefore) << "a folder of the user's changed";
        EXPECT_TRUE(snapshot(places.workdir).empty())
            << "the program wrote into the folder it was started in";
        EXPECT_FALSE(fs::exists("/etc/probe (recovered).wav"));
        EXPECT_FALSE(fs::exists("/etc/probe.wav"));
        EXPECT_TRUE(fs::is_empty(places.journal)) << snapshot(places.journal).begin()->first;
        EXPECT_FALSE(fs::exists(TakeJournal::earlierBuildsFolderIn(q(places.voice)).toStdString()))
            << "nothing of the journal is ever written into a voice folder";
    }

    // One start recovers each case's take once and touches nothing else; a second has nothing to
    // do.
    void expectEachRecoveredOnce(const std::vector<Case>& cases);

    Places places;
    std::map<std::string, std::string> outsideBefore;
};

} // namespace take_recovery
