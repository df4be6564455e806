// OfficeHost on a presentation, offscreen and driven by scripts, with the test add-in loaded by
// hand: what the add-in hears of the slide list, the slide show and the close.
#include "platform/office/host/tests/addin/TestAddInRegistration.h"
#include "platform/office/pptx/tests/TalkFixture.h"
#include "testing/ExternalProgram.h"
#include "testing/FreshHivesTest.h"
#include "testing/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::runProgram;

// Runs the office host as a separate program on a copy of a presentation and compares what the
// add-in wrote to its log with what the script did. SetUp prepares the hives, the copy, the log
// path and the registration; runScript starts the host with the add-in named on its command line,
// and log() reads the entries back afterwards. The log file is the one channel from the add-in to
// the test, so it is read after the host has ended.
class OfficeHostPresentationTest : public testing_support::FreshHivesTest {
protected:
    void SetUp() override
    {
        // Has to run before registerTestAddIn, so that the registration lands in the fresh hives.
        FreshHivesTest::SetUp();
        fFolder = testing_support::TestEnvironment::makeScratchDir("office-pptx");
        fTalk = office_testing::copyOfTalk("host");
        fLog = fFolder / "addin.log";
        // The host is a child process and inherits this variable, so it must be set before
        // runScript.
        setenv("OFFICE_TEST_ADDIN_LOG", fLog.c_str(), 1);
        // With 0 the add-in does not load by its registration alone; the --addin option in
        // runScript loads it.
        office_testing::registerTestAddIn(0);
    }

    testing_support::ProgramOutput runScript(const std::string& script)
    {
        const fs::path file = fFolder / "script.txt";
        std::ofstream(file) << script;
        return runProgram(
            { OFFICE_HOST_PATH, fTalk.toStdString(), "--addin", kTestAddInProgId, "--script", file.string() },
            std::chrono::seconds(60));
    }

    QStringList log() const
    {
        QFile file(QString::fromStdString(fLog.string()));
        file.open(QIODevice::ReadOnly);
        // Skipping empty parts drops the one after the final newline, so the list holds entries
        // only.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    fs::path fFolder, fLog;
    QString fTalk;
};

TEST_F(OfficeHostPresentationTest, theAddInHearsTheSlideSelectionTheShowAndTheClose)
{
    const QByteArray before = office_testing::bytesOf(fTalk);
    const QString grab = QStringLiteral(TELLORA_SCREENSHOT_DIR "/OfficeHostPresentationTest.png");
    fs::create_directories(TELLORA_SCREENSHOT_DIR);
    const std::string script
        = QStringLiteral("select-slide 2\nshow 2\nnext\nescape\ngrab %1\nclose\n").arg(grab).toStdString();
    const auto run = runScript(script);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The whole list is compared, so a missing, extra or misplaced entry fails: show 2 followed by
    // next gives the show at 2, then at 3, while escape and grab add nothing.
    EXPECT_EQ(log(),
        (QStringList { QStringLiteral("initialize host=3 version=16.0"), QStringLiteral("startup complete"),
            QStringLiteral("slide selection 257"), QStringLiteral("slide show at 2"),
            QStringLiteral("slide show at 3"), QStringLiteral("before close"),
            QStringLiteral("presentation close"), QStringLiteral("begin shutdown documents=0"),
            QStringLiteral("finalize") }));
    EXPECT_FALSE(QImage(grab).isNull());
    // Nothing changed, so nothing was written.
    EXPECT_EQ(office_testing::bytesOf(fTalk), before);
}

TEST_F(OfficeHostPresentationTest, aSlideOrShowThatIsNotThereFailsItsLine)
{
    const struct {
        const char* script;
        int line;
        const char* why;
    } cases[] = {
        { "select-slide 2\nselect-slide 4\n", 2, "the presentation has no slide 4" },
        { "show 0\n", 1, "the presentation has no slide 0" },
        { "select-slide 1\nnext\n", 2, "no slide show runs" },
        // The add-in's ribbon is the word processor's: the presentation program does not show it.
        { "click TestRibbonButton\n", 1, "there is no button TestRibbonButton" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.script);
        const auto run = runScript(each.script);
        EXPECT_EQ(run.exitCode, each.line);
        EXPECT_NE(run.err.find(each.why), std::string::npos) << run.err;
    }
}

} // namespace
