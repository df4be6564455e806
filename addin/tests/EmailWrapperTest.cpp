// The attachment work of the mail program's playlists, on real mails of a mailbox.
#include "addin/EmailWrapper.h"
#include "addin/AttachedFiles.h"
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
    std::shared_ptr<platform::office::FailurePlan> plan = std::make_shared<platform::office::FailurePlan>();
    ComPtr<platform::office::WordApplication> application
        = platform::com::makeComObject<platform::office::WordApplication>(plan, ohtOutlook);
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

// A file the add-in neither read from the mail nor attached to it stands for the one attachment of
// its name, when exactly one carries it: that one is replaced where it stands, or removed. A file of
// another name stands for none, whatever the lengths, and nothing changes.
TEST(EmailWrapperTest, aFileTheAddInDidNotReadStandsForTheOnlyAttachmentOfItsName)
{
    OpenMail open(
        { { "message1.zav.wma", "12345" }, { "photo.jpg", "12345" }, { "message2.zav.wma", "54321" } });
    const tellora::IFileInfoPtr renamed
        = fileWith(open.dir.filePath(QStringLiteral("message3.zav.wma")), "new content");
    EXPECT_FALSE(EmailWrapper::updateAttachedFile(open.mail.get(), renamed, true));
    EXPECT_EQ(open.names(), (QStringList { "message1.zav.wma", "photo.jpg", "message2.zav.wma" }));
    EXPECT_EQ(open.content(1), QByteArray("12345"));

    const tellora::IFileInfoPtr same = fileWith(open.dir.filePath(QStringLiteral("photo.jpg")), "rotated");
    EXPECT_TRUE(EmailWrapper::updateAttachedFile(open.mail.get(), same, true));
    EXPECT_EQ(open.names(), (QStringList { "message1.zav.wma", "photo.jpg", "message2.zav.wma" }));
    EXPECT_EQ(open.content(2), QByteArray("rotated"));
    EXPECT_TRUE(EmailWrapper::updateAttachedFile(open.mail.get(), same, false));
    EXPECT_EQ(open.names(), (QStringList { "message1.zav.wma", "message2.zav.wma" }));

    OpenMail twice({ { "photo.jpg", "one" }, { "photo.jpg", "two" } });
    const tellora::IFileInfoPtr unknown = fileWith(twice.dir.filePath(QStringLiteral("photo.jpg")), "three");
    EXPECT_FALSE(EmailWrapper::updateAttachedFile(twice.mail.get(), unknown, false));
    EXPECT_EQ(twice.names(), (QStringList { "photo.jpg", "photo.jpg" }));
}

// The working copies of a mail's attachments, as the playlists read them.
std::vector<tellora::IFileInfoPtr> copiesOf(OpenMail& open)
{
    std::vector<tellora::IFileInfoPtr> copies;
    ComPtr<IMailAttachments> attachments;
    LONG count = 0;
    EXPECT_EQ(open.mail->get_Attachments(attachments.put()), S_OK);
    EXPECT_EQ(attachments->get_Count(&count), S_OK);
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<IMailAttachment> attachment;
        EXPECT_EQ(attachments->Item(i, attachment.put()), S_OK);
        copies.push_back(EmailWrapper::saveAttachmentCopy(attachment.get(), int(i)));
    }
    return copies;
}

