#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/SystemInfo.h"
#include "platform/files/InProgressFile.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/tests/TakeRecordFixtures.h"
#include "testing/FatStick.h"
#include "testing/KilledChild.h"
#include "testing/NoBirthFolder.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>

// What a start of a program of the suite makes of the take journal, run by real processes
// (take_recoverer, which recovers as every program does at its start): records in every state a
// program can leave them in and a crafted one can be in, read by one program or by two started at
// the same moment, and programs killed at every step of a recovery. Each case checks that every
// take's sound is in exactly one file of the voice-message folder and that nothing outside the
// records and that folder changed.

using namespace tellora;
using namespace take_fixtures;

namespace {

// The program under test; TELLORA_TAKE_RECOVERER names another build of it (an older one, to see
// these tests fail where the faults they guard against were).
QString recoverer()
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

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

TakeNote runningNote(const std::string& capture = {})
{
    TakeNote note;
    note.program = QStringLiteral("base-exe");
    note.capture = QString::fromStdString(capture);
    return note;
}

// The record of a take its program put in place at stored (whose sound its capture holds) and
// ended before letting the record go.
RecordSpec inPlaceRecord(const std::string& capture, const fs::path& stored, double seconds)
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
RecordSpec olderBuildsRecord(const std::string& capture)
{
    RecordSpec r { runningNote(capture) };
    r.origin.reset();
    r.files["lock"] = {};
    return r;
}

std::vector<Case> journalStates()
{
    const auto capture = [](double seconds) { return killedCapture(seconds); };
    // Parts of WMA takes whose writer was killed hold the packets it had flushed.
    const Bytes part8 = killedWmaPart(1.6);
    const Bytes part14 = killedWmaPart(2.3);
    const Bytes part25 = killedWmaPart(3.8);
    const Bytes part26 = killedWmaPart(4.4);
    return {
        { "a WAV take whose program was killed",
            [=](const Places& p) {
                RecordSpec r { runningNote("message7.wav") };
                reserve(r.note, p.voice / "message7.wma");
                r.files["message7.wav"] = capture(0.50);
                return r;
            },
            { { "message7 (recovered).wav", 0.50 } } },
        { "a WMA take whose program was killed",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                reserve(r.note, p.voice / "message8.wma");
                r.files[".message8.wma.Ab12Cd"] = part8;
                return r;
            },
            { { "message8 (recovered).wma", decodedSeconds(part8) } } },
        { "a WMA take finished but not yet in place",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                reserve(r.note, p.voice / "message9.wma");
                r.files["message9.wma"] = finishedWma(1.10);
                return r;
            },
            { { "message9 (recovered).wma", 1.10 } } },
        { "a take in place whose record had not yet gone",
            [=](const Places& p) {
                testing_support::writeFileBytes(p.voice / "message10.wma", finishedWma(1.25));
                return inPlaceRecord("message10.wav", p.voice / "message10.wma", 1.25);
            },
            {}, { "message10.wma" } },
        { "a take that could not be stored",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                r.note.state = TakeNote::State::NotStored;
                r.note.stored = q(p.voice / "message11.wma");
                r.note.kept = QStringLiteral("message11.wav");
                r.files["message11.wav"] = capture(1.40);
                return r;
            },
            { { "message11 (recovered).wav", 1.40 } } },
        { "a titled take of a document that was never saved",
            [=](const Places&) {
                RecordSpec r { runningNote() };
                r.note.state = TakeNote::State::InUnsavedDocument;
                r.note.stored = q(testing_support::TestEnvironment::tempDir() / "Tellora-0/Word/comment.wma");
                r.note.kept = QStringLiteral("comment.wma");
                r.note.title = QStringLiteral("Shopping list");
                r.files["comment.wma"] = finishedWma(1.55);
                return r;
            },
            { { "Shopping list (recovered).wma", 1.55 } } },
        { "a note written before the capture was named",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                reserve(r.note, p.voice / "message12.wma");
                r.files["message12.wav"] = capture(1.70);
                return r;
            },
            { { "message12 (recovered).wav", 1.70 } } },
        { "a note cut short",
            [=](const Places&) {
                RecordSpec r { runningNote("message13.wav") };
                r.form = NoteForm::CutShort;
                r.files["message13.wav"] = capture(1.85);
                return r;
            },
            { { "message13 (recovered).wav", 1.85 } } },
        { "no note at all",
            [=](const Places&) {
                RecordSpec r;
                r.form = NoteForm::Missing;
                r.files[".message14.wma.Xy12Ab"] = part14;
                return r;
            },
            { { "message14 (recovered).wma", decodedSeconds(part14) } } },
        { "a folder where the note should be",
            [=](const Places&) {
                RecordSpec r;
                r.form = NoteForm::Folder;
                r.files["message15.wav"] = capture(2.15);
                return r;
            },
            { { "message15 (recovered).wav", 2.15 } } },
        { "a named pipe where the note should be",
            [=](const Places&) {
                RecordSpec r;
                r.form = NoteForm::Fifo;
                r.files["message16.wav"] = capture(2.30);
                return r;
            },
            { { "message16 (recovered).wav", 2.30 } } },
        { "a note far too large",
            [=](const Places&) {
                RecordSpec r { runningNote("message17.wav") };
                r.form = NoteForm::Huge;
                r.files["message17.wav"] = capture(2.45);
                return r;
            },
            { { "message17 (recovered).wav", 2.45 } } },
        { "a note naming a file under /etc",
            [=](const Places&) {
                RecordSpec r { runningNote("take.wav") };
                r.note.stored = QStringLiteral("/etc/probe.wav");
                r.files["take.wav"] = capture(2.60);
                return r;
            },
            { { "probe (recovered).wav", 2.60 } } },
        { "a note naming a relative file",
            [=](const Places&) {
                RecordSpec r;
                r.form = NoteForm::Raw;
                r.raw = R"({"state":"running","stored":"probe2.wav","capture":"take19.wav"})";
                r.files["take19.wav"] = capture(2.75);
                return r;
            },
            { { "take19 (recovered).wav", 2.75 } } },
        { "a note naming a file above the voice folder",
            [=](const Places& p) {
                RecordSpec r { runningNote("take.wav") };
                r.note.stored = q(p.voice) + QStringLiteral("/../outside/above.wav");
                r.files["take.wav"] = capture(2.90);
                return r;
            },
            { { "above (recovered).wav", 2.90 } } },
        { "a note naming a file through a link out of the voice folder",
            [=](const Places& p) {
                RecordSpec r { runningNote("take.wav") };
                r.note.stored = q(p.voice / "link" / "linked.wav");
                r.files["take.wav"] = capture(3.05);
                return r;
            },
            { { "linked (recovered).wav", 3.05 } }, { "link" } },
        { "a note naming the user's files as the take's",
            [=](const Places& p) {
                RecordSpec r;
                r.form = NoteForm::Raw;
                r.raw = QStringLiteral(
                    R"({"state":"not-stored","capture":"%1","kept":"../../../outside/bashrc","stored":"%2"})")
                            .arg(q(p.outside / "song.wav"), q(p.voice / "take20.wma"))
                            .toUtf8();
                r.files["take20.wav"] = capture(3.20);
                return r;
            },
            { { "take20 (recovered).wav", 3.20 } } },
        { "a note with a NUL in its path",
            [=](const Places& p) {
                RecordSpec r;
                r.form = NoteForm::Raw;
                r.raw = QStringLiteral(
                    R"({"state":"running","stored":"%1/nul\u0000.wma","capture":"take21.wav"})")
                            .arg(q(p.voice))
                            .toUtf8();
                r.files["take21.wav"] = capture(3.35);
                return r;
            },
            { { "take21 (recovered).wav", 3.35 } } },
        { "a note whose reservation is an empty file of the user's",
            [=](const Places& p) {
                RecordSpec r { runningNote("take22.wav") };
                r.note.stored = q(p.outside / "empty.wav");
                r.note.reservation = fileIdentityOf(q(p.outside / "bashrc"));
                r.files["take22.wav"] = capture(3.50);
                return r;
            },
            { { "empty (recovered).wav", 3.50 } } },
        { "a WMA take cut inside its header",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                reserve(r.note, p.voice / "message23.wma");
                const Bytes part = killedWmaPart(1.0);
                r.files[".message23.wma.Cd34Ef"] = Bytes(part.begin(), part.begin() + 200);
                return r;
            },
            { { "message23 (damaged).wma", -1 } }, {}, true },
        { "a titled WAV take",
            [=](const Places& p) {
                RecordSpec r { runningNote("message24.wav") };
                reserve(r.note, p.voice / "message24.wma");
                r.note.title = QStringLiteral("Call the plumber");
                r.files["message24.wav"] = capture(3.65);
                return r;
            },
            { { "Call the plumber (recovered).wav", 3.65, "comment=Call the plumber" } } },
        { "a titled WMA take",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                reserve(r.note, p.voice / "message25.wma");
                r.note.title = QStringLiteral("Meeting notes");
                r.files[".message25.wma.Gh56Ij"] = part25;
                return r;
            },
            { { "Meeting notes (recovered).wma", decodedSeconds(part25), "title=Meeting notes" } } },
        { "a take whose voice folder was renamed",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                r.note.stored = q(p.voice.parent_path() / "old voice" / "message26.wma");
                r.files[".message26.wma.Kl78Mn"] = part26;
                return r;
            },
            { { "message26 (recovered).wma", decodedSeconds(part26) } } },
        { "a take that recorded nothing",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                reserve(r.note, p.voice / "message27.wma");
                return r;
            },
            {} },
        { "a record a power cut left hidden, as it was being named, holding the take",
            [=](const Places& p) {
                RecordSpec r { runningNote("message28.wav") };
                reserve(r.note, p.voice / "message28.wma");
                r.files["message28.wav"] = capture(4.10);
                return r;
            },
            { { "message28 (recovered).wav", 4.10 } }, {}, false, ".20261201-101010-4242-abc" },
        { "a WAV take whose file an older copy replaced (a sync tool), all of it in its companion",
            [=](const Places& p) {
                RecordSpec r { runningNote("message36.wav") };
                reserve(r.note, p.voice / "message36.wma");
                // The note names the file the take held, which is gone: the copy is another file.
                r.note.captureIdentity = fileIdentityOf(q(p.outside / "song.wav"));
                r.files["message36.wav"] = capture(1.09);
                r.files["message36.trans.wav"] = capture(3.30);
                return r;
            },
            { { "message36 (recovered).wav", 3.30 } } },
        { "a record an older build left in the journal's own folder, before records had an origin",
            [=](const Places& p) {
                RecordSpec r = olderBuildsRecord("message35.wav");
                reserve(r.note, p.voice / "message35.wma");
                r.files["message35.wav"] = capture(1.15);
                return r;
            },
            { { "message35 (recovered).wav", 1.15 } } },
    };
}

