// The playlist of a mail open in an inspector, over real mails of a mailbox: the sounds read from
// the attachments, deleting one, a take on a received mail, and the titles the window shows.
#include "addin/InspectorWrapper.h"
#include "addin/EmailWrapper.h"
#include "addin/MailRefusal.h"
#include "addin/OutlookStore.h"
#include "addin/OutlookTitleRenderer.h"
#include "common/IDirectoryInfo.h"
#include "common/SystemInfo.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "platform/office/om/MailSession.h"
#include "platform/office/om/WordApplication.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgr.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/RecordingUserDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace tellora;
using namespace tellora::addin;
using platform::com::ComPtr;
using Attachments = std::vector<std::pair<QByteArray, QByteArray>>;

class InspectorWrapperTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<platform::office::FailurePlan> plan = std::make_shared<platform::office::FailurePlan>();
    ComPtr<platform::office::WordApplication> application
        = platform::com::makeComObject<platform::office::WordApplication>(plan, ohtOutlook);
    std::shared_ptr<RecordingUserDialogs> dialogs = RecordingUserDialogs::install();
    OutlookFactory factory { {}, [this] { return static_cast<IOfficeApplication*>(application.get()); } };

    void SetUp() override { application->openMailbox(dir.filePath(QStringLiteral("Mail")), olEditorHTML); }
    void TearDown() override
    {
        InspectorWrapper::setRecordOnOpen(false);
        SoundMgr::freeInstance(); // the playlists' sounds reached the sound manager; it goes first
    }

    std::shared_ptr<InspectorWrapper> openMail(
        const Attachments& attachments, bool unsent, const QByteArray& subject = {})
    {
        const QString path = dir.filePath(QStringLiteral("Mail/Inbox/mail-%1.eml").arg(++fMails));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray mail = office_testing::receivedMail(attachments, unsent);
        if (!subject.isNull())
            mail.replace("Subject: Holiday =?utf-8?q?pl=C3=A4ne?=", "Subject: " + subject);
        file.write(mail);
        file.close();
        application->mail()->open(path);
        return InspectorWrapper::getActiveInspectorWrapper(application.get(), &factory);
    }
    QStringList attachmentNames()
    {
        QStringList names;
        for (const auto& each : application->mail()->inspectors().back().mail->attachments())
            names << each.fileName;
        return names;
    }

private:
    int fMails = 0;
};

int imagesOf(const ISoundTrackPtr& sound)
{
    const auto* images = dynamic_cast<SoundImageAttachment*>(sound->getAttachment());
    return images ? images->getImageCount() : 0;
}

TEST_F(InspectorWrapperTest, theMailsRecordingsBecomeSoundsAndThePhotosGoToTheFirst)
{
    EXPECT_FALSE(InspectorWrapper::getActiveInspectorWrapper(application.get(), &factory));

    const auto two = openMail({ { "one.zav.wma", "1" }, { "two.wma", "22" }, { "photo.jpg", "p" } }, true);
    ASSERT_TRUE(two);
    ASSERT_EQ(two->Count(), 2);
    EXPECT_EQ(two->getItem(0)->getClassification()->Name(), QStringLiteral("one.zav.wma"));
    EXPECT_EQ(imagesOf(two->getItem(0)), 1);
    EXPECT_EQ(imagesOf(two->getItem(1)), 0);
    EXPECT_TRUE(two->getDeleteEnabled());
    EXPECT_TRUE(InspectorWrapper::hasAudioMessage(application->mail()->activeInspector()));

    // A photo before the recording: one sound carrying both.
    const auto one = openMail({ { "photo.jpg", "p" }, { "talk.mp3", "3" } }, true);
    ASSERT_EQ(one->Count(), 1);
    EXPECT_EQ(one->getItem(0)->getClassification()->Name(), QStringLiteral("talk.mp3"));
    EXPECT_EQ(imagesOf(one->getItem(0)), 1);

    const auto none = openMail({ { "notes.txt", "n" } }, true);
    EXPECT_EQ(none->Count(), 0);
    EXPECT_FALSE(InspectorWrapper::hasAudioMessage(application->mail()->activeInspector()));
}

