// Signed and encrypted mails as openssl and gpg make them: the mail program reads them, refuses
// every change inside what is signed or encrypted, and writes the message's own headers without
// touching it; the tools still verify or decrypt what it wrote.
#include "platform/office/eml/MailMessage.h"
#include "platform/office/eml/tests/SealedMails.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace platform::office;
using office_testing::Seal;
using office_testing::SealTools;

const QByteArray kHeaders = "From: Anna Berg <anna@example.org>\r\nTo: Ben Cole <ben@example.org>\r\n"
                            "Subject: Holiday plans\r\nMessage-ID: <m1@example.org>\r\nX-Unsent: 1\r\n";

struct SealedCase {
    Seal seal;
    MailSeal read;
};

const SealedCase kSealed[] = {
    { Seal::SmimeSigned, MailSeal::SmimeSigned },
    { Seal::SmimeEncrypted, MailSeal::SmimeEncrypted },
    { Seal::PgpSigned, MailSeal::PgpSigned },
    { Seal::PgpEncrypted, MailSeal::PgpEncrypted },
};

// What follows the message's header block: the signed or encrypted content, as written.
QByteArray afterHeaders(const QByteArray& mail)
{
    return mail.mid(mail.indexOf("\r\n\r\n"));
}

TEST(SealedMailTest, nothingInsideASignedOrEncryptedMailChangesAndItsHeadersChangeOutsideIt)
{
    QTemporaryDir dir;
    SealTools tools(dir.filePath(QStringLiteral("keys")));
    const QByteArray recording(3000, '\x5a');
    const QByteArray entity = office_testing::contentWithRecording(recording);
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("another file");
    }
    for (const SealedCase& each : kSealed) {
        SCOPED_TRACE(office_testing::sealName(each.seal));
        const QString path = dir.filePath(QStringLiteral("sealed.eml"));
        const QByteArray written = tools.mail(each.seal, kHeaders, entity);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(written);
        }
        ASSERT_EQ(tools.check(each.seal, path, entity), "");

        MailMessage mail(path);
        EXPECT_EQ(mail.seal(), each.read);
        if (office_testing::isSigned(each.seal))
            EXPECT_EQ(
                mail.htmlBody(), QStringLiteral("<html><body><p>See you at the lake.</p></body></html>"));
        // Every change of the content: a body (as the notice of a recording puts it in), an
        // attachment put in (a take), one taken out (a delete).
        const std::vector<std::pair<const char*, std::function<void()>>> changes = {
            { "body", [&] { mail.setHtmlBody(QStringLiteral("<html><body>notice</body></html>")); } },
            { "attachment put in", [&] { mail.addAttachment(other, 1, QStringLiteral("message.wma")); } },
            { "attachment taken out", [&] { mail.deleteAttachment(1); } },
        };
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(name);
            EXPECT_THROW(change(), SealedMailError);
            EXPECT_TRUE(mail.saved());
        }
        EXPECT_EQ(mail.bytes(), written);
        EXPECT_EQ(mail.seal(), each.read);

        // The message's own headers stand outside what is signed or encrypted.
        mail.setSubject(QStringLiteral("Holiday plans, again"));
        mail.save();
        EXPECT_EQ(tools.check(each.seal, path, entity), "");
        const QByteArray after = SealTools::readFile(path);
        EXPECT_TRUE(after.contains("Subject: Holiday plans, again\r\n"));
        EXPECT_EQ(afterHeaders(after), afterHeaders(written));
    }
}

} // namespace