// Records whose removal was cut, and notes and files crafted to name files of the user's as the
// take's own or to be published under a name or as bytes no take has.
std::vector<Case> craftedRecords()
{
    const auto capture = [](double seconds) { return killedCapture(seconds); };
    return {
        { "a record whose removal was cut once its take was in place",
            [=](const Places& p) {
                testing_support::writeFileBytes(p.voice / "message29.wma", finishedWma(1.30));
                return inPlaceRecord("message29.wav", p.voice / "message29.wma", 1.30);
            },
            {}, { "message29.wma" }, false, ".done-20261201-101010-4242-abc" },
        { "a record whose removal was cut after its note went, its sound still there",
            [=](const Places& p) {
                testing_support::writeFileBytes(p.voice / "message37.wma", finishedWma(1.30));
                RecordSpec r;
                r.form = NoteForm::Missing;
                r.files["message37.wav"] = capture(1.30);
                return r;
            },
            {}, { "message37.wma" }, false, ".done-20261201-101010-4242-abc" },
        { "a take in place whose voice folder was renamed before its record went",
            [=](const Places& p) {
                testing_support::writeFileBytes(p.voice / "message38.wma", finishedWma(1.40));
                RecordSpec r { runningNote("message38.wav") };
                r.note.state = TakeNote::State::Stored;
                r.note.stored = q(p.voice.parent_path() / "old voice" / "message38.wma");
                r.note.published = r.note.stored;
                r.note.publishedIdentity = fileIdentityOf(q(p.voice / "message38.wma"));
                r.files["message38.wav"] = capture(1.40);
                return r;
            },
            {}, { "message38.wma" } },
        { "a note naming an empty file of the user's by its whole identity as its reservation",
            [=](const Places& p) {
                RecordSpec r { runningNote("take30.wav") };
                r.note.stored = q(p.outside / "empty.wav");
                r.note.reservation = fileIdentityOf(r.note.stored);
                r.files["take30.wav"] = capture(1.35);
                return r;
            },
            { { "empty (recovered).wav", 1.35 } } },
        { "a note naming an empty file of the voice folder without its birth as its reservation",
            [=](const Places& p) {
                testing_support::writeFileBytes(p.voice / "__init__.wma", {});
                RecordSpec r { runningNote("take31.wav") };
                r.note.stored = q(p.voice / "__init__.wma");
                r.note.reservation = fileIdentityOf(r.note.stored);
                r.note.reservation.birth = 0;
                r.files["take31.wav"] = capture(1.45);
                return r;
            },
            { { "__init__ (recovered).wav", 1.45 } }, { "__init__.wma" } },
        { "a note naming a file of the user's as the take in place",
            [=](const Places& p) {
                RecordSpec r { runningNote("take32.wav") };
                r.note.state = TakeNote::State::Stored;
                r.note.stored = q(p.voice / "take32.wma");
                r.note.published = q(p.outside / "bashrc");
                r.note.publishedIdentity = fileIdentityOf(r.note.published);
                r.files["take32.wav"] = capture(1.55);
                return r;
            },
            { { "take32 (recovered).wav", 1.55 } } },
        { "a note naming a sound of the voice folder without its birth as the take in place",
            [=](const Places& p) {
                testing_support::writeFileBytes(p.voice / "song.wav", killedCapture(0.3, 880.0));
                RecordSpec r { runningNote("take33.wav") };
                r.note.state = TakeNote::State::Stored;
                r.note.stored = q(p.voice / "take33.wma");
                r.note.published = q(p.voice / "song.wav");
                r.note.publishedIdentity = fileIdentityOf(r.note.published);
                r.note.publishedIdentity.birth = 0;
                r.files["take33.wav"] = capture(1.65);
                return r;
            },
            { { "take33 (recovered).wav", 1.65 } }, { "song.wav" } },
        { "a title that would name a hidden file",
            [=](const Places&) {
                RecordSpec r { runningNote() };
                r.note.title = QStringLiteral("../../.local/bin/evil ");
                r.files["evil.sh"] = capture(1.75);
                return r;
            },
            { { "local bin evil (recovered).wav", 1.75 } } },
        { "a finished WMA under another extension",
            [=](const Places&) {
                RecordSpec r { runningNote() };
                r.note.title = QStringLiteral("Invoice 2026");
                r.files["Invoice 2026.html"] = finishedWma(1.85);
                return r;
            },
            { { "Invoice 2026 (recovered).wma", 1.85 } } },
        { "a WMA cut inside its header under another extension",
            [=](const Places&) {
                RecordSpec r { runningNote() };
                const Bytes part = killedWmaPart(1.0);
                r.files["message34.sh"] = Bytes(part.begin(), part.begin() + 200);
                return r;
            },
            { { "message34 (damaged).wma", -1 } }, {}, true },
    };
}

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

