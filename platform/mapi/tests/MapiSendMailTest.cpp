// The hand-over to the mail program through the real xdg-email, with a stand-in mail program that
// keeps the address it gets.

#include "platform/mapi/MapiSendMail.h"

#include "testing/StandInMailer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::mapi;
using testing_support::StandInMailer;

namespace {

// Returns the path so that a call can stand where the attachment's name is needed. The QFile
// closes as the function returns, so the bytes are on disk before xdg-email looks for the file.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

class MapiSendMailTest : public ::testing::Test {
protected:
    void TearDown() override { StandInMailer::uninstall(); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(MapiSendMailTest, SubjectTextAndAttachmentsReachTheMailProgram)
{
    StandInMailer mailer(dir.path());
    mailer.install();
    // The space, the & and the umlauts must survive as part of a path: attachments go as arguments
    // of their own, not inside the mailto address, where & separates the fields.
    const QString a = writeFile(dir.path() + QStringLiteral("/Grüße & so.mp3"), "mp3");
    const QString b = writeFile(dir.path() + QStringLiteral("/b.png"), "png");
    MapiMessage message;
    message.lpszSubject = QStringLiteral("Ünïcode (Audio message)");
    message.lpszNoteText = QStringLiteral("First line\r\nSecond line\r\n\r\nafter a blank one");
    message.lpFiles
        = { { 0, 0, -1, a, QStringLiteral("Grüße & so.mp3") }, { 0, 0, -1, b, QStringLiteral("b.png") } };

    EXPECT_EQ(MAPISendMail(0, 0, message, MAPI_LOGON_UI | MAPI_DIALOG, 0), SUCCESS_SUCCESS);

    // MAPISendMail waits for xdg-email to end, so the record is read at once, without polling.
    const auto mail = mailer.lastMail();
    ASSERT_TRUE(mail);
    EXPECT_EQ(mailer.addresses().size(), 1);
    EXPECT_TRUE(mailer.addresses().first().startsWith(QStringLiteral("mailto:?"))) << "no recipient";
    EXPECT_EQ(mail->subject, message.lpszSubject);
    EXPECT_EQ(mail->body, QStringLiteral("First line\nSecond line\n\nafter a blank one"))
        << "each line break once, not a carriage return of its own";
    EXPECT_EQ(mail->attachments, QStringList({ a, b }));
}

TEST_F(MapiSendMailTest, EmptySubjectAndTextAreLeftOut)
{
    // With neither text there is no mailto argument at all, not one with empty fields; the address
    // checked below is what xdg-email then makes up itself.
    EXPECT_EQ(xdgEmailArguments({}), QStringList({ QStringLiteral("--utf8") }));
    StandInMailer mailer(dir.path());
    mailer.install();
    ASSERT_EQ(MAPISendMail(0, 0, {}, 0, 0), SUCCESS_SUCCESS);
    ASSERT_TRUE(mailer.lastMail());
    EXPECT_EQ(mailer.addresses().first(), QStringLiteral("mailto:"));
}

// What the mail thread makes of the ends of the hand-over.
TEST_F(MapiSendMailTest, FailuresGiveTheirSimpleMapiValues)
{
    const QString present = writeFile(dir.path() + QStringLiteral("/a.wav"), "wav");
    const struct {
        const char* what;
        int mailerExit;
        bool xdgEmailOnPath;
        QString attachment;
        int result;
    } cases[] = {
        { "no xdg-email", 0, false, present, MAPI_NO_MAIL_LIBRARY },
        { "mail program fails", 1, true, present, MAPI_E_FAILURE },
        { "attachment missing", 0, true, dir.path() + QStringLiteral("/gone.wav"),
            MAPI_E_ATTACHMENT_NOT_FOUND },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A directory for each case keeps the records of one mailer away from the next.
        StandInMailer mailer(dir.path() + QStringLiteral("/") + QLatin1String(c.what), c.mailerExit);
        mailer.install();
        const QString empty = dir.path() + QStringLiteral("/empty-bin");
        QDir().mkpath(empty);
        // An empty directory as PATH makes xdgEmailProgram() find nothing, so that case ends
        // before a process is started. PATH is read after install(), which keeps any change
        // install() made to it.
        testing_support::ScopedPath path(c.xdgEmailOnPath ? qgetenv("PATH") : QFile::encodeName(empty));
        MapiMessage message;
        message.lpszSubject = QStringLiteral("s");
        message.lpFiles = { { 0, 0, -1, c.attachment, QStringLiteral("a.wav") } };
        EXPECT_EQ(MAPISendMail(0, 0, message, 0, 0), c.result);
        // Simple MAPI's cancel has the value 1, so an exit value handed on unmapped could pass for
        // one.
        EXPECT_NE(MAPISendMail(0, 0, message, 0, 0), MAPI_USER_ABORT) << "a cancel would be silent";
    }
}
