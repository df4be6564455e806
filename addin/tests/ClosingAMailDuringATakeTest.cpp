// Closing a mail's inspector, or the mail program, while a take records into the mail, as a user
// closes it: the window asks whether to save only once the take is the mail's attachment; Cancel
// keeps it there and leaves the add-in working.
#include "addin/tests/ClosingDuringATakeFixture.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "platform/office/host/MailPane.h"
#include "platform/office/om/MailSession.h"
#include "testing/Ffprobe.h"

#include <QMessageBox>
#include <vector>

namespace {

using namespace tellora;
namespace fs = std::filesystem;
using platform::office::MailPane;
using platform::office::WordApplication;

QByteArray bytesOfMail(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How the mail's inspector is closed during a take, and what the user answers.
struct MailClose {
    const char* name;
    bool wholeProgram; // the program's window (which closes its inspectors), else the inspector
    int answer;
};

void PrintTo(const MailClose& c, std::ostream* out)
{
    *out << c.name;
}

class ClosingAMailDuringATakeTest : public ClosingDuringATakeTest,
                                    public ::testing::WithParamInterface<MailClose> { };

// A draft open in an inspector, its take still recording when the inspector (or the whole
// program) is closed: the take is the mail's attachment when the question comes. Save writes it
// into the draft (ripmime and ffprobe read the take from it), Discard leaves the draft as it was,
// and Cancel keeps the inspector over the mail with the take and the add-in working: its button
// opens the recorder window over the take again.
TEST_P(ClosingAMailDuringATakeTest, theTakeIsTheMailsAttachmentWhenTheQuestionComes)
{
    const MailClose c = GetParam();
    const QString root = QString::fromStdString(
        (testing_support::TestEnvironment::makeScratchDir("mail") / "Mail").string());
    application = platform::com::makeComObject<WordApplication>(
        std::make_shared<platform::office::FailurePlan>(), ohtOutlook, "16.0");
    application->openMailbox(root, olEditorHTML);
    const QString draft = root + QStringLiteral("/Drafts/draft.eml");
    office_testing::writeFile(draft, office_testing::receivedMail({}, true));
    const QByteArray before = bytesOfMail(draft);
    openProgram();
    MailPane& pane = *window->mailPane();
    ASSERT_EQ(pane.selectFolder(QStringLiteral("Drafts")), QString());
    ASSERT_EQ(pane.selectMail(QStringLiteral("draft.eml")), QString());
    ASSERT_EQ(pane.openSelectedMail(), QString());
    platform::office::MailInspectorWindow* inspector = pane.activeInspectorWindow();
    ASSERT_TRUE(inspector);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inspector));
    const auto mail = application->mail()->find(inspector->inspector())->mail;
    std::vector<std::size_t> attachmentsWhenAsked;
    pane.askToSave = [&](const QString&) {
        attachmentsWhenAsked.push_back(mail->attachments().size());
        return c.answer;
    };

    TfoMainSquare* recorder = pressTellora(*inspector, addin::kRibbonNewMailButton);
    ASSERT_TRUE(recorder);
    recordThePhrase(*recorder);
    saveGrabBeside(*inspector, *recorder, QStringLiteral("ClosingDuringATake-mail-take"));

    const bool closed = c.wholeProgram ? window->close() : inspector->close();
    EXPECT_EQ(closed, c.answer != QMessageBox::Cancel);
    EXPECT_EQ(attachmentsWhenAsked, std::vector<std::size_t> { 1 });
    EXPECT_FALSE(addin::ControlWindow::exists());
    EXPECT_TRUE(SoundMgr::isIdleNow());
    if (c.answer == QMessageBox::Save) {
        const fs::path into = testing_support::TestEnvironment::makeScratchDir("ripped");
        const auto parts = office_testing::ripped(draft, QString::fromStdString(into.string()));
        QString recording;
        for (const auto& [name, bytes] : parts)
            if (name.endsWith(QLatin1String(".wma")) || name.endsWith(QLatin1String(".mp3")))
                recording = name;
        ASSERT_FALSE(recording.isEmpty());
        const auto probed = testing_support::ffprobe((into / recording.toStdString()).string());
        ASSERT_TRUE(probed && probed->exitCode == 0 && probed->stream("audio"));
        const double spoken = phrase.phrases.at(0).end - phrase.phrases.at(0).start;
        EXPECT_GE(std::stod(probed->formatValue("duration")), spoken);
    } else {
        EXPECT_EQ(bytesOfMail(draft), before);
    }
    if (c.answer == QMessageBox::Cancel) {
        EXPECT_EQ(pane.activeInspectorWindow(), inspector);
        EXPECT_TRUE(inspector->isVisible());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(mail->attachments().size(), 1u);
        // The take among the mail's attachments, after the question was cancelled.
        testing_support::saveGrab(*inspector, QStringLiteral("ClosingDuringATake-mail-") + c.name);
        recorder = pressTellora(*inspector, addin::kRibbonNewMailButton);
        ASSERT_TRUE(recorder);
        ASSERT_TRUE(recorder->getPlayList());
        EXPECT_EQ(recorder->getPlayList()->Count(), 1);
    }
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachWayToClose, ClosingAMailDuringATakeTest,
    ::testing::Values(MailClose { "inspectorSave", false, QMessageBox::Save },
        MailClose { "inspectorDiscard", false, QMessageBox::Discard },
        MailClose { "inspectorCancel", false, QMessageBox::Cancel },
        MailClose { "programCancel", true, QMessageBox::Cancel }),
    [](const ::testing::TestParamInfo<MailClose>& info) { return std::string(info.param.name); });

} // namespace
