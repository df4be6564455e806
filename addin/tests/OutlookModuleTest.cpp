// The module in the mail program, over a real mailbox and the fake recorder component: when the
// control window opens over an inspector or the explorer, a take on a received mail that records
// into its reply, and the close events.
#include "addin/tests/AddInModuleFixture.h"

#include "addin/ControlWindow.h"
#include "addin/ExplorerWrapper.h"
#include "addin/InspectorWrapper.h"
#include "addin/ZavForMSOIdentifiers.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "platform/office/om/MailSession.h"
#include "shell/TfoMainSquare.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundMgrState.h"
#include "testing/EventLoopWait.h"

#include <gtest/gtest.h>

namespace {

using namespace tellora;
using namespace tellora::addin;
using platform::com::ComPtr;
using testing_support::processEventsUntil;

class OutlookModuleTest : public AddInModuleTest {
protected:
    void SetUp() override
    {
        AddInModuleTest::SetUp();
        root = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("mail").string());
        application = platform::com::makeComObject<platform::office::WordApplication>(
            std::make_shared<platform::office::FailurePlan>(), ohtOutlook, "16.0");
        application->openMailbox(root, olEditorHTML);
        write("Inbox/voice.eml", { { "message1.zav.wma", "recorded" } }, false);
        write("Inbox/plain.eml", {}, false);
        module = platform::com::makeComObject<TTellora_MSO>();
        ASSERT_EQ(module->OnConnection(application->identity(), ext_cm_Startup), S_OK);
        connected = true;
        UserDialogs::setInstance(dialogs);
        SoundMgr::getInstance().getRecordingOptions()->setInstantRecording(true);
    }
    void TearDown() override
    {
        ControlWindow::closeInstance();
        InspectorWrapper::setRecordOnOpen(false);
        AddInModuleTest::TearDown();
    }
    void write(
        const QString& name, const std::vector<std::pair<QByteArray, QByteArray>>& attachments, bool unsent)
    {
        QFile file(root + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(office_testing::receivedMail(attachments, unsent));
    }
    platform::office::MailSession& session() { return *application->mail(); }
    std::shared_ptr<IOutlookPlayList> windowPlaylist()
    {
        TfoMainSquare* window = ControlWindow::getLiveInstance();
        return window ? std::dynamic_pointer_cast<IOutlookPlayList>(window->getPlayList()) : nullptr;
    }

    QString root;
};

TEST_F(OutlookModuleTest, aMailWithARecordingOpensTheControlWindowShortlyAfterItsInspector)
{
    session().open(root + QStringLiteral("/Inbox/plain.eml"));
    EXPECT_FALSE(module->outlookInspectorTimerActive());

    session().open(root + QStringLiteral("/Inbox/voice.eml"));
    EXPECT_TRUE(module->outlookInspectorTimerActive());
    EXPECT_FALSE(ControlWindow::exists()); // not at once: the inspector is not complete yet
    ASSERT_TRUE(processEventsUntil([] { return ControlWindow::exists(); }, 5000));
    const auto playlist = windowPlaylist();
    ASSERT_TRUE(playlist);
    EXPECT_FALSE(playlist->isExplorer());
    EXPECT_TRUE(playlist->sameBase(session().activeInspector()));
    EXPECT_EQ(playlist->Count(), 1);

    session().close(session().activeInspector());
    EXPECT_FALSE(ControlWindow::exists());
}

TEST_F(OutlookModuleTest, aTakeOnAReceivedMailRecordsIntoItsReplyToEverybody)
{
    session().open(root + QStringLiteral("/Inbox/voice.eml"));
    ASSERT_TRUE(processEventsUntil([] { return ControlWindow::exists(); }, 5000));
    IMailInspector* received = session().activeInspector();
    windowPlaylist()->doRecord(false);
    EXPECT_TRUE(InspectorWrapper::recordOnOpen());
    ASSERT_NE(session().activeInspector(), received);

    // The reply's inspector opened: 250 ms later the window shows the reply and records there.
    ASSERT_TRUE(processEventsUntil(
        [&] { return windowPlaylist() && windowPlaylist()->sameBase(session().activeInspector()); }, 5000));
    EXPECT_FALSE(InspectorWrapper::recordOnOpen());
    const auto reply = windowPlaylist();
    ASSERT_EQ(reply->Count(), 1);
    EXPECT_TRUE(reply->getItem(0)->getClassification()->Name().startsWith(QLatin1String("message")));
    EXPECT_TRUE(SoundMgr::getInstance().Sound() == reply->getItem(0));
    EXPECT_TRUE(processEventsUntil(
        [] { return SoundMgr::getInstance().State() == SoundMgrRecording::instance(); }, 5000));
    ControlWindow::closeInstance(); // stops the take
    EXPECT_TRUE(processEventsUntil([] { return SoundMgr::isIdleNow(); }, 5000));
}

TEST_F(OutlookModuleTest, theExplorerButtonShowsTheSelectedMailAndFollowsTheSelection)
{
    session().selectMail(root + QStringLiteral("/Inbox/voice.eml"));
    ComPtr<ICommandBarButton> button;
    ComPtr<ICommandBars> bars;
    ASSERT_EQ(application->get_CommandBars(bars.put()), S_OK);
    ASSERT_EQ(
        bars->FindControl(platform::com::ComBstr(std::string_view(kBarExplorerTag)).get(), button.put()),
        S_OK);
    ASSERT_EQ(button->Execute(), S_OK);
    auto playlist = windowPlaylist();
    ASSERT_TRUE(playlist);
    EXPECT_TRUE(playlist->isExplorer());
    EXPECT_EQ(playlist->Count(), 1);
    EXPECT_TRUE(ExplorerWrapper::hasAudioMessage(application.get(), session().explorer()));

    session().selectMail(root + QStringLiteral("/Inbox/plain.eml"));
    ASSERT_TRUE(windowPlaylist());
    EXPECT_NE(windowPlaylist(), playlist);
    EXPECT_EQ(windowPlaylist()->Count(), 0);

    // The Outbox holds mails on their way: none counts as an audio message there.
    write("Outbox/voice.eml", { { "message1.zav.wma", "recorded" } }, true);
    session().selectFolder(root + QStringLiteral("/Outbox"));
    session().selectMail(root + QStringLiteral("/Outbox/voice.eml"));
    EXPECT_FALSE(ExplorerWrapper::hasAudioMessage(application.get(), session().explorer()));

    session().closeExplorer();
    EXPECT_FALSE(ControlWindow::exists());
}

} // namespace
