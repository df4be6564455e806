// Closing the word processor's window a take records into, as a user closes it: the window asks
// whether to save only once the take is a comment in the document; Cancel keeps it there and
// leaves the add-in working. The desktop's session end stores the take, saves nothing, and keeps
// the take for the next start.
#include "addin/tests/ClosingDuringATakeFixture.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "testing/ExternalProgram.h"

#include <QMessageBox>
#include <vector>

namespace {

using namespace tellora;
using testing_support::processEventsUntil;

// "annual report" in report.docx.
constexpr int kPhraseStart = 22;
constexpr int kPhraseEnd = 35;

class ClosingADocumentDuringATakeTest : public ClosingDuringATakeTest {
protected:
    void openDocument(const QString& file)
    {
        application = platform::com::makeComObject<platform::office::WordApplication>(
            std::make_shared<platform::office::FailurePlan>(), ohtWord, "16.0");
        application->setDocument(std::make_shared<platform::office::WordDocument>(file));
        openProgram();
    }
    std::size_t comments() const { return application->document()->comments().size(); }
};

// The document's window closed during a take: the take is a comment in the document when the
// question comes. Cancel keeps the document with it, the recorder window closed and the add-in
// working: its button opens the recorder window again, a second take goes in beside the first,
// and the next close saves both (unzip reads the saved comments).
TEST_F(ClosingADocumentDuringATakeTest, cancellingTheDocumentsQuestionKeepsTheTakeInItAndTheAddInRecordsAgain)
{
    const QString file = office_testing::copyOfReport("close-take");
    const QByteArray before = office_testing::bytesOf(file);
    openDocument(file);
    const std::size_t commentsBefore = comments();
    std::vector<std::size_t> commentsWhenAsked;
    std::vector<int> answers { QMessageBox::Cancel, QMessageBox::Save };
    window->askToSave = [&] {
        commentsWhenAsked.push_back(comments() - commentsBefore);
        return answers.at(commentsWhenAsked.size() - 1);
    };

    application->document()->setSelection(kPhraseStart, kPhraseEnd);
    application->changed();
    TfoMainSquare* recorder = pressTellora(*window, addin::kRibbonZavButton);
    ASSERT_TRUE(recorder);
    recordThePhrase(*recorder);
    saveGrabBeside(*window, *recorder, QStringLiteral("ClosingDuringATake-document-take"));

    EXPECT_FALSE(window->close());
    EXPECT_EQ(commentsWhenAsked, std::vector<std::size_t> { 1 });
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(addin::ControlWindow::exists());
    EXPECT_TRUE(SoundMgr::isIdleNow());
    EXPECT_EQ(comments() - commentsBefore, 1u);
    EXPECT_EQ(office_testing::bytesOf(file), before);
    // The take's comment beside the words, after the question was cancelled.
    testing_support::saveGrab(*window, QStringLiteral("ClosingDuringATake-document-cancelled"));

    application->document()->setSelection(0, 6);
    application->changed();
    recorder = pressTellora(*window, addin::kRibbonZavButton);
    ASSERT_TRUE(recorder);
    recordThePhrase(*recorder);
    auto* stop = recorder->findChild<QToolButton*>(QStringLiteral("btnStop"));
    ASSERT_TRUE(stop);
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([] { return SoundMgr::isIdleNow(); }, 30000));
    EXPECT_EQ(comments() - commentsBefore, 2u);

    EXPECT_TRUE(window->close());
    EXPECT_EQ(commentsWhenAsked, (std::vector<std::size_t> { 1, 2 }));
    const auto saved
        = testing_support::runProgram({ "unzip", "-p", file.toStdString(), "word/comments.xml" });
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(QString::fromStdString(saved.out).count(QStringLiteral("<w:comment ")),
        qsizetype(commentsBefore + 2));
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

// The desktop's session ends during a take: the take ends as Stop ends it and goes into the
// document, nobody is asked, the file on disk stays as it was, and the add-in asks for the take to
// be kept for the next start once it is stored and before the module goes.
TEST_F(ClosingADocumentDuringATakeTest, theSessionsEndStoresTheTakeAndKeepsItForTheNextStartWithoutAsking)
{
    const QString file = office_testing::copyOfReport("session-take");
    const QByteArray before = office_testing::bytesOf(file);
    openDocument(file);
    const std::size_t commentsBefore = comments();
    int asked = 0;
    window->askToSave = [&] { return ++asked, QMessageBox::Save; };
    application->document()->setSelection(kPhraseStart, kPhraseEnd);
    application->changed();
    TfoMainSquare* recorder = pressTellora(*window, addin::kRibbonZavButton);
    ASSERT_TRUE(recorder);
    recordThePhrase(*recorder);

    addIns->endSession();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(comments() - commentsBefore, 1u);
    EXPECT_EQ(office_testing::bytesOf(file), before);
    EXPECT_FALSE(addin::ControlWindow::exists());
    EXPECT_FALSE(SoundMgr::getLiveInstance());
    const int stored = log->find(QStringLiteral("CommentWrapper.createComment"));
    const int kept = log->find(QStringLiteral("keeping the stored takes for the next start"));
    const int finalized = log->find(QStringLiteral("Finalizing - COMMON -"));
    ASSERT_GE(stored, 0) << log->lines.join(u'\n').toStdString();
    EXPECT_GT(kept, stored) << log->lines.join(u'\n').toStdString();
    EXPECT_GT(finalized, kept) << log->lines.join(u'\n').toStdString();
}

} // namespace