// A mail of several attachments of one name: editing the working copy of one replaces exactly the
// attachment it was read from, where it stands, under its name; deleting removes exactly that one,
// also of two alike in name and bytes. A copy whose attachment went meanwhile changes nothing.
TEST(EmailWrapperTest, aWorkingCopyStandsForTheAttachmentItWasReadFromWhateverTheNames)
{
    using Parts = std::vector<std::pair<QString, QByteArray>>;
    const Attachments attachments
        = { { "voice.wma", "first" }, { "pic.jpg", "one" }, { "voice.wma", "second" }, { "pic.jpg", "two" },
              { "pic.png", "red" }, { "pic.png", "blue" }, { "same.wma", "alike" }, { "same.wma", "alike" } };
    const struct {
        const char* edit;
        int copy; // from 0
        QByteArray written; // null: the attachment is deleted
        bool goneFirst; // the attachment was removed from the mail before
        Parts after;
    } cases[] = {
        { "the first recording retitled", 0, "first, titled", false,
            { { "voice.wma", "first, titled" }, { "pic.jpg", "one" }, { "voice.wma", "second" },
                { "pic.jpg", "two" }, { "pic.png", "red" }, { "pic.png", "blue" }, { "same.wma", "alike" },
                { "same.wma", "alike" } } },
        { "the second photo turned", 3, "two, turned", false,
            { { "voice.wma", "first" }, { "pic.jpg", "one" }, { "voice.wma", "second" },
                { "pic.jpg", "two, turned" }, { "pic.png", "red" }, { "pic.png", "blue" },
                { "same.wma", "alike" }, { "same.wma", "alike" } } },
        { "the blue picture removed", 5, {}, false,
            { { "voice.wma", "first" }, { "pic.jpg", "one" }, { "voice.wma", "second" }, { "pic.jpg", "two" },
                { "pic.png", "red" }, { "same.wma", "alike" }, { "same.wma", "alike" } } },
        { "the second of two alike removed", 7, {}, false,
            { { "voice.wma", "first" }, { "pic.jpg", "one" }, { "voice.wma", "second" }, { "pic.jpg", "two" },
                { "pic.png", "red" }, { "pic.png", "blue" }, { "same.wma", "alike" } } },
        { "a recording whose attachment went", 2, "second, titled", true,
            { { "voice.wma", "first" }, { "pic.jpg", "one" }, { "pic.jpg", "two" }, { "pic.png", "red" },
                { "pic.png", "blue" }, { "same.wma", "alike" }, { "same.wma", "alike" } } },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.edit);
        OpenMail open(attachments);
        const std::vector<tellora::IFileInfoPtr> copies = copiesOf(open);
        ASSERT_EQ(copies.size(), attachments.size());
        if (each.goneFirst) {
            ComPtr<IMailAttachments> held;
            ASSERT_EQ(open.mail->get_Attachments(held.put()), S_OK);
            ComPtr<IMailAttachment> going;
            ASSERT_EQ(held->Item(each.copy + 1, going.put()), S_OK);
            ASSERT_EQ(going->Delete(), S_OK);
        }
        const tellora::IFileInfoPtr copy = copies[std::size_t(each.copy)];
        if (!each.written.isNull())
            fileWith(copy->FullName(), each.written);
        EXPECT_EQ(
            EmailWrapper::updateAttachedFile(open.mail.get(), copy, !each.written.isNull()), !each.goneFirst);
        Parts after;
        for (int i = 0; i < open.names().size(); ++i)
            after.emplace_back(open.names()[i], open.content(i + 1));
        EXPECT_EQ(after, each.after);
    }
}

// A replacement the mail program refuses (Attachments.Add fails: an unreadable copy, a full disk)
// leaves the attachment as it was, where it was, for a photo turned as for a recording edited; once
// the mail program takes it, the edit goes in there.
TEST(EmailWrapperTest, aReplacementTheMailProgramRefusesLeavesTheAttachment)
{
    for (const QByteArray name : { QByteArray("pic.jpg"), QByteArray("voice.wma") }) {
        SCOPED_TRACE(name.toStdString());
        OpenMail open({ { "notes.txt", "notes" }, { name, "before" } });
        const tellora::IFileInfoPtr copy = copiesOf(open)[1];
        fileWith(copy->FullName(), "after");
        open.plan->fail("Attachments.Add", E_FAIL);
        EXPECT_FALSE(EmailWrapper::updateAttachedFile(open.mail.get(), copy, true));
        open.plan->clear();
        EXPECT_EQ(open.names(), (QStringList { "notes.txt", QString::fromLatin1(name) }));
        EXPECT_EQ(open.content(2), QByteArray("before"));

        EXPECT_TRUE(EmailWrapper::updateAttachedFile(open.mail.get(), copy, true));
        EXPECT_EQ(open.names(), (QStringList { "notes.txt", QString::fromLatin1(name) }));
        EXPECT_EQ(open.content(2), QByteArray("after"));
    }
}

