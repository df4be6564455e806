// The mail program's stand-in with the built add-in library, registered as a user's installation
// does: its explorer shows the add-in's bars and no word-processor ribbon, and opening a received
// mail with a recording opens the recorder window over it by itself.
#include "addin/ZavForMSOIdentifiers.h"
#include "platform/office/eml/Mailbox.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "testing/ExternalProgram.h"
#include "testing/FreshHivesTest.h"
#include "testing/TestEnvironment.h"
#include "testing/fakes/FakeVoiceRecorderServer.h"

#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::runProgram;

// The add-in registered as a user's installation does, over the fake recorder component, and an
// empty mailbox.
class OfficeHostMailAddInTest : public testing_support::FreshHivesTest {
protected:
    void SetUp() override
    {
        FreshHivesTest::SetUp();
        ASSERT_EQ(runProgram({ ZAVREGSVR_PATH, ZAVFORMSO_PATH }).exitCode, 0);
        ASSERT_EQ(testing_support::registerFakeVoiceRecorder(), S_OK);
        root = QString::fromStdString(
            (testing_support::TestEnvironment::makeScratchDir("mail") / "Mail").string());
        platform::office::Mailbox box(root);
    }
    QString root;
};

TEST_F(OfficeHostMailAddInTest, openingAMailWithARecordingOpensTheRecorderWindow)
{
    office_testing::writeFile(root + QStringLiteral("/Inbox/voice.eml"),
        office_testing::receivedMail({ { "message1.zav.wma", office_testing::noise(2000, 1) } }));
    const fs::path script = testing_support::TestEnvironment::makeScratchDir("script") / "script.txt";
    fs::create_directories(TELLORA_SCREENSHOT_DIR);
    const std::string explorer = TELLORA_SCREENSHOT_DIR "/OfficeHostMailAddIn-explorer.png";
    const std::string inspector = TELLORA_SCREENSHOT_DIR "/OfficeHostMailAddIn-inspector.png";
    std::ofstream(script) << "wait " << tellora::addin::kBarExplorerTag << " 10000\n"
                          << "wait " << tellora::addin::kBarInspectorTag << " 5000\n"
                          << "select-mail voice.eml\n"
                          << "grab " << explorer << "\n"
                          << "open-mail\n"
                          << "wait TfoMainSquare 5000\n"
                          << "grab-inspector " << inspector << "\n"
                          << "close-inspector\n"
                          << "quit\n";

    const auto out = runProgram(
        { OFFICE_HOST_PATH, root.toStdString(), "--script", script.string() }, std::chrono::seconds(90));

    ASSERT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(out.err.find("ZavForMSO"), std::string::npos) << out.err;
    EXPECT_FALSE(QImage(QString::fromStdString(explorer)).isNull());
    EXPECT_FALSE(QImage(QString::fromStdString(inspector)).isNull());
}

// The add-in's ribbon in the inspector windows: a mail being written shows the compose ribbon,
// whose button opens the recorder window over it; a mail read shows the read ribbon only. A
// script line that presses a button the window lacks fails, and its number is the exit code.
TEST_F(OfficeHostMailAddInTest, eachInspectorShowsTheAddInsRibbonForItsKindOfMail)
{
    office_testing::writeFile(
        root + QStringLiteral("/Drafts/new.eml"), office_testing::receivedMail({}, true));
    office_testing::writeFile(root + QStringLiteral("/Inbox/plain.eml"), office_testing::receivedMail({}));
    fs::create_directories(TELLORA_SCREENSHOT_DIR);
    const struct {
        const char* name;
        const char* folder;
        const char* mail;
        const char* button;
        int exitCode; // the line of the press when the window lacks the button
    } cases[] = {
        { "a draft's compose ribbon", "Drafts", "new.eml", tellora::addin::kRibbonNewMailButton, 0 },
        { "no read ribbon on a draft", "Drafts", "new.eml", tellora::addin::kRibbonMailReadButton, 6 },
        { "no compose ribbon on a mail read", "Inbox", "plain.eml", tellora::addin::kRibbonNewMailButton, 6 },
        { "a mail read's read ribbon", "Inbox", "plain.eml", tellora::addin::kRibbonMailReadButton, 0 },
    };
    int run = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string grabbed
            = TELLORA_SCREENSHOT_DIR "/OfficeHostMailAddIn-ribbon-" + std::to_string(++run) + ".png";
        const fs::path script = testing_support::TestEnvironment::makeScratchDir("script") / "script.txt";
        std::ofstream(script) << "wait " << tellora::addin::kBarExplorerTag << " 10000\n"
                              << "select-folder " << each.folder << "\n"
                              << "select-mail " << each.mail << "\n"
                              << "open-mail\n"
                              << "wait MailInspector 5000\n"
                              << "press MailInspector/" << each.button << "\n"
                              << "wait TfoMainSquare 5000\n"
                              << "grab-inspector " << grabbed << "\n"
                              << "close-inspector\n"
                              << "quit\n";
        const auto out = runProgram(
            { OFFICE_HOST_PATH, root.toStdString(), "--script", script.string() }, std::chrono::seconds(90));
        EXPECT_EQ(out.exitCode, each.exitCode) << out.err;
        EXPECT_EQ(QImage(QString::fromStdString(grabbed)).isNull(), each.exitCode != 0);
    }
}

} // namespace