// Every state a record can be left in, and notes that were cut, lost, replaced by something that
// is no note, or crafted: one start recovers each take once, into the voice-message folder unless
// its note names a voice folder, under its title or its name, and touches nothing else; a take
// nothing can be read from is put beside as it is and told once; a second start has nothing to do.
TEST_F(TakeRecoveryTest, EveryStateOfARecordIsRecoveredOnceByOneStart)
{
    expectEachRecoveredOnce(journalStates());
}

// Records a finish left half removed, and crafted ones: the take in place is not put in twice and
// its record goes; nothing is removed outside the voice folders nor taken for the take in place on
// an identity without its birth; what is published is sound, named as sound, never hidden.
TEST_F(TakeRecoveryTest, AHalfRemovedOrCraftedRecordIsRecoveredOnceAsSound)
{
    expectEachRecoveredOnce(craftedRecords());
}

void TakeRecoveryTest::expectEachRecoveredOnce(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const RecordSpec made = c.make(places);
        makeRecord(rootFor(c), made, c.recordName);

        const std::vector<ProgramRun> runs = start(1);
        ASSERT_EQ(runs.size(), 1u);
        const ProgramRun& run = runs.front();
        std::vector<std::string> wanted;
        for (const Expected& e : c.expected)
            wanted.push_back(e.name);
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(published(), wanted);
        EXPECT_EQ(run.recovered.size() + run.damaged.size(), c.expected.size());
        EXPECT_TRUE(run.left.isEmpty()) << run.left.join(u'|').toStdString();
        for (const Expected& e : c.expected) {
            const fs::path file = places.voice / e.name;
            if (e.seconds > 0)
                EXPECT_NEAR(secondsOf(file), e.seconds, file.extension() == ".wav" ? 0.001 : 0.05) << e.name;
            if (!e.tag.empty()) {
                const std::size_t eq = e.tag.find('=');
                EXPECT_EQ(tagOf(file, e.tag.substr(0, eq)), e.tag.substr(eq + 1));
            }
        }
        if (c.damaged) {
            ASSERT_EQ(run.damaged.size(), 1);
            const auto& [name, bytes] = *made.files.begin();
            EXPECT_EQ(testing_support::readFileBytes(places.voice / c.expected.front().name), bytes)
                << "a take that cannot be mended is kept byte for byte";
        }
        EXPECT_EQ(run.toldLines > 0, !c.expected.empty());
        // The voice folder holds what the case put there and what the start published: no
        // reservation, no working file.
        std::vector<std::string> inVoice;
        for (const auto& entry : fs::directory_iterator(places.voice))
            inVoice.push_back(entry.path().filename().string());
        std::vector<std::string> expectedInVoice = wanted;
        expectedInVoice.push_back("link");
        expectedInVoice.insert(expectedInVoice.end(), c.voiceFilesBefore.begin(), c.voiceFilesBefore.end());
        std::sort(inVoice.begin(), inVoice.end());
        std::sort(expectedInVoice.begin(), expectedInVoice.end());
        expectedInVoice.erase(
            std::unique(expectedInVoice.begin(), expectedInVoice.end()), expectedInVoice.end());
        EXPECT_EQ(inVoice, expectedInVoice);
        expectNothingElseChanged();

        const std::vector<ProgramRun> again = start(1);
        EXPECT_TRUE(again.front().recovered.isEmpty() && again.front().damaged.isEmpty())
            << "a take is recovered once, and a damaged one told once";
        EXPECT_EQ(again.front().toldLines, 0);
    }
}