// The mail program keeps an attachment the add-in replaces or removes (its delete is refused, once
// or every time): a photo turned, a recording retitled, a photo removed. No change is told as done,
// and a replacement refused so is taken out again where the mail program lets it go, so the mail
// holds the old attachment alone, as it was and where it was; once the mail program lets go, the
// same edit goes in.
TEST(EmailWrapperTest, anAttachmentTheMailProgramKeepsIsNeitherDoubledNorToldAsChanged)
{
    using Parts = std::vector<std::pair<QString, QByteArray>>;
    const struct {
        const char* edit;
        QByteArray name;
        QByteArray written; // null: the attachment is removed
        int refusals; // how many deletes the mail program refuses; -1: every one
        Parts kept;
    } cases[] = {
        { "a photo turned", "pic.jpg", "turned", 1, { { "notes.txt", "notes" }, { "pic.jpg", "before" } } },
        { "a recording retitled", "voice.wma", "titled", 1,
            { { "notes.txt", "notes" }, { "voice.wma", "before" } } },
        { "a photo removed", "pic.jpg", {}, 1, { { "notes.txt", "notes" }, { "pic.jpg", "before" } } },
        { "a photo turned, every delete refused", "pic.jpg", "turned", -1,
            { { "notes.txt", "notes" }, { "pic.jpg", "turned" }, { "pic.jpg", "before" } } },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.edit);
        OpenMail open({ { "notes.txt", "notes" }, { each.name, "before" } });
        const tellora::IFileInfoPtr copy = copiesOf(open)[1];
        const bool replacing = !each.written.isNull();
        if (replacing)
            fileWith(copy->FullName(), each.written);
        open.plan->fail("Attachment.Delete", E_ACCESSDENIED, each.refusals);
        EXPECT_FALSE(EmailWrapper::updateAttachedFile(open.mail.get(), copy, replacing));
        Parts after;
        for (int i = 0; i < open.names().size(); ++i)
            after.emplace_back(open.names()[i], open.content(i + 1));
        EXPECT_EQ(after, each.kept);
        if (each.refusals < 0)
            continue;

        EXPECT_TRUE(EmailWrapper::updateAttachedFile(open.mail.get(), copy, replacing));
        Parts changed = { { "notes.txt", "notes" } };
        if (replacing)
            changed.emplace_back(QString::fromLatin1(each.name), each.written);
        after.clear();
        for (int i = 0; i < open.names().size(); ++i)
            after.emplace_back(open.names()[i], open.content(i + 1));
        EXPECT_EQ(after, changed);
    }
}

