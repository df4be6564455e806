// The desktop's session ends the office program during a take: OfficeHost runs as a user's program,
// with the registered add-in and the real recorder component whose file-backed microphone speaks
// a phrase, and a signal arrives once the take holds speech. The program ends by itself: the take
// ended as Stop ends it (the add-in finishes and empties its working folder), nothing is written
// into the user's document or mail, and the exit is a normal one.
#include "addin/ZavForMSOIdentifiers.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/eml/Mailbox.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "platform/office/xlsx/tests/WorkbookFixture.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/FreshHivesTest.h"
#include "testing/RealRecorder.h"
#include "testing/RepeatedSignals.h"
#include "testing/Screenshots.h"
#include "testing/SpokenPhrases.h"
#include "testing/TestEnvironment.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "testing/Ffprobe.h"
#include <map>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::processEventsUntil;
using testing_support::runProgram;

struct SessionEndCase {
    const char* name;
    int signalNumber;
    bool mail; // the mail program over a draft, else the word processor over a document
};

void PrintTo(const SessionEndCase& c, std::ostream* out)
{
    *out << c.name;
}

class OfficeHostSessionEndTest : public testing_support::FreshHivesTest,
                                 public ::testing::WithParamInterface<SessionEndCase> {
protected:
    void SetUp() override
    {
        FreshHivesTest::SetUp();
        scratch = testing_support::TestEnvironment::makeScratchDir("session-end");
        ASSERT_EQ(testing_support::registerRealRecorder().exitCode, 0);
        ASSERT_EQ(runProgram({ ZAVREGSVR_PATH, ZAVFORMSO_PATH }).exitCode, 0);
        // The recorder's WAV takes are 22050 Hz mono, as the microphone's file must be.
        const auto spoken = testing_support::makeSpokenRecording(
            scratch / "voice.wav", { "see you at the lake" }, 1.0, 22050);
        ::setenv("TELLORA_CAPTURE_FILE", spoken.file.c_str(), 1);
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        ::unsetenv("TELLORA_CAPTURE_FILE");
    }

    // The suite's working folder, and the add-in's own in the running program.
    static QString privateFolder()
    {
        return QDir::tempPath() + QStringLiteral("/Tellora-%1").arg(::geteuid());
    }
    QString workingFolder(const char* host) const
    {
        return privateFolder() + QStringLiteral("/%1/%2").arg(QLatin1String(host)).arg(program.processId());
    }
    // The size of each WAV in the folder, a take's file among them (kept current as it grows).
    static std::map<QString, qint64> wavSizes(const QString& folder)
    {
        std::map<QString, qint64> sizes;
        for (QDirIterator files(
                 folder, { QStringLiteral("*.wav") }, QDir::Files, QDirIterator::Subdirectories);
             files.hasNext();) {
            const QFileInfo file(files.next());
            sizes[file.filePath()] = file.size();
        }
        return sizes;
    }
    // Whether a WAV in the folder has grown by half a second of a take at least since `before`
    // (what earlier programs of this process left there).
    static bool takeHoldsSpeech(const QString& folder, const std::map<QString, qint64>& before)
    {
        constexpr qint64 kHalfASecond = 22050;
        for (const auto& [path, size] : wavSizes(folder)) {
            const auto earlier = before.find(path);
            if (size - (earlier == before.end() ? 44 : earlier->second) > kHalfASecond)
                return true;
        }
        return false;
    }

    // What the temporary folder holds, for a failure to name.
    static std::string filesUnder(const QString& folder)
    {
        std::string names;
        for (QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
            const QFileInfo file(files.next());
            names += file.filePath().toStdString() + " " + std::to_string(file.size()) + "\n";
        }
        return names;
    }

    // What a take is recorded into: a draft of a new mailbox (opened: the mailbox) or a copy of
    // the report (opened: itself), and the script lines that open the recorder window over it and
    // start the take.
    enum class Host { Word, Mail, Spreadsheet };
    struct TakeTarget {
        QString file;
        QStringList arguments; // what the program opens, with the add-in when it is not registered
        std::string lines;
    };
    TakeTarget takeTarget(Host host, const std::string& name)
    {
        TakeTarget target;
        if (host == Host::Mail) {
            const QString opened = QString::fromStdString((scratch / name).string());
            const platform::office::Mailbox box(opened);
            target.arguments = QStringList { opened };
            target.file = opened + QStringLiteral("/Drafts/draft.eml");
            office_testing::writeFile(target.file, office_testing::receivedMail({}, true));
            target.lines = std::string("select-folder Drafts\nselect-mail draft.eml\nopen-mail\nwait ")
                + tellora::addin::kRibbonNewMailButton + " 10000\npress MailInspector/"
                + tellora::addin::kRibbonNewMailButton + "\n";
        } else if (host == Host::Spreadsheet) {
            // The add-in is registered for the word processor and the mail program only.
            target.file = office_testing::copyOfBudget(name);
            target.arguments = QStringList { QStringLiteral("--addin"),
                QLatin1String(tellora::addin::kProgId), target.file };
            target.lines = std::string("select-cell B2\nwait ") + tellora::addin::kBarMurmexTag
                + " 10000\nclick " + tellora::addin::kBarMurmexTag + "\n";
        } else {
            target.file = office_testing::copyOfReport(name);
            target.arguments = QStringList { target.file };
            target.lines = std::string("wait ") + tellora::addin::kRibbonZavButton
                + " 10000\nselect 22 35\nclick " + tellora::addin::kRibbonZavButton + "\n";
        }
        target.lines += "wait btnRecord 10000\npress btnRecord\n";
        return target;
    }

    // Starts the office program over arguments (what it opens) with a script of lines, which then
    // grabs what shows into picture and waits for the session's end.
    void start(const QStringList& arguments, const std::string& lines, const fs::path& picture)
    {
        const fs::path script = scratch / "script.txt";
        std::ofstream(script) << lines << "grab " << picture.string() << "\nwait theEndOfTheSession 120000\n";
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(OFFICE_HOST_PATH),
            arguments + QStringList { QStringLiteral("--script"), QString::fromStdString(script.string()) });
        ASSERT_TRUE(program.waitForStarted(10000));
    }
    // Returns once the picture is whole (its last chunk written), so what the lines lead to shows
    // now.
    void waitForPicture(const fs::path& picture)
    {
        const auto whole = [&] {
            return office_testing::bytesOf(QString::fromStdString(picture.string()))
                .endsWith("IEND\xAE\x42\x60\x82");
        };
        ASSERT_TRUE(
            processEventsUntil([&] { return whole() || program.state() == QProcess::NotRunning; }, 60000));
        ASSERT_TRUE(whole()) << "the script did not get to its picture";
    }
    void startShowing(const QString& opened, const std::string& lines, const fs::path& picture)
    {
        ASSERT_NO_FATAL_FAILURE(start({ opened }, lines, picture));
        ASSERT_NO_FATAL_FAILURE(waitForPicture(picture));
    }

    fs::path scratch;
    QProcess program;
};