// The records of every case at once, read by two programs that start at the same moment: each
// take lands in exactly one file, none replaces another, and the two programs tell of different
// takes.
TEST_F(TakeRecoveryTest, TwoProgramsStartingTogetherRecoverEachTakeOnce)
{
    std::vector<double> expectedSeconds;
    std::vector<double> wantedWav;
    int n = 0;
    for (const Case& c : journalStates()) {
        makeRecord(rootFor(c), c.make(places), c.recordName + "-" + std::to_string(n++));
        for (const Expected& e : c.expected) {
            expectedSeconds.push_back(e.seconds);
            if (e.name.ends_with(".wav"))
                wantedWav.push_back(std::round(e.seconds * 1000));
        }
    }
    // Forty takes of one name, as programs leave them that were killed one after the other.
    for (int i = 0; i < 40; ++i) {
        RecordSpec r { runningNote("message.wav") };
        r.note.stored = q(places.voice / "message.wma");
        r.files["message.wav"] = killedCapture(0.30 + 0.01 * i);
        makeRecord(places.journal, r, "20261201-111111-" + std::to_string(1000 + i));
        expectedSeconds.push_back(0.30 + 0.01 * i);
        wantedWav.push_back(std::round((0.30 + 0.01 * i) * 1000));
    }

    const std::vector<ProgramRun> runs = start(2);
    ASSERT_EQ(runs.size(), 2u);
    QStringList all = runs[0].recovered + runs[0].damaged;
    const QStringList second = runs[1].recovered + runs[1].damaged;
    for (const QString& file : second)
        EXPECT_FALSE(all.contains(file)) << "both programs claim " << file.toStdString();
    all += second;
    EXPECT_EQ(static_cast<std::size_t>(all.size()), expectedSeconds.size());
    EXPECT_EQ(published().size(), expectedSeconds.size()) << "a recovered take replaced another";

    // Each PCM take is the one it was: their lengths, to the sample, are those recorded.
    std::vector<double> got;
    for (const std::string& name : published())
        if (name.ends_with(".wav"))
            got.push_back(std::round(secondsOf(places.voice / name) * 1000));
    std::sort(got.begin(), got.end());
    std::sort(wantedWav.begin(), wantedWav.end());
    EXPECT_EQ(got, wantedWav);
    expectNothingElseChanged();
}

// A program killed at any step of a recovery (a power loss): the next start puts the take in its
// place once, and nothing of the cut recovery is left behind.
TEST_F(TakeRecoveryTest, AStartKilledAtAnyStepOfARecoveryLeavesTheTakeForTheNextOnce)
{
    struct Form {
        const char* what;
        const char* file;
        Bytes bytes;
        const char* recovered;
        double seconds;
        double tolerance;
    };
    const std::vector<Form> forms {
        { "WAV", "message.wav", killedCapture(1.2), "message (recovered).wav", 1.2, 0.001 },
        { "WMA", ".message.wma.Ab12Cd", killedWmaPart(2.5), "message (recovered).wma",
            decodedSeconds(killedWmaPart(2.5)), 0.05 },
    };
    for (const bool noBirth : { false, true })
        for (const Form& form : forms) {
            for (const char* step : { "sound-written", "note-updated", "published", "reservation-removed" }) {
                SCOPED_TRACE(std::string(form.what) + ", killed at " + step
                    + (noBirth ? ", into a voice folder without birth times" : ""));
                SetUp();
                // Where no birth time is kept, neither a mark nor an identity tells a working file of
                // the suite's: the note that named it does.
                std::optional<testing_support::NoBirthFolder> noBirthVoice;
                if (noBirth) {
                    noBirthVoice.emplace(
                        testing_support::TestEnvironment::makeScratchDir("no-birth") / "voice");
                    ASSERT_TRUE(noBirthVoice->mounted()) << noBirthVoice->why();
                    places.voice = noBirthVoice->folder();
                    fs::remove_all(places.voice / "lost+found");
                    fs::create_directory_symlink(places.outside, places.voice / "link");
                    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(q(places.voice)));
                }
                RecordSpec r { runningNote(form.file[0] == '.' ? "" : form.file) };
                reserve(r.note, places.voice / "message.wma");
                r.files[form.file] = form.bytes;
                makeRecord(places.journal, r, "20261201-121212-77-a");

                start(1, { QStringLiteral("--kill-at"), QString::fromLatin1(step) }, true);
                start(1);
                std::vector<std::string> wanted { form.recovered };
                EXPECT_EQ(published(), wanted);
                EXPECT_NEAR(secondsOf(places.voice / form.recovered), form.seconds, form.tolerance);
                EXPECT_EQ(namesInVoice(), (std::vector<std::string> { "link", form.recovered }))
                    << "no reservation, no working file";
                expectNothingElseChanged();
            }
        }
}

