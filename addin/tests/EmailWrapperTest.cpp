// The attachment work of the mail program's playlists, on real mails of a mailbox.
#include "addin/EmailWrapper.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "platform/office/om/MailSession.h"
#include "platform/office/om/WordApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using namespace tellora::addin;
using platform::com::ComBstr;
using platform::com::ComPtr;

using Attachments = std::vector<std::pair<QByteArray, QByteArray>>;

// A mail of the Inbox, open in an inspector as the playlists see it.
struct OpenMail {
    QTemporaryDir dir;
    ComPtr<platform::office::WordApplication> application
        = platform::com::makeComObject<platform::office::WordApplication>(
            std::make_shared<platform::office::FailurePlan>(), ohtOutlook);
    ComPtr<IMailItem> mail;

    explicit OpenMail(const Attachments& attachments, bool unsent = true)
    {
        application->openMailbox(dir.filePath(QStringLiteral("Mail")), olEditorHTML);
        const QString path = dir.filePath(QStringLiteral("Mail/Inbox/mail-1.eml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(office_testing::receivedMail(attachments, unsent));
        file.close();
        application->mail()->open(path);
        ComPtr<IMailInspector> inspector;
        EXPECT_EQ(application->ActiveInspector(inspector.put()), S_OK);
        ComPtr<IUnknown> item;
        EXPECT_EQ(inspector->get_CurrentItem(item.put()), S_OK);
        item->QueryInterface(IMailItem::iid, reinterpret_cast<void**>(mail.put()));
    }
    QStringList names()
    {
        QStringList found;
        for (const auto& each : application->mail()->inspectors().front().mail->attachments())
            found << each.fileName;
        return found;
    }
    QByteArray content(int index)
    {
        return application->mail()->inspectors().front().mail->attachmentContent(index);
    }
};

tellora::IFileInfoPtr fileWith(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return tellora::FileInfo::create(path);
}

TEST(EmailWrapperTest, deletingTheNthRecordingRemovesExactlyIt)
{
    const Attachments attachments = { { "one.zav.wma", "1" }, { "photo.jpg", "p" }, { "two.MP3", "2" },
        { "notes.txt", "n" }, { "three.wma", "3" } };
    const struct {
        int sequenceNo;
        QStringList left;
    } cases[] = {
        { 1, { "photo.jpg", "two.MP3", "notes.txt", "three.wma" } },
        { 2, { "one.zav.wma", "photo.jpg", "notes.txt", "three.wma" } },
        { 3, { "one.zav.wma", "photo.jpg", "two.MP3", "notes.txt" } },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.sequenceNo);
        OpenMail open(attachments);
        EXPECT_TRUE(EmailWrapper::checkSoundAttachments(open.mail.get()));
        EmailWrapper::deleteAudioAttachment(open.mail.get(), each.sequenceNo, 3);
        EXPECT_EQ(open.names(), each.left);
    }
    OpenMail photos({ { "photo.jpg", "p" }, { "a.wmv", "v" } });
    EXPECT_FALSE(EmailWrapper::checkSoundAttachments(photos.mail.get()));
}

TEST(EmailWrapperTest, anUpdatedFileReplacesOnlyTheAttachmentOfItsOlderState)
{
    // A renamed recording: its old state is the first attachment of the same kind and length; a
    // second recording that happens to be as long is another message and stays.
    OpenMail open(
        { { "message1.zav.wma", "12345" }, { "photo.jpg", "12345" }, { "message2.zav.wma", "54321" } });
    const tellora::IFileInfoPtr renamed
        = fileWith(open.dir.filePath(QStringLiteral("message3.zav.wma")), "new content");
    EXPECT_TRUE(EmailWrapper::updateAttachedFile(open.mail.get(), renamed, 5, true));
    EXPECT_EQ(open.names(), (QStringList { "message3.zav.wma", "photo.jpg", "message2.zav.wma" }));
    EXPECT_EQ(open.content(1), QByteArray("new content"));
    EXPECT_EQ(open.content(3), QByteArray("54321"));

    // The same name is replaced whatever its length, or removed.
    const tellora::IFileInfoPtr same = fileWith(open.dir.filePath(QStringLiteral("photo.jpg")), "rotated");
    EXPECT_TRUE(EmailWrapper::updateAttachedFile(open.mail.get(), same, 0, true));
    EXPECT_EQ(open.names(), (QStringList { "photo.jpg", "message3.zav.wma", "message2.zav.wma" }));
    EXPECT_EQ(open.content(1), QByteArray("rotated"));
    EXPECT_TRUE(EmailWrapper::updateAttachedFile(open.mail.get(), same, 0, false));
    EXPECT_EQ(open.names(), (QStringList { "message3.zav.wma", "message2.zav.wma" }));

    // Nothing of that kind and length: nothing changes.
    const tellora::IFileInfoPtr other = fileWith(open.dir.filePath(QStringLiteral("talk.zav.wma")), "x");
    EXPECT_FALSE(EmailWrapper::updateAttachedFile(open.mail.get(), other, 5, true));
    EXPECT_EQ(open.names(), (QStringList { "message3.zav.wma", "message2.zav.wma" }));
}

TEST(EmailWrapperTest, copiesOfReceivedAttachmentsStayInTheWorkingFolder)
{
    const QString working = QFileInfo(
        tellora::SystemInfo::getTemporaryFile(outlookWorkingSubFolder(), QStringLiteral("probe.txt"))
            ->FullName())
                                .absolutePath();
    const struct {
        QByteArray sent;
        QString savedAs;
    } cases[] = {
        { "../../x.wma", "x.wma" },
        { "..\\..\\y.wma", "....y.wma" }, // inside quotes a backslash only escapes what follows
        { "/etc/passwd", "passwd" },
        { "..", "attachment" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.sent.toStdString());
        OpenMail open({ { each.sent, "recorded" } });
        ComPtr<IMailAttachments> attachments;
        ASSERT_EQ(open.mail->get_Attachments(attachments.put()), S_OK);
        ComPtr<IMailAttachment> attachment;
        ASSERT_EQ(attachments->Item(1, attachment.put()), S_OK);
        const tellora::IFileInfoPtr copy = EmailWrapper::saveAttachmentCopy(attachment.get());
        ASSERT_TRUE(copy);
        EXPECT_EQ(QFileInfo(copy->FullName()).absolutePath(), working);
        EXPECT_EQ(copy->Name(), each.savedAs);
        QFile saved(copy->FullName());
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), QByteArray("recorded"));
        copy->deleteFile();
    }
}

