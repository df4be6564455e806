// The office program with the built add-in library, registered by the registrar as a user's
// installation does: the word processor shows the letter, the add-in's tab with its button and
// its bar; a click of the button reaches the add-in, and saving the unchanged letter keeps its
// bytes. The presentation program raises its events to the add-in loaded by hand.
#include "addin/ZavForMSOIdentifiers.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "testing/ExternalProgram.h"
#include "testing/FreshHivesTest.h"
#include "testing/TestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::runProgram;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#ifdef TELLORA_X11_RUN
constexpr char kScreenshot[] = "OfficeHostAddIn_x11";
#else
constexpr char kScreenshot[] = "OfficeHostAddIn";
#endif

} // namespace

class OfficeHostAddInTest : public testing_support::FreshHivesTest { };

TEST_F(OfficeHostAddInTest, WordProcessorShowsTheAddInsTabButtonAndBar)
{
    ASSERT_EQ(runProgram({ ZAVREGSVR_PATH, ZAVFORMSO_PATH }).exitCode, 0);
    const fs::path document = office_testing::copyOfLetter("letter").toStdString();
    const std::string before = readAll(document);
    const fs::path script = testing_support::TestEnvironment::makeScratchDir("script") / "script.txt";
    fs::create_directories(TELLORA_SCREENSHOT_DIR);
    std::ofstream(script) << "wait " << tellora::addin::kRibbonZavButton << " 10000\n"
                          << "wait Tellora 5000\n"
                          << "wait " << tellora::addin::kBarMurmexTag << " 5000\n"
                          << "click " << tellora::addin::kRibbonZavButton
                          << "\n"
                          // The click brought the add-in's tab to the front: its button shows.
                          << "grab " TELLORA_SCREENSHOT_DIR "/" << kScreenshot << ".png\n"
                          << "click " << tellora::addin::kBarMurmexTag << "\n"
                          << "save\nquit\n";

    const auto out = runProgram(
        { OFFICE_HOST_PATH, document.string(), "--script", script.string() }, std::chrono::seconds(90));

    ASSERT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(out.err.find("ZavForMSO"), std::string::npos) << out.err;
    EXPECT_EQ(readAll(document), before);
}

// The presentation program with the add-in loaded by hand: picking slides, the slide show and
// closing raise the add-in's presentation events with no window of it open; the program ends
// cleanly and the unchanged talk is not written.
TEST_F(OfficeHostAddInTest, PresentationProgramRaisesItsEventsToTheAddIn)
{
    ASSERT_EQ(runProgram({ ZAVREGSVR_PATH, ZAVFORMSO_PATH }).exitCode, 0);
    const fs::path talk = office_testing::copyOfFixtureIn(
        OFFICE_FIXTURES "/../../../pptx/tests/fixtures", "Talk.pptx", "talk")
                              .toStdString();
    const std::string before = readAll(talk);
    const fs::path script = testing_support::TestEnvironment::makeScratchDir("script") / "script.txt";
    std::ofstream(script) << "select-slide 2\nshow 1\nnext\nnext\nescape\nselect-slide 3\nsave\nclose\n";

    const auto out = runProgram(
        { OFFICE_HOST_PATH, "--addin", tellora::addin::kProgId, talk.string(), "--script", script.string() },
        std::chrono::seconds(90));

    ASSERT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(out.err.find("ZavForMSO"), std::string::npos) << out.err;
    EXPECT_EQ(readAll(talk), before);
}