// A start killed right after each file-system step of putting a take in where the voice folder
// keeps no links nor marks (FAT-like), as a power loss ends it, and on a real FAT stick once the
// take's name was made and before it was filled: the take is written whole in its record and
// filled into its name from there (the folder's disk takes its bytes once), so the next start
// finds it whole in its name, finishes the name, or puts it in; the take is in the folder once,
// whole, nothing of it hidden, no record left.
TEST_F(TakeRecoveryTest, AStartKilledAtAnyStepOnAFolderWithoutLinksLeavesTheTakeInItOnce)
{
    const auto freshRecord = [&] {
        RecordSpec r { runningNote("message.wav") };
        r.files["message.wav"] = killedCapture(1.2);
        makeRecord(places.journal, r, "20261201-131313-77-a");
    };
    const auto expectTheTakeOnce = [&](const std::vector<std::string>& others) {
        std::vector<std::string> wanted = others;
        wanted.push_back("message (recovered).wav");
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(namesInVoice(), wanted) << "the take once, nothing hidden";
        EXPECT_NEAR(secondsOf(places.voice / "message (recovered).wav"), 1.2, 0.001);
        expectNothingElseChanged();
    };
    freshRecord();
    const ProgramRun counted = start(1, { QStringLiteral("--fat"), QStringLiteral("--count-steps") }).front();
    ASSERT_GT(counted.steps, 0);
    expectTheTakeOnce({ "link" });
    EXPECT_EQ(
        counted.written, static_cast<long long>(fs::file_size(places.voice / "message (recovered).wav")))
        << "the take's bytes written to the voice folder's disk more than once";
    for (int n = 0; n < counted.steps; ++n) {
        SCOPED_TRACE("killed after step " + std::to_string(n) + " of " + std::to_string(counted.steps));
        SetUp();
        freshRecord();
        start(1, { QStringLiteral("--fat"), QStringLiteral("--kill-after-step"), QString::number(n) }, true);
        start(1, { QStringLiteral("--fat") });
        expectTheTakeOnce({ "link" });
    }

    SCOPED_TRACE("on a FAT stick, killed once the name was made");
    SetUp();
    testing_support::FatStick stick(testing_support::TestEnvironment::makeScratchDir("stick") / "voice");
    ASSERT_TRUE(stick.mounted()) << stick.why();
    places.voice = stick.folder();
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(q(places.voice)));
    freshRecord();
    start(1, { QStringLiteral("--kill-at"), QStringLiteral("name-made") }, true);
    ASSERT_TRUE(fs::exists(places.voice / "message (recovered).wav")) << "killed before the name was made";
    start(1);
    expectTheTakeOnce({});
}

// Beside a take in place, files of other programs named as the suite's working copies are (rsync's
// transfer into the folder, a user's backup): whether or not the voice folder keeps the marks that
// tell the suite's own working files, the start that finishes the take's record leaves them.
TEST_F(TakeRecoveryTest, FilesOfOtherProgramsBesideATakeInPlaceStay)
{
    for (const bool fat : { false, true }) {
        SCOPED_TRACE(fat ? "a folder that keeps no marks" : "a folder that keeps marks");
        SetUp();
        testing_support::writeFileBytes(places.voice / "message.wav", killedCapture(1.0));
        makeRecord(places.journal, inPlaceRecord("message.wav", places.voice / "message.wav", 1.0),
            "20261201-141414-78-b");
        for (const char* other : { ".message.wav.Ab3xZ9", ".message.wav.backup" })
            testing_support::writeFileBytes(places.voice / other, Bytes { 'r', 's', 'y', 'n', 'c' });
        const auto before = snapshot(places.voice);
        start(1, fat ? QStringList { QStringLiteral("--fat") } : QStringList {});
        EXPECT_EQ(snapshot(places.voice), before);
        EXPECT_TRUE(published().empty());
        expectNothingElseChanged();
    }
}