// Names longer than a file name may be (in bytes, also of two-byte letters) beside a good
// recording, and one of exactly 255 bytes sent twice: every recording of the mail is read, each
// working copy keeps its extension within 255 bytes and holds its attachment's bytes. A copy that
// cannot be made at all leaves the mail readable without it.
TEST_F(InspectorWrapperTest, attachmentNamesTooLongForAFileAreReadWithTheOthers)
{
    const QByteArray exact = QByteArray(251, 'e') + ".wma";
    const QByteArray longer = QByteArray(300, 'l') + ".zav.wma";
    const QByteArray wide = QString(200, QChar(0xE4)).toUtf8() + ".mp3";
    ASSERT_EQ(exact.size(), 255);
    const auto playlist = openMail(
        { { longer, "1" }, { "message.wma", "2" }, { exact, "3" }, { exact, "4" }, { wide, "5" } }, true);
    ASSERT_TRUE(playlist);
    ASSERT_EQ(playlist->Count(), 5) << attachmentNames().join(u'|').toStdString();
    const char* const extensions[] = { ".wma", ".wma", ".wma", ".wma", ".mp3" };
    for (int i = 0; i < playlist->Count(); ++i) {
        SCOPED_TRACE(i);
        const IFileInfoPtr copy = playlist->getItem(i)->getClassification();
        EXPECT_LE(copy->Name().toUtf8().size(), 255);
        EXPECT_TRUE(copy->Name().endsWith(QLatin1String(extensions[i]))) << copy->Name().toStdString();
        QFile read(copy->FullName());
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), QByteArray::number(i + 1));
    }
    EXPECT_EQ(playlist->getItem(1)->getClassification()->Name(), QStringLiteral("message.wma"));

    const testing_support::ReadOnlyFolder readOnly(
        SystemInfo::getWorkingDir(outlookWorkingSubFolder())->FullName().toStdString());
    const auto unread = openMail({ { "message.wma", "2" } }, true);
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->Count(), 0);
}

TEST_F(InspectorWrapperTest, deletingTheSecondOfThreeSoundsDeletesExactlyItsAttachment)
{
    const auto playlist = openMail(
        { { "a.zav.wma", "1" }, { "photo.jpg", "p" }, { "b.zav.wma", "2" }, { "c.zav.wma", "3" } }, true);
    ASSERT_EQ(playlist->Count(), 3);
    playlist->setSelectedIndex(1);
    playlist->deleteSelected();
    EXPECT_EQ(attachmentNames(), (QStringList { "a.zav.wma", "photo.jpg", "c.zav.wma" }));
    ASSERT_EQ(playlist->Count(), 2);
    EXPECT_EQ(playlist->getItem(1)->getClassification()->Name(), QStringLiteral("c.zav.wma"));
}

// A take made into the mail goes in front of its attachments while the playlist lists it last:
// deleting the mail's first recording from the playlist deletes exactly its attachment, and the
// take stays.
TEST_F(InspectorWrapperTest, deletingASoundDeletesItsOwnAttachmentAfterATakeWentInFront)
{
    const auto playlist = openMail({ { "a.zav.wma", "1" }, { "b.zav.wma", "2" } }, true);
    ASSERT_EQ(playlist->Count(), 2);
    const IFileInfoPtr file = SystemInfo::getTemporaryFile(
        outlookWorkingSubFolder(), QStringLiteral("message"), QStringLiteral(".wma"));
    {
        QFile take(file->FullName());
        ASSERT_TRUE(take.open(QIODevice::WriteOnly));
        take.write("taken");
    }
    const ISoundTrackPtr take = factory.newSoundTrackForRecording(TGlob {}, file, nullptr);
    playlist->addAndSelect(take);
    factory.getStore()->save(take);
    ASSERT_EQ(attachmentNames(), (QStringList { file->Name(), "a.zav.wma", "b.zav.wma" }));

    playlist->setSelectedIndex(0);
    playlist->deleteSelected();
    EXPECT_EQ(attachmentNames(), (QStringList { file->Name(), "b.zav.wma" }));
    ASSERT_EQ(playlist->Count(), 2);
    EXPECT_EQ(playlist->getItem(1), take);
}

