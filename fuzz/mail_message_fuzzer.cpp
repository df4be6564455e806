// Mails (.eml) as other mail programs write them, read, edited and written back as the add-in
// does: a mail that reads gives its headers, body and attachments; with a new subject and a
// recording attached in front it is written and read again with those, and with the decoded
// bytes of every attachment it already carried unchanged.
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
const QByteArray kRecording("RIFF\x04\x00\x00\x00WAVE\x00\xff\r\n.\r\n", 18);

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
        mail.setSubject(kSubject);
        mail.addAttachment(recording, 1, QStringLiteral("voice message.wav"));
        mail.saveAs(written);
    } catch (const MailError&) {
        return 0;
    }

    MailMessage again(written);
    TELLORA_FUZZ_REQUIRE(again.subject() == kSubject);
    const std::vector<MailAttachment> attachments = again.attachments();
    TELLORA_FUZZ_REQUIRE(attachments.size() == carried.size() + 1);
    TELLORA_FUZZ_REQUIRE(attachments[0].fileName == u"voice message.wav");
    TELLORA_FUZZ_REQUIRE(again.attachmentContent(1) == kRecording);
    for (std::size_t i = 0; i < carried.size(); ++i)
        TELLORA_FUZZ_REQUIRE(again.attachmentContent(int(i) + 2) == carried[i]);
    return 0;
}