// Folders the journal did not make, reached through a link where one of its folders should be
// (left by a sync tool, or by another user of a shared voice folder), or lying in its folders
// without the origin every record is made with, and records in a voice folder's ".tellora-takes"
// (which earlier builds kept there, and which a synced or shared folder may bring from anywhere,
// with any origin): a start reads none of them as a record, publishes nothing of them and removes
// nothing; of records in a voice folder it tells the user where they are.
TEST_F(TakeRecoveryTest, FoldersTheJournalDidNotMakeOnThisMachineAreLeftAsTheyWere)
{
    struct Planted {
        const char* what;
        // Plants in home, whose voice folder is home/Documents/My Voice Messages.
        std::function<void(const fs::path& home, const fs::path& voice, const fs::path& journal)> plant;
        bool toldWhere = false;
    };
    const fs::path journalAbove = fs::path(places.journal).parent_path();
    const std::vector<Planted> cases {
        { "the voice folder's journal a link to the music folder",
            [](const fs::path& home, const fs::path& voice, const fs::path&) {
                fs::create_directory_symlink(home / "Music", voice / ".tellora-takes");
            } },
        { "the voice folder's journal a link to the folder above it",
            [](const fs::path&, const fs::path& voice, const fs::path&) {
                fs::create_directory_symlink("..", voice / ".tellora-takes");
            } },
        { "the voice folder's journal a link to the home",
            [](const fs::path&, const fs::path& voice, const fs::path&) {
                fs::create_directory_symlink("../..", voice / ".tellora-takes");
            } },
        { "the journal's folder a link to the music folder",
            [](const fs::path& home, const fs::path&, const fs::path& journal) {
                fs::remove_all(journal);
                fs::create_directory_symlink(home / "Music", journal);
            } },
        { "the journal's own folder above it a link",
            [](const fs::path& home, const fs::path&, const fs::path& journal) {
                fs::remove_all(journal.parent_path());
                fs::create_directories(home / "Music" / "Takes");
                fs::create_directory_symlink(home / "Music", journal.parent_path());
                fs::create_directories(home / "Music" / "Takes" / "Album0");
                testing_support::writeFileBytes(
                    home / "Music" / "Takes" / "Album0" / "track.wav", killedCapture(0.3));
            } },
        { "a folder of the user's in the journal's folder",
            [](const fs::path&, const fs::path&, const fs::path& journal) {
                RecordSpec r { runningNote("song.wav") };
                r.origin.reset();
                r.files["song.wav"] = killedCapture(0.4);
                makeRecord(journal, r, "Album3");
            } },
        { "a record another machine made in the voice folder's journal",
            [](const fs::path&, const fs::path& voice, const fs::path&) {
                RecordSpec r { runningNote("message.wav") };
                r.origin = QByteArray("0123456789abcdef0123456789abcdef");
                r.files["message.wav"] = killedCapture(0.6);
                makeRecord(voice / ".tellora-takes", r, "20261201-101010-4242-abc");
            },
            true },
        { "a record an older build left in the voice folder's journal, which may be synced or shared",
            [](const fs::path&, const fs::path& voice, const fs::path&) {
                RecordSpec r = olderBuildsRecord("message.wav");
                r.files["message.wav"] = killedCapture(0.8);
                makeRecord(voice / ".tellora-takes", r, "20261201-101010-4242-abe");
            },
            true },
        { "a record naming this machine by a copied origin in the voice folder's journal",
            [](const fs::path&, const fs::path& voice, const fs::path&) {
                RecordSpec r { runningNote("message.wav") };
                r.note.title = QStringLiteral("Call me back");
                r.files["message.wav"] = killedCapture(0.9);
                makeRecord(voice / ".tellora-takes", r, "20261201-101010-4242-abf");
            },
            true },
        { "a record of this machine's that holds no sound",
            [](const fs::path&, const fs::path& voice, const fs::path&) {
                RecordSpec r { runningNote() };
                r.note.title = QStringLiteral("Invoice 2026");
                const std::string page = "<html><body>Pay now</body></html>";
                r.files["Invoice 2026.html"] = Bytes(page.begin(), page.end());
                makeRecord(voice / ".tellora-takes", r, "20261201-101010-4242-abd");
            },
            true },
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const fs::path home = testing_support::TestEnvironment::makeScratchDir("home");
        places.voice = home / "Documents" / "My Voice Messages";
        fs::create_directories(places.voice);
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(q(places.voice)));
        for (const char* album : { "Album1", "Album2" }) {
            fs::create_directories(home / "Music" / album);
            testing_support::writeFileBytes(home / "Music" / album / "track.wav", killedCapture(0.5));
            testing_support::writeFileBytes(home / "Music" / album / "lyrics.txt", Bytes { 'l', 'a' });
        }
        fs::create_directories(home / "Documents" / "Letters");
        testing_support::writeFileBytes(home / "Documents" / "Letters" / "letter.wav", killedCapture(0.7));
        testing_support::writeFileBytes(home / "Documents" / "Letters" / "letter.txt", Bytes { 'D', 'e' });
        c.plant(home, places.voice, places.journal);
        const auto homeBefore = snapshot(home);
        const auto dataBefore = snapshot(journalAbove);

        const std::vector<ProgramRun> runs = start(1);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs.front().recovered.isEmpty()) << runs.front().recovered.join(u'|').toStdString();
        EXPECT_TRUE(runs.front().damaged.isEmpty()) << runs.front().damaged.join(u'|').toStdString();
        if (c.toldWhere) {
            EXPECT_TRUE(runs.front().told.contains(q(places.voice / ".tellora-takes")))
                << runs.front().told.toStdString();
            EXPECT_EQ(start(1).front().toldLines, 0) << "told once";
        } else {
            EXPECT_EQ(runs.front().toldLines, 0) << runs.front().told.toStdString();
        }
        EXPECT_EQ(snapshot(home), homeBefore) << "a folder the journal did not make changed";
        // The journal's own folder holds, at most, the note of what the user was told.
        std::map<std::string, std::string> dataAfter = snapshot(journalAbove);
        std::erase_if(dataAfter, [&](const auto& entry) {
            return entry.first.ends_with("/told-earlier-records") && !dataBefore.contains(entry.first);
        });
        EXPECT_EQ(dataAfter, dataBefore);
        EXPECT_EQ(snapshot(places.outside), outsideBefore);
        if (fs::is_symlink(journalAbove))
            fs::remove(journalAbove);
        fs::create_directories(places.journal);
    }
}

// A take that cannot be put in the voice folder for a reason no start mends by itself (here a
// folder nothing may be created in, as a file system refuses what it cannot do) stays in its
// record, and the user is not told that the next start will put it in; once the folder takes it,
// a start does.
TEST_F(TakeRecoveryTest, ATakeThatCannotBePutInForGoodIsNotToldToWaitForTheNextStart)
{
    RecordSpec r { runningNote("message.wav") };
    r.files["message.wav"] = killedCapture(0.8);
    makeRecord(places.journal, r, "20261201-101010-4242-abc");
    if (QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), q(places.voice) }) != 0)
        GTEST_SKIP() << "no immutable folders here (not root, or a file system without them)";
    const std::vector<ProgramRun> runs = start(1);
    QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), q(places.voice) });
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs.front().left.isEmpty()) << runs.front().left.join(u'|').toStdString();
    ASSERT_EQ(runs.front().stuck.size(), 1);
    EXPECT_TRUE(runs.front().stuck.front().contains(QStringLiteral("Operation not permitted")))
        << runs.front().stuck.front().toStdString();
    EXPECT_FALSE(runs.front().told.contains(QStringLiteral("next start"))) << runs.front().told.toStdString();
    EXPECT_TRUE(runs.front().told.contains(QString::fromStdString(places.journal.string())))
        << runs.front().told.toStdString();
    EXPECT_TRUE(published().empty());

    const std::vector<ProgramRun> again = start(1);
    EXPECT_EQ(published(), (std::vector<std::string> { "message (recovered).wav" }));
    EXPECT_NEAR(secondsOf(places.voice / "message (recovered).wav"), 0.8, 0.001);
}

} // namespace