// Every end signal, in the word processor and in the mail program.
TEST_P(OfficeHostSessionEndTest, theProgramEndsTheTakeAndQuitsByItselfSavingNothing)
{
    const SessionEndCase c = GetParam();
    const TakeTarget target = takeTarget(c.mail ? Host::Mail : Host::Word, c.mail ? "Mail" : "session-end");
    const QString file = target.file;
    const QByteArray before = office_testing::bytesOf(file);
    // The script records and then waits for a window that never comes: the signal ends it.
    const fs::path script = scratch / "script.txt";
    std::ofstream(script) << target.lines << "wait theEndOfTheSession 120000\n";
    // A take's working WAV grows in its record of the take journal.
    const QString takes = tellora::TakeJournal::takesFolder();
    const auto wavsBefore = wavSizes(takes);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(OFFICE_HOST_PATH),
        target.arguments
            + QStringList { QStringLiteral("--script"), QString::fromStdString(script.string()) });
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString working = workingFolder(c.mail ? "Outlook" : "Word");
    ASSERT_TRUE(processEventsUntil([&] { return takeHoldsSpeech(takes, wavsBefore); }, 60000))
        << filesUnder(takes);

    ASSERT_EQ(::kill(program.processId(), c.signalNumber), 0);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(office_testing::bytesOf(file), before);
    // The take ended and the add-in finished: its working folder, which a running take keeps, went
    // with it.
    EXPECT_FALSE(QFileInfo::exists(working)) << filesUnder(privateFolder());
    // The document was not saved, so the take waits in the journal: the next start of a program
    // of the suite puts it into the voice-message folder.
    const tellora::UnfinishedTakes::Result next = tellora::UnfinishedTakes::recover();
    ASSERT_EQ(next.recovered.size(), 1) << next.left.join(u',').toStdString() << filesUnder(takes);
    const auto probe = testing_support::ffprobe(next.recovered[0].toStdString());
    ASSERT_TRUE(probe && probe->exitCode == 0) << next.recovered[0].toStdString();
    EXPECT_GT(std::stod(probe->formatValue("duration")), 0.4);
    QFile::remove(next.recovered[0]);
}

INSTANTIATE_TEST_SUITE_P(EachEndSignal, OfficeHostSessionEndTest,
    ::testing::Values(SessionEndCase { "wordTerm", SIGTERM, false },
        SessionEndCase { "wordInt", SIGINT, false }, SessionEndCase { "wordHup", SIGHUP, false },
        SessionEndCase { "mailTerm", SIGTERM, true }),
    [](const ::testing::TestParamInfo<SessionEndCase>& info) { return std::string(info.param.name); });