TEST(EmailWrapperTest, withoutAMailNothingHappensAndSentMailsAreNotEditable)
{
    EXPECT_FALSE(EmailWrapper::checkSoundAttachments(nullptr));
    EXPECT_FALSE(EmailWrapper::isMailItemEditable(nullptr));
    EXPECT_EQ(EmailWrapper::getSubject(nullptr), QString());
    EXPECT_FALSE(EmailWrapper::updateAttachedFile(nullptr, nullptr, 0, true));
    EmailWrapper::deleteAudioAttachment(nullptr, 1, 1);

    OpenMail draft({}, true), received({}, false);
    EXPECT_TRUE(EmailWrapper::isMailItemEditable(draft.mail.get()));
    EXPECT_FALSE(EmailWrapper::isMailItemEditable(received.mail.get()));
    EXPECT_EQ(EmailWrapper::getSubject(received.mail.get()), QStringLiteral("Holiday pläne"));

    const struct {
        const char* name;
        bool audio;
    } names[] = { { "a.zav.wma", true }, { "A.ZAV.MP3", true }, { "b.wma", true }, { "c.Mp3", true },
        { "d.wav", false }, { "mp3", false }, { "e.wma.txt", false } };
    for (const auto& each : names)
        EXPECT_EQ(EmailWrapper::isAudioAttachmentName(QString::fromLatin1(each.name)), each.audio)
            << each.name;
}

} // namespace