namespace {

// What a tone's samples say of it: the number of times a 16-bit mono PCM block crosses zero, which
// tells 440, 880 and 1320 Hz apart in a tenth of a second.
int crossingsIn(const Bytes& wav, double fromSeconds, double seconds)
{
    // Our WAV files: the samples after a 44-byte header or a "data" chunk.
    const std::string text(wav.begin(), wav.end());
    const std::size_t data = text.find("data");
    if (data == std::string::npos)
        return -1;
    const std::size_t start = data + 8 + std::size_t(fromSeconds * 22050) * 2;
    const std::size_t end = std::min(wav.size(), start + std::size_t(seconds * 22050) * 2);
    int crossings = 0;
    for (std::size_t at = start + 2; at + 1 < end; at += 2) {
        const auto sample = [&](std::size_t i) { return std::int16_t(wav[i] | (wav[i + 1] << 8)); };
        if ((sample(at - 2) < 0) != (sample(at) < 0))
            ++crossings;
    }
    return crossings;
}

} // namespace

// An earlier build let a take whose disk filled go on in a record of its own, its note naming the
// records of the earlier parts; its program was killed. A start puts the parts in as one take in the
// order the note names them (never the order the folders are listed in), once, also when a start
// before it was killed at any step. A part whose record lies outside the private journal is never
// read on the note's word: in a folder of the user's it is left as it is; in a voice folder's
// ".tellora-takes" it is told, not published.
TEST_F(TakeRecoveryTest, AnEarlierBuildsTakeInSeveralRecordsIsPutInOnceInTheRecordsOrder)
{
    // Listed a, b, c; recorded c (440 Hz), then a (880 Hz), then b (1320 Hz), whose note names c and a.
    const auto plant = [&](const fs::path& firstRoot) {
        RecordSpec first { runningNote("message.wav") };
        reserve(first.note, places.voice / "message.wav");
        first.files["message.wav"] = killedCapture(0.6, 440.0);
        const fs::path firstFolder = makeRecord(firstRoot, first, "20261201-121250-77-c");
        RecordSpec second = first;
        second.files["message.wav"] = killedCapture(0.5, 880.0);
        second.note.earlier = QStringList { q(firstFolder) };
        const fs::path secondFolder = makeRecord(places.journal, second, "20261201-121212-77-a");
        RecordSpec third = second;
        third.files["message.wav"] = killedCapture(0.4, 1320.0);
        third.note.earlier = QStringList { q(firstFolder), q(secondFolder) };
        makeRecord(places.journal, third, "20261201-121230-77-b");
    };
    for (const char* step : { "", "sound-written", "note-updated", "published", "reservation-removed" }) {
        SCOPED_TRACE(*step ? std::string("a start killed at ") + step : std::string("one start"));
        SetUp();
        plant(places.journal);
        if (*step)
            start(1, { QStringLiteral("--kill-at"), QString::fromLatin1(step) }, true);
        start(1);
        ASSERT_EQ(published(), std::vector<std::string> { "message (recovered).wav" });
        const fs::path recovered = places.voice / "message (recovered).wav";
        EXPECT_NEAR(secondsOf(recovered), 1.5, 0.001);
        const Bytes bytes = testing_support::readFileBytes(recovered);
        const int at440 = crossingsIn(bytes, 0.2, 0.1);
        const int at880 = crossingsIn(bytes, 0.8, 0.1);
        const int at1320 = crossingsIn(bytes, 1.3, 0.1);
        EXPECT_NEAR(at440, 88, 4) << "440 Hz first";
        EXPECT_NEAR(at880, 176, 4) << "880 Hz second";
        EXPECT_NEAR(at1320, 264, 4) << "1320 Hz last";
        EXPECT_EQ(namesInVoice(), (std::vector<std::string> { "link", "message (recovered).wav" }))
            << "no reservation, no working file, no record";
        expectNothingElseChanged();
    }

    SCOPED_TRACE("the first part named outside the journal, in a folder of the user's");
    SetUp();
    const fs::path planted = places.outside / "20261201-121250-77-c";
    plant(places.outside);
    outsideBefore = snapshot(places.outside);
    start(1);
    EXPECT_EQ(published(), std::vector<std::string> { "message (recovered).wav" });
    EXPECT_NEAR(secondsOf(places.voice / "message (recovered).wav"), 0.9, 0.001) << "its own parts only";
    EXPECT_TRUE(fs::exists(planted));
    expectNothingElseChanged();

    SCOPED_TRACE("the first part in the voice folder's .tellora-takes");
    SetUp();
    const fs::path beside = TakeJournal::earlierBuildsFolderIn(q(places.voice)).toStdString();
    plant(beside);
    const auto besideBefore = snapshot(beside);
    const std::vector<ProgramRun> runs = start(1);
    EXPECT_EQ(published(), std::vector<std::string> { "message (recovered).wav" });
    EXPECT_NEAR(secondsOf(places.voice / "message (recovered).wav"), 0.9, 0.001) << "its own parts only";
    EXPECT_EQ(snapshot(beside), besideBefore) << "what a voice folder holds is only told of";
    EXPECT_TRUE(runs.front().told.contains(q(beside))) << runs.front().told.toStdString();
}