// Two photos alike in name and bytes, each read into a working copy; the mail changes in the mail
// program or through the add-in before the first or second photo is turned or removed. Each working
// copy stands for exactly its own attachment: one the user replaced is gone (nothing changes, the
// caller beeps) and never found in the other's attachment, also when a take in front went meanwhile.
TEST(EmailWrapperTest, aWorkingCopyNeverStandsForTheAttachmentOfAnother)
{
    using Parts = std::vector<std::pair<QString, QByteArray>>;
    const struct {
        const char* change;
        bool takeInFront; // a recording stands in front of the photos and the add-in removes it first
        int replaced; // the photo (from 0) the user replaces by other bytes in the mail program
        int edited; // the photo whose working copy is then turned or removed
        QByteArray written; // null: the photo is removed
        bool found;
        Parts after;
    } cases[] = {
        { "the first replaced, the first removed", false, 0, 0, {}, false,
            { { "pic.jpg", "b" }, { "pic.jpg", "a" }, { "notes.txt", "n" } } },
        { "the first replaced, the first turned", false, 0, 0, "a turned", false,
            { { "pic.jpg", "b" }, { "pic.jpg", "a" }, { "notes.txt", "n" } } },
        { "the first replaced, the second removed", false, 0, 1, {}, true,
            { { "pic.jpg", "b" }, { "notes.txt", "n" } } },
        { "a take gone, the second replaced, the second removed", true, 1, 1, {}, false,
            { { "pic.jpg", "a" }, { "pic.jpg", "b" }, { "notes.txt", "n" } } },
        { "a take gone, the second replaced, the first turned", true, 1, 0, "a turned", true,
            { { "pic.jpg", "a turned" }, { "pic.jpg", "b" }, { "notes.txt", "n" } } },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.change);
        Attachments attachments = { { "pic.jpg", "a" }, { "pic.jpg", "a" }, { "notes.txt", "n" } };
        if (each.takeInFront)
            attachments.insert(attachments.begin(), { "voice.wma", "v" });
        OpenMail open(attachments);
        std::vector<tellora::IFileInfoPtr> copies = copiesOf(open);
        if (each.takeInFront) {
            EXPECT_TRUE(EmailWrapper::updateAttachedFile(open.mail.get(), copies.front(), false));
            copies.erase(copies.begin());
        }
        // The mail program replaces the photo: the old one out, the user's in at its place.
        ComPtr<IMailAttachments> held;
        ASSERT_EQ(open.mail->get_Attachments(held.put()), S_OK);
        ComPtr<IMailAttachment> going;
        ASSERT_EQ(held->Item(each.replaced + 1, going.put()), S_OK);
        ASSERT_EQ(going->Delete(), S_OK);
        const tellora::IFileInfoPtr users = fileWith(open.dir.filePath(QStringLiteral("users.jpg")), "b");
        ComPtr<IMailAttachment> added;
        ASSERT_EQ(held->Add(ComBstr(users->FullName().toStdString()).get(), olByValue, each.replaced + 1,
                      ComBstr("pic.jpg").get(), added.put()),
            S_OK);

        const tellora::IFileInfoPtr copy = copies[std::size_t(each.edited)];
        if (!each.written.isNull())
            fileWith(copy->FullName(), each.written);
        EXPECT_EQ(
            EmailWrapper::updateAttachedFile(open.mail.get(), copy, !each.written.isNull()), each.found);
        Parts after;
        for (int i = 0; i < open.names().size(); ++i)
            after.emplace_back(open.names()[i], open.content(i + 1));
        EXPECT_EQ(after, each.after);
    }
}

// A file whose bytes the add-in could not read when it went into the mail stands for no
// attachment by them, not even one the mail program cannot hand over now.
TEST(EmailWrapperTest, aFileOfUnknownBytesStandsForNoAttachmentOfItsName)
{
    OpenMail open({ { "pic.jpg", "a" }, { "pic.jpg", "b" } });
    const tellora::IFileInfoPtr copy = fileWith(open.dir.filePath(QStringLiteral("copy.jpg")), "c");
    AttachedFiles::remember(copy->FullName(), { QStringLiteral("pic.jpg"), QByteArray(), 1 });
    open.plan->fail("Attachment.SaveAsFile", E_FAIL);
    EXPECT_FALSE(EmailWrapper::updateAttachedFile(open.mail.get(), copy, false));
    EXPECT_FALSE(EmailWrapper::updateAttachedFile(open.mail.get(), copy, true));
    open.plan->clear();
    EXPECT_EQ(open.names(), (QStringList { "pic.jpg", "pic.jpg" }));
    EXPECT_EQ(open.content(1), QByteArray("a"));
    AttachedFiles::forget(copy->FullName());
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
    EXPECT_FALSE(EmailWrapper::updateAttachedFile(nullptr, nullptr, true));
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
