// Attachment names as a hostile sender writes them, becoming the add-in's working files: a mail of
// the mailbox carries two attachments under the name the input gives (with different bytes), and
// each is copied as the mail program's playlists copy received attachments
// (EmailWrapper::saveAttachmentCopy, over the mail program's own attachment objects). What must
// hold for any name: every copy is a new file directly inside the working folder, under a name of
// at most 255 bytes that holds no folder, with exactly its attachment's bytes; the two copies never
// share a file; nothing else in the process's private home is created, changed or removed.
//
// The input: byte 0 picks how the name is written into the mail (0 a quoted filename, 1 an
// RFC 2231 filename*= of percent-encoded bytes, 2 an encoded word, 3 only the type's name=), bytes
// 1-2 its length (little-endian), then the name, then the attachment's bytes.
#include "addin/EmailWrapper.h"
#include "common/SystemInfo.h"
#include "fuzz/FolderTree.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFiles.h"
#include "platform/office/om/MailSession.h"
#include "platform/office/om/WordApplication.h"
#include "testing/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <vector>

using namespace tellora;
using namespace tellora::addin;
using platform::com::ComPtr;

namespace {

QByteArray headerName(std::uint8_t how, const QByteArray& name)
{
    switch (how % 4) {
    case 0: {
        QByteArray quoted = name;
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return "; filename=\"" + quoted + '"';
    }
    case 1:
        return "; filename*=UTF-8''" + name.toPercentEncoding();
    case 2:
        return "; filename=\"=?UTF-8?B?" + name.toBase64() + "?=\"";
    default:
        return {};
    }
}

QByteArray mailAround(std::uint8_t how, const QByteArray& name, const std::vector<QByteArray>& contents)
{
    QByteArray mail = "From: Anna Berg <anna@example.org>\r\nTo: Ben Cole <ben@example.org>\r\n"
                      "Subject: Voice message\r\nMIME-Version: 1.0\r\n"
                      "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
                      "--outer\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nListen.\r\n";
    const QByteArray typeName = how % 4 == 3 ? "; name=\"" + name + '"' : QByteArray();
    for (const QByteArray& content : contents)
        mail += "--outer\r\nContent-Type: audio/x-ms-wma" + typeName
            + "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment"
            + headerName(how, name) + "\r\n\r\n" + content.toBase64() + "\r\n";
    return mail + "--outer--\r\n";
}

std::set<QString> namesIn(const QString& folder)
{
    const QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return { names.begin(), names.end() };
}

struct Mailbox {
    ComPtr<platform::office::WordApplication> application
        = platform::com::makeComObject<platform::office::WordApplication>(
            std::make_shared<platform::office::FailurePlan>(), ohtOutlook);
    QString mailPath;
    QString working;

    Mailbox()
    {
        const QString root = QString::fromStdString((fuzz::scratchFolder() / "Mail").string());
        application->openMailbox(root, olEditorHTML);
        mailPath = root + QStringLiteral("/Inbox/received.eml");
        working
            = QFileInfo(SystemInfo::getWorkingDir(outlookWorkingSubFolder())->FullName()).canonicalFilePath();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Mailbox box;
    if (size < 3)
        return 0;
    const std::size_t length = std::min<std::size_t>(data[1] | std::size_t(data[2]) << 8, size - 3);
    const QByteArray name(reinterpret_cast<const char*>(data) + 3, qsizetype(length));
    const QByteArray content(reinterpret_cast<const char*>(data) + 3 + length, qsizetype(size - 3 - length));
    {
        QFile file(box.mailPath);
        TELLORA_FUZZ_REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(mailAround(data[0], name, { content, content + "second" }));
    }

    std::shared_ptr<platform::office::MailMessage> message;
    try {
        message = box.application->mail()->mailAt(box.mailPath);
    } catch (const platform::office::MailError&) {
        return 0; // no mail: no attachments to copy
    }
    ComPtr<IMailItem> mail;
    box.application->mail()->itemOf(message)->QueryInterface(
        IMailItem::iid, reinterpret_cast<void**>(mail.put()));
    ComPtr<IMailAttachments> attachments;
    TELLORA_FUZZ_REQUIRE(mail && SUCCEEDED(mail->get_Attachments(attachments.put())));
    LONG count = 0;
    TELLORA_FUZZ_REQUIRE(SUCCEEDED(attachments->get_Count(&count)));

    const std::filesystem::path home = testing_support::TestEnvironment::root();
    const std::filesystem::path working = box.working.toStdString();
    const auto before = fuzz::treeOf(home, working);
    const std::set<QString> workingBefore = namesIn(box.working);

    std::set<QString> copies;
    for (LONG index = 1; index <= count; ++index) {
        ComPtr<IMailAttachment> attachment;
        TELLORA_FUZZ_REQUIRE(SUCCEEDED(attachments->Item(index, attachment.put())));
        const IFileInfoPtr copy = EmailWrapper::saveAttachmentCopy(attachment.get());
        TELLORA_FUZZ_REQUIRE(copy);
        const QFileInfo file(copy->FullName());
        TELLORA_FUZZ_REQUIRE(file.isFile() && !file.isSymLink());
        TELLORA_FUZZ_REQUIRE(QFileInfo(file.absolutePath()).canonicalFilePath() == box.working);
        const QString copyName = copy->Name();
        TELLORA_FUZZ_REQUIRE(!copyName.isEmpty() && copyName != u"." && copyName != u"..");
        TELLORA_FUZZ_REQUIRE(!copyName.contains(u'/') && !copyName.contains(QChar(0)));
        TELLORA_FUZZ_REQUIRE(copyName.toUtf8().size() <= 255);
        TELLORA_FUZZ_REQUIRE(!workingBefore.contains(copyName));
        TELLORA_FUZZ_REQUIRE(copies.insert(copyName).second);
        QFile saved(copy->FullName());
        TELLORA_FUZZ_REQUIRE(saved.open(QIODevice::ReadOnly));
        TELLORA_FUZZ_REQUIRE(saved.readAll() == message->attachmentContent(int(index)));
    }
    // An encoded name cannot reach the mail's structure: both attachments read.
    TELLORA_FUZZ_REQUIRE(count == 2 || data[0] % 4 == 0 || data[0] % 4 == 3);
    TELLORA_FUZZ_REQUIRE(namesIn(box.working).size() == workingBefore.size() + copies.size());
    TELLORA_FUZZ_REQUIRE(fuzz::treeOf(home, working) == before);

    for (const QString& copy : copies)
        TELLORA_FUZZ_REQUIRE(QFile::remove(box.working + u'/' + copy));
    return 0;
}