// A take ended by the close of the draft's inspector or the document's or workbook's window, which
// stores it into the mail, the document or a cell's note before the question; the user cancels the
// question, saves or not, and then the session ends the program. A take saved with its draft,
// document or workbook is the user's file's: no later start offers it again. One whose file was not
// saved is recovered by the next start.
TEST_F(OfficeHostSessionEndTest, onlyATakeNotSavedWithItsDocumentIsRecoveredAfterTheSession)
{
    const struct {
        const char* name;
        Host host;
        bool saved;
    } cases[] = {
        { "a saved draft", Host::Mail, true },
        { "a draft not saved", Host::Mail, false },
        { "a saved document", Host::Word, true },
        { "a document not saved", Host::Word, false },
        { "a saved workbook", Host::Spreadsheet, true },
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        const fs::path go = scratch / ("go-" + std::to_string(run));
        const bool mail = c.host == Host::Mail;
        const TakeTarget target = takeTarget(c.host, "session-end-saved-" + std::to_string(run));
        const QString file = target.file;
        // The take runs until it holds speech (the test's sign), and the window's close then ends it.
        const std::string lines = target.lines + "wait-file " + go.string() + " 120000\n"
            + (mail ? "close-inspector\n" : "close\n") + "wait saveChanges 60000\npress saveChanges/Cancel\n"
            + (c.saved ? (mail ? "press-inspector saveDraft\n" : "save\n") : "");
        const QByteArray before = office_testing::bytesOf(file);
        const QString takes = tellora::TakeJournal::takesFolder();
        const auto wavsBefore = wavSizes(takes);
        const fs::path picture = scratch / ("saved-" + std::to_string(run) + ".png");
        ASSERT_NO_FATAL_FAILURE(start(target.arguments, lines, picture));
        ASSERT_TRUE(processEventsUntil([&] { return takeHoldsSpeech(takes, wavsBefore); }, 60000))
            << filesUnder(takes);
        std::ofstream(go) << "go\n";
        ASSERT_NO_FATAL_FAILURE(waitForPicture(picture));
        EXPECT_EQ(office_testing::bytesOf(file) != before, c.saved);

        ASSERT_EQ(::kill(program.processId(), SIGTERM), 0);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const tellora::UnfinishedTakes::Result next = tellora::UnfinishedTakes::recover();
        EXPECT_EQ(next.recovered.size(), c.saved ? 0 : 1) << next.recovered.join(u',').toStdString();
        EXPECT_TRUE(next.left.isEmpty()) << filesUnder(takes);
        for (const QString& recovered : next.recovered)
            QFile::remove(recovered);
    }
}

// A take whose preparation fails (the microphone cannot be opened) shows the failure in a box of
// the add-in; the session ends while that box waits for its OK. Nobody answers a box at a
// log-out: the program ends by itself with 0, nothing is written into the document, and no take
// is left for the next start.
TEST_F(OfficeHostSessionEndTest, aBoxOfAFailedTakeDoesNotHoldUpTheEnd)
{
    ::setenv("TELLORA_CAPTURE_FILE", (scratch / "unplugged.wav").c_str(), 1);
    const QString file = office_testing::copyOfReport("session-end-box");
    const QByteArray before = office_testing::bytesOf(file);
    const fs::path box = scratch / "box.png";
    ASSERT_NO_FATAL_FAILURE(startShowing(file,
        std::string("wait ") + tellora::addin::kRibbonZavButton + " 10000\nselect 22 35\nclick "
            + tellora::addin::kRibbonZavButton + "\nwait btnRecord 10000\npress btnRecord\nwait OK 60000\n",
        box));
    testing_support::saveScreenshot(
        QImage(QString::fromStdString(box.string())), QStringLiteral("OfficeHostSessionEnd-failed-take-box"));
    const QString working = workingFolder("Word");

    ASSERT_EQ(::kill(program.processId(), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program waits for its box to be answered";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(office_testing::bytesOf(file), before);
    EXPECT_FALSE(QFileInfo::exists(working)) << filesUnder(privateFolder());
    const tellora::UnfinishedTakes::Result next = tellora::UnfinishedTakes::recover();
    EXPECT_TRUE(next.recovered.isEmpty()) << next.recovered.join(u',').toStdString();
    EXPECT_TRUE(next.left.isEmpty()) << filesUnder(tellora::TakeJournal::takesFolder());
}

// The end signal sent over and over, from the first until the program is gone: the last ones
// come while it tears down after its main loop, and none of them ends it another way than the
// first, by itself with 0.
TEST_F(OfficeHostSessionEndTest, signalsUntilTheProgramIsGoneEndItWithZero)
{
    const QString file = office_testing::copyOfReport("session-end-repeated");
    const QByteArray before = office_testing::bytesOf(file);
    ASSERT_NO_FATAL_FAILURE(startShowing(
        file, std::string("wait ") + tellora::addin::kRibbonZavButton + " 10000\n", scratch / "up.png"));
    const int sent = testing_support::signalUntilEnded(program, SIGTERM);
    ASSERT_GE(sent, 1) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal after " << sent << " signals";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(office_testing::bytesOf(file), before);
}

} // namespace