// The mail program keeps the recording the user deletes (its delete refused once, or every time),
// through Delete in the list or Delete › Audio: the recording stays in the window with its working
// file and in the mail, and the user reads why. Once the mail program lets go, the same delete
// takes it out of both.
TEST_F(InspectorWrapperTest, aRecordingTheMailProgramKeepsStaysInTheWindowAndTheUserIsTold)
{
    const struct {
        const char* name;
        bool wholeSound; // Delete in the list, else Delete › Audio (the sound's recording)
        int refusals; // -1: every time
    } cases[] = {
        { "Delete, refused once", true, 1 },
        { "Delete, refused every time", true, -1 },
        { "Delete › Audio, refused once", false, 1 },
        { "Delete › Audio, refused every time", false, -1 },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const auto playlist = openMail({ { "a.zav.wma", "1" }, { "b.zav.wma", "2" } }, true);
        ASSERT_EQ(playlist->Count(), 2);
        playlist->setSelectedIndex(1);
        // What the sound manager said of its missing recorder component is not this test's.
        dialogs->shown.clear();
        dialogs->beeps = 0;
        const ISoundTrackPtr sound = playlist->getItem(1);
        const IFileInfoPtr file = sound->getClassification();
        plan->fail("Attachment.Delete", E_ACCESSDENIED, each.refusals);
        const auto remove = [&] {
            if (each.wholeSound)
                playlist->deleteSelected();
            else
                playlist->deleteSoundFile();
        };
        remove();
        plan->clear();
        EXPECT_EQ(attachmentNames(), (QStringList { "a.zav.wma", "b.zav.wma" }));
        ASSERT_EQ(playlist->Count(), 2);
        EXPECT_EQ(playlist->getItem(1), sound);
        EXPECT_EQ(sound->getClassification(), file);
        EXPECT_TRUE(QFile::exists(file->FullName()));
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].text, MailRefusal::keptText(MailRefusal::Subject::Recording));
        EXPECT_EQ(dialogs->beeps, 0);

        dialogs->shown.clear();
        remove();
        EXPECT_EQ(attachmentNames(), QStringList { "a.zav.wma" });
        EXPECT_EQ(playlist->Count(), each.wholeSound ? 1 : 2);
        for (const auto& shown : dialogs->shown)
            EXPECT_NE(shown.text, MailRefusal::keptText(MailRefusal::Subject::Recording));
    }
}

TEST_F(InspectorWrapperTest, aTakeOnAReceivedMailOpensAReplyToEverybodyToRecordInto)
{
    const auto playlist = openMail({ { "a.zav.wma", "1" } }, false);
    EXPECT_FALSE(playlist->getDeleteEnabled());
    playlist->setSelectedIndex(0);
    playlist->deleteSelected(); // refused: the mail was sent
    EXPECT_EQ(attachmentNames(), QStringList { "a.zav.wma" });

    playlist->doRecord(false);
    EXPECT_TRUE(InspectorWrapper::recordOnOpen());
    ASSERT_EQ(application->mail()->inspectors().size(), 2u);
    const auto reply = InspectorWrapper::getActiveInspectorWrapper(application.get(), &factory);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->sameBase(application->mail()->inspectors().front().object.get()));
    EXPECT_TRUE(reply->sameBase(application->mail()->activeInspector()));
    EXPECT_EQ(
        EmailWrapper::getSubject(reply->getActiveMailItem().get()), QStringLiteral("RE: Holiday pläne"));
    EXPECT_TRUE(reply->getDeleteEnabled());
    EXPECT_EQ(reply->Count(), 0);
}

TEST_F(InspectorWrapperTest, aSoundWithoutTitleIsNamedAfterTheSubject)
{
    const auto untitled = openMail({ { "a.zav.wma", "1" } }, true, "");
    const ITitleRendererPtr renderer = untitled->getTitleRenderer();
    EXPECT_EQ(renderer, OutlookTitleRenderer::shared());
    const ISoundTrackPtr sound = untitled->getItem(0);
    sound->setTitle(QString());
    EXPECT_EQ(renderer->asText(sound, untitled.get()), QStringLiteral("(no subject)"));
    EXPECT_EQ(sound->getTitle(), QStringLiteral("(no subject)"));

    const auto titled = openMail({ { "a.zav.wma", "1" } }, true, "Plans");
    titled->getItem(0)->setTitle(QString());
    EXPECT_EQ(renderer->asText(titled->getItem(0), titled.get()), QStringLiteral("Plans"));
    titled->getItem(0)->setTitle(QStringLiteral("A title of more than twenty"));
    EXPECT_EQ(renderer->asText(titled->getItem(0), titled.get()), QStringLiteral("A title of more than.."));
    EXPECT_EQ(renderer->asText(nullptr, titled.get()), QStringLiteral("( nothing selected )"));
    EXPECT_EQ(renderer->asToolTip(nullptr, titled.get()),
        QStringLiteral("The current playlist is empty. No soundtrack can be played back."));
    EXPECT_FALSE(renderer->isEditable());
    EXPECT_FALSE(untitled->sendViaEmail());
}

} // namespace
