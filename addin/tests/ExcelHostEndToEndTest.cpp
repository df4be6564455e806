// As a user records a voice note in the spreadsheet: the office program with the add-in loaded by
// hand and the real recorder component, whose microphone is a spoken phrase in a file. Cell B2,
// the bar's button, record, stop, save, quit; the note in B2 then holds a WMA file that ffprobe
// reads, at least as long as the phrase.
#include "addin/ExcelCommentWrapper.h"
#include "addin/ZavForMSOIdentifiers.h"
#include "platform/office/xlsx/Workbook.h"
#include "platform/office/xlsx/tests/WorkbookFixture.h"
#include "testing/ExternalProgram.h"
#include "testing/FreshHivesTest.h"
#include "testing/RealRecorder.h"
#include "testing/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::runProgram;

// Runs a probing command and reads the number at the start of its output as seconds. A failed exit
// is recorded without stopping the test, and output that doesn't start with a number gives 0.
double secondsOf(const std::vector<std::string>& probe)
{
    const auto out = runProgram(probe);
    EXPECT_EQ(out.exitCode, 0) << out.err;
    return std::atof(out.out.c_str());
}

} // namespace

class ExcelHostEndToEndTest : public testing_support::FreshHivesTest { };

TEST_F(ExcelHostEndToEndTest, ATakeFromTheControlWindowBecomesTheNoteOfB2)
{
    // The host is given only the add-in's ProgID, so the module has to be registered before the
    // host starts.
    ASSERT_EQ(runProgram({ ZAVREGSVR_PATH, ZAVFORMSO_PATH }).exitCode, 0);
    const auto recorder = testing_support::registerRealRecorder();
    ASSERT_EQ(recorder.exitCode, 0) << recorder.err;

    const fs::path folder = testing_support::TestEnvironment::makeScratchDir("excel-e2e");
    const fs::path phrase = folder / "phrase.wav";
    ASSERT_EQ(runProgram({ "espeak-ng", "-w", phrase.string(), "Please check the travel costs in this cell" })
                  .exitCode,
        0);
    const double spoken = secondsOf({ "soxi", "-D", phrase.string() });
    // A length of 0 would let the closing duration check pass for any take, so the test stops
    // here.
    ASSERT_GT(spoken, 1.0);
    // Set before the host runs and removed as soon as it returns, ahead of the exit code check, so
    // a failed assertion there can't leave it to later tests.
    ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", phrase.c_str(), 1), 0);

    const QString workbook = office_testing::copyOfBudget("excel-e2e");
    const fs::path script = folder / "script.txt";
    fs::create_directories(TELLORA_SCREENSHOT_DIR);
    // The unnamed stream is closed at the end of this statement, so the script is complete before
    // the host reads it. The pause outlasts the phrase by 1500 ms: 2.5 seconds spoken gives 4000.
    std::ofstream(script) << "select-cell B2\n"
                          << "wait " << tellora::addin::kBarMurmexTag << " 10000\n"
                          << "click " << tellora::addin::kBarMurmexTag << "\n"
                          << "wait btnRecord 10000\n"
                          << "press btnRecord\n"
                          << "wait btnStop 10000\n"
                          << "pause " << int(spoken * 1000) + 1500 << "\n"
                          << "press btnStop\n"
                          << "wait btnRecord 10000\n"
                          << "grab " TELLORA_SCREENSHOT_DIR "/ExcelHostEndToEnd.png\n"
                          << "save\nquit\n";

    const auto out = runProgram({ OFFICE_HOST_PATH, "--addin", tellora::addin::kProgId,
                                    workbook.toStdString(), "--script", script.string() },
        std::chrono::seconds(90));
    ::unsetenv("TELLORA_CAPTURE_FILE");
    ASSERT_EQ(out.exitCode, 0) << out.err;

    const platform::office::Workbook saved(workbook);
    // Sheets count from 0, rows and columns from 1: B2 is (0, 2, 2) and A3 below is (0, 3, 1).
    const auto note = saved.note(0, 2, 2);
    ASSERT_TRUE(note);
    EXPECT_EQ(saved.note(0, 3, 1)->text, QStringLiteral("Checked against the receipts"));
    const auto wrapper = tellora::addin::ExcelCommentWrapper::extractFrom(note->text);
    // The note holds the whole sound as text, so a failure prints only its first 120 characters.
    ASSERT_TRUE(wrapper) << note->text.left(120).toStdString();
    EXPECT_EQ(wrapper->extension(), QStringLiteral(".wma"));
    const std::string sound = wrapper->decode()->FullName().toStdString();
    const auto format = runProgram(
        { "ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", sound });
    // The exact match also requires a single stream, since a second would add a line.
    EXPECT_EQ(format.out, "wmav2\n") << format.err;
    EXPECT_GE(
        secondsOf({ "ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", sound }),
        spoken);
}
