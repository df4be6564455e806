// Mails (.eml) as other mail programs write them, read, edited and written back as the add-in
// does: a mail that reads gives its headers, body and attachments; with a new subject, new To
// recipients and a recording attached it is written and read again with those, its Cc recipients
// as they were, its attachments as the mail in memory listed them after the change, and with the
// decoded bytes of every attachment it already carried unchanged and in order around the
// recording. Then every
// attachment, the recording and those that were there, is deleted and the body written anew:
// written and read again, the mail has that body, its subject and no attachment.
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFiles.h"
#include "platform/office/eml/MailMessage.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace platform::office;

namespace {

const QString kSubject = QStringLiteral("Voice message \u00e9t\u00e9 \u201cq\u201d");
const QString kBody = QStringLiteral("<html><body><p>Voice message \u00e9</p></body></html>");
const QByteArray kRecording("RIFF\x04\x00\x00\x00WAVE\x00\xff\r\n.\r\n", 18);
const QString kTo = QStringLiteral("Ben Cole <ben@example.org>");

QString pathOf(const std::filesystem::path& file)
{
    return QString::fromStdString(file.string());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = pathOf(tellora::fuzz::writeScratchFile("input.eml", data, size));
    const QString recording = pathOf(tellora::fuzz::writeScratchFile("voice.wav",
        reinterpret_cast<const std::uint8_t*>(kRecording.constData()), std::size_t(kRecording.size())));
    const QString written = pathOf(tellora::fuzz::scratchFolder() / "written.eml");

    std::vector<QByteArray> carried;
    std::vector<QString> listed;
    QString cc;
    int added = 0;
    try {
        MailMessage mail(path);
        mail.subject();
        mail.from();
        mail.recipients();
        mail.htmlBody();
        mail.sent();
        const std::vector<MailAttachment> attachments = mail.attachments();
        for (std::size_t i = 0; i < attachments.size(); ++i) {
            carried.push_back(mail.attachmentContent(int(i) + 1));
            TELLORA_FUZZ_REQUIRE(carried.back().size() == attachments[i].size);
        }
        mail.replyAll();
        cc = mail.cc();
        mail.setSubject(kSubject);
        mail.setRecipients(kTo);
        added = mail.addAttachment(recording, 1, QStringLiteral("voice message.wav"));
        for (const MailAttachment& each : mail.attachments())
            listed.push_back(each.fileName);
        mail.saveAs(written);
    } catch (const MailError&) {
        return 0;
    }

    MailMessage again(written);
    TELLORA_FUZZ_REQUIRE(again.subject() == kSubject);
    TELLORA_FUZZ_REQUIRE(again.to() == kTo);
    TELLORA_FUZZ_REQUIRE(again.cc() == cc);
    const std::vector<MailAttachment> attachments = again.attachments();
    TELLORA_FUZZ_REQUIRE(attachments.size() == carried.size() + 1);
    TELLORA_FUZZ_REQUIRE(listed.size() == attachments.size());
    for (std::size_t i = 0; i < listed.size(); ++i)
        TELLORA_FUZZ_REQUIRE(listed[i] == attachments[i].fileName);
    TELLORA_FUZZ_REQUIRE(1 <= added && added <= int(attachments.size()));
    TELLORA_FUZZ_REQUIRE(attachments[std::size_t(added - 1)].fileName == u"voice message.wav");
    TELLORA_FUZZ_REQUIRE(again.attachmentContent(added) == kRecording);
    for (std::size_t i = 0; i < carried.size(); ++i)
        TELLORA_FUZZ_REQUIRE(again.attachmentContent(int(i) + (int(i) + 1 < added ? 1 : 2)) == carried[i]);

    for (int index = int(attachments.size()); index >= 1; --index)
        again.deleteAttachment(index);
    again.setHtmlBody(kBody);
    try {
        again.save();
    } catch (const MailError&) {
        return 0;
    }
    const MailMessage without(written);
    TELLORA_FUZZ_REQUIRE(without.attachments().empty());
    TELLORA_FUZZ_REQUIRE(without.subject() == kSubject);
    // A body that ends a mail without its closing boundary reads with the line end ending the file.
    QString body = without.htmlBody();
    while (body.endsWith(u'\n') || body.endsWith(u'\r'))
        body.chop(1);
    TELLORA_FUZZ_REQUIRE(body == kBody);
    return 0;
}