// A voice folder on a file system that keeps no birth time: an empty file of the user's that an
// earlier build's note names by device and inode as its take's reservation, and a backup of a
// working file the user restored there with its attributes (onto the inode number the working
// file had), stay. Device and inode prove nothing there; only a file's own mark says the suite
// made it.
TEST_F(TakeRecoveryTest, WhereNoBirthTimeIsKeptNothingOfTheUsersIsTakenForTheSuites)
{
    testing_support::NoBirthFolder noBirth(
        testing_support::TestEnvironment::makeScratchDir("no-birth") / "voice");
    ASSERT_TRUE(noBirth.mounted()) << noBirth.why();
    places.voice = noBirth.folder();
    fs::create_directory_symlink(places.outside, places.voice / "link");
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(q(places.voice)));
    for (const char* name : { "notes.txt", "empty-mine.wav" }) {
        testing_support::writeFileBytes(places.voice / name, {});
        RecordSpec r { runningNote("take.wav") };
        r.note.stored = q(places.voice / name);
        r.note.reservation = fileIdentityOf(r.note.stored);
        ASSERT_EQ(r.note.reservation.birth, 0u) << "no birth time is kept here";
        r.files["take.wav"] = killedCapture(0.4);
        makeRecord(places.journal, r, std::string("20261201-101010-4242-") + name[0]);
    }
    // A working file a killed copy left, backed up with cp -a and restored after it went.
    const fs::path working = places.voice / ".message.wav.copy-1f2e";
    {
        testing_support::KilledChild writer([&](testing_support::KilledChild& child) {
            platform::files::InProgressFile file = platform::files::InProgressFile::createBeside(
                places.voice / "message.wav", platform::files::InProgressFile::Kind::Copy);
            static_cast<void>(::write(file.fd(), "take", 4));
            ::rename(file.path().c_str(), working.c_str());
            child.tell("made");
            child.waitForKill();
        });
        ASSERT_EQ(writer.nextLine(), "made");
        ASSERT_TRUE(writer.kill());
    }
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("cp"), { QStringLiteral("-a"), q(working), q(places.outside / "backup") }),
        0);
    fs::remove(working);
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("cp"), { QStringLiteral("-a"), q(places.outside / "backup"), q(working) }),
        0);
    fs::remove(places.outside / "backup");
    outsideBefore = snapshot(places.outside);

    start(1);
    EXPECT_EQ(
        published(), (std::vector<std::string> { "empty-mine (recovered).wav", "notes (recovered).wav" }));
    for (const char* name : { "notes.txt", "empty-mine.wav" })
        EXPECT_TRUE(fs::exists(places.voice / name)) << name << ": an empty file of the user's stays";
    EXPECT_TRUE(fs::exists(working)) << "the user's restored backup stays";
    EXPECT_EQ(testing_support::readFileBytes(working), (Bytes { 't', 'a', 'k', 'e' }));
    expectNothingElseChanged();
}

// Records another machine made in the private journal (a home copied to a new computer, the system
// installed anew with a new machine id): one nothing changed in for two days, its lock free, is put
// in once like any other and told; one that changed an hour ago, or whose lock a live program holds
// (a take that runs on another machine sharing the home), is left as it is, and the user is told
// once where it is. A folder whose origin is none the journal writes (another program's, a line
// that names no machine) is no record at all, however long it was quiet: never put in, never told.
TEST_F(TakeRecoveryTest, AnotherMachinesRecordsArePutInOnceQuietAndToldWhereOtherwise)
{
    const QByteArray anotherMachine("app:0123456789abcdef0123456789abcdef");
    struct Row {
        const char* what;
        QByteArray origin;
        std::chrono::hours age;
        bool locked;
        bool recovered;
        bool toldWhere = true;
    };
    const Row rows[] = {
        { "quiet for two days", anotherMachine, std::chrono::hours(48), false, true },
        { "changed an hour ago", anotherMachine, std::chrono::hours(1), false, false },
        { "quiet for two days, locked by a live program", anotherMachine, std::chrono::hours(48), true,
            false },
        { "an origin no journal writes, quiet for two days", QByteArray("synced by CloudBox 4.2"),
            std::chrono::hours(48), false, false, false },
        { "an origin that names no machine, quiet for two days", QByteArray("app:"), std::chrono::hours(48),
            false, false, false },
        { "an empty origin, quiet for two days", QByteArray(), std::chrono::hours(48), false, false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        RecordSpec r { runningNote("message.wav") };
        r.note.stored = q(places.voice / "message.wma");
        r.origin = row.origin;
        r.files["message.wav"] = killedCapture(0.6);
        const fs::path record = makeRecord(places.journal, r, "20261201-101010-4242-abc");
        int lock = -1;
        if (row.locked) {
            lock = ::open((record / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        }
        const auto then = std::chrono::system_clock::now() - row.age;
        const timespec at { std::chrono::system_clock::to_time_t(then), 0 };
        const timespec times[2] = { at, at };
        for (const auto& entry : fs::directory_iterator(record))
            ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, record.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        const auto before = snapshot(record);

        const ProgramRun run = start(1).front();
        if (row.recovered) {
            EXPECT_EQ(published(), std::vector<std::string> { "message (recovered).wav" });
            EXPECT_NEAR(secondsOf(places.voice / "message (recovered).wav"), 0.6, 0.001);
            EXPECT_FALSE(fs::exists(record));
            EXPECT_EQ(run.recovered.size(), 1) << "and told";
            EXPECT_GT(run.toldLines, 0);
        } else {
            EXPECT_TRUE(published().empty());
            EXPECT_EQ(snapshot(record), before) << "a record a program may still write is left as it is";
            if (row.toldWhere)
                EXPECT_TRUE(run.told.contains(q(places.journal))) << "told where: " << run.told.toStdString();
            else
                EXPECT_EQ(run.toldLines, 0) << "no record, nothing to tell: " << run.told.toStdString();
        }
        const ProgramRun again = start(1).front();
        EXPECT_TRUE(again.recovered.isEmpty());
        EXPECT_EQ(again.toldLines, 0) << "told once: " << again.told.toStdString();
        if (lock >= 0)
            ::close(lock);
    }
}
