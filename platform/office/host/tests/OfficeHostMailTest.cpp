// OfficeHost on a mailbox directory, offscreen and driven by scripts, as a user opens a received
// mail, answers everybody and keeps the answer in Drafts.
#include "platform/office/eml/MailMessage.h"
#include "platform/office/eml/Mailbox.h"
#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace platform::office;
using testing_support::runProgram;

// Runs the office host as a separate program on a scratch mailbox and judges it by its exit code,
// its error output and the files it leaves. SetUp builds the mailbox with one mail in Inbox,
// runScript hands the host a script, and the tests then read Drafts and the grabbed pictures from
// disk. Nothing is shared with the host but the files under the scratch folder and the
// screenshots.
class OfficeHostMailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFolder = testing_support::TestEnvironment::makeScratchDir("office-mail");
        fRoot = QString::fromStdString((fFolder / "Mail").string());
        // Constructed before the mail is written: QFile creates no directories, so the open below
        // succeeds only once Inbox exists.
        const Mailbox box(fRoot);
        QFile mail(fRoot + QStringLiteral("/Inbox/mail-1.eml"));
        ASSERT_TRUE(mail.open(QIODevice::WriteOnly));
        mail.write("From: anna@example.org\r\nTo: ben@example.org\r\nSubject: Lunch\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body>Noon?</body></html>\r\n");
    }

    testing_support::ProgramOutput runScript(const std::string& script)
    {
        const fs::path file = fFolder / "script.txt";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the host starts.
        std::ofstream(file) << script;
        return runProgram(
            { OFFICE_HOST_PATH, fRoot.toStdString(), "--script", file.string() }, std::chrono::seconds(60));
    }

    fs::path fFolder;
    QString fRoot;
};

TEST_F(OfficeHostMailTest, aReplyToAllOpenedByScriptIsSavedIntoDrafts)
{
    fs::create_directories(TELLORA_SCREENSHOT_DIR);
    const std::string explorer = std::string(TELLORA_SCREENSHOT_DIR) + "/OfficeHostMailTest-explorer.png";
    const std::string reply = std::string(TELLORA_SCREENSHOT_DIR) + "/OfficeHostMailTest-reply.png";
    // The reply opens a second inspector beside that of the received mail, hence two
    // close-inspector lines; with none left open the command would fail its line.
    const auto run = runScript("select-folder Inbox\nselect-mail mail-1.eml\ngrab " + explorer
        + "\nopen-mail\npress-inspector replyAll\npress-inspector saveDraft\ngrab-inspector " + reply
        + "\nclose-inspector\nclose-inspector\nclose\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QStringList drafts = QDir(fRoot + QStringLiteral("/Drafts")).entryList({ QStringLiteral("*.eml") });
    // Fatal on purpose, as first() below needs a non-empty list.
    ASSERT_EQ(drafts.size(), 1);
    const MailMessage saved(fRoot + QStringLiteral("/Drafts/") + drafts.first());
    EXPECT_EQ(saved.subject(), QStringLiteral("RE: Lunch"));
    EXPECT_FALSE(saved.sent());
    EXPECT_TRUE(saved.htmlBody().contains(QLatin1String("Noon?")));
    EXPECT_FALSE(QImage(QString::fromStdString(explorer)).isNull());
    EXPECT_FALSE(QImage(QString::fromStdString(reply)).isNull());
}

TEST_F(OfficeHostMailTest, aFolderMailOrInspectorThatIsNotThereFailsItsLine)
{
    const struct {
        const char* script;
        int line;
        const char* why;
    } cases[] = {
        { "select-folder Trash\n", 1, "the mailbox has no folder Trash" },
        { "select-folder Sent\nselect-mail mail-1.eml\n", 2, "the folder has no mail mail-1.eml" },
        { "open-mail\n", 1, "no mail is selected" },
        { "close-inspector\n", 1, "no inspector is open" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.script);
        const auto run = runScript(each.script);
        // The exit code is the number of the failing line: Sent can be selected but holds no
        // mail-1.eml, so that script ends with 2.
        EXPECT_EQ(run.exitCode, each.line);
        EXPECT_NE(run.err.find(each.why), std::string::npos) << run.err;
    }
}

} // namespace
