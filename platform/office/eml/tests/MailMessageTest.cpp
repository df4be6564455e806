// Mails as .eml files: what the object model reads from them, and that writing one changes only
// what was changed (checked with ripmime, which decodes the parts on its own).
// GMime reads the written mails' trees on its own. Its GIO headers use "signals" as a name, which
// Qt's headers (already in through the precompiled ones) make a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include "platform/office/eml/MailMessage.h"
#include "platform/office/eml/Mailbox.h"
#include "platform/office/eml/tests/MailParts.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "testing/ExternalProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in QString's own
// namespace; the macros expand to nothing where Qt is built without one. Without it a failed
// comparison would print a QString as a container of single characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using namespace platform::office;
using office_testing::noise;
using office_testing::receivedMail;
using office_testing::ripped;
using office_testing::writeFile;

// A file that cannot be opened reads as a marker rather than as empty bytes. The test with an
// empty mail file depends on it: had the file been removed, empty bytes would still compare equal.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A received mail with three attachments in a folder of its own. The folder goes with the fixture,
// so a test reads and writes its mail while the fixture lives.
struct MailFixture {
    QTemporaryDir dir;
    // Built from dir, which therefore has to be declared, and so made, before it.
    QString path = dir.filePath(QStringLiteral("mail.eml"));
    // Three contents of different lengths, so that an attachment taken for its neighbour shows in
    // its size as well as in its bytes.
    QByteArray first = noise(5000, 1), second = noise(7001, 2), third = noise(3, 3);

    explicit MailFixture(bool unsent = false)
    {
        writeFile(path,
            receivedMail(
                { { "one.zav.wma", first }, { "photo.jpg", second }, { "three.wma", third } }, unsent));
    }
};

// Keeps the order of the attachments, so that one comparison checks their number, names and
// positions together.
std::vector<QString> namesOf(const MailMessage& mail)
{
    std::vector<QString> names;
    for (const MailAttachment& each : mail.attachments())
        names.push_back(each.fileName);
    return names;
}

TEST(MailMessageTest, readsSubjectBodiesAttachmentsAndTheSentFlag)
{
    MailFixture fixture;
    const MailMessage mail(fixture.path);
    EXPECT_EQ(mail.subject(), QStringLiteral("Holiday pläne"));
    EXPECT_EQ(mail.htmlBody(),
        QStringLiteral("<html><head></head><BODY class=x><p>See you at the läke</p></BODY></html>"));
    EXPECT_TRUE(mail.from().contains(QLatin1String("anna@example.org")));
    EXPECT_TRUE(mail.recipients().contains(QLatin1String("ben@example.org")));
    EXPECT_TRUE(mail.recipients().contains(QLatin1String("cleo@example.org")));
    EXPECT_TRUE(mail.sent());
    EXPECT_TRUE(mail.saved());

    const auto attachments = mail.attachments();
    ASSERT_EQ(attachments.size(), 3u);
    EXPECT_EQ(attachments[0].fileName, QStringLiteral("one.zav.wma"));
    EXPECT_EQ(attachments[0].size, 5000);
    EXPECT_EQ(attachments[1].fileName, QStringLiteral("photo.jpg"));
    EXPECT_EQ(attachments[2].size, 3);
    EXPECT_EQ(mail.attachmentContent(2), fixture.second);
    // Attachments count from 1, so with three of them both 4 and 0 lie just outside the range; 0
    // must not be taken for the first.
    EXPECT_THROW(mail.attachmentContent(4), std::out_of_range);
    EXPECT_THROW(mail.attachmentContent(0), std::out_of_range);

    // The same mail but for the unsent flag, so the different answer can come from that flag
    // alone.
    MailFixture draft(true);
    EXPECT_FALSE(MailMessage(draft.path).sent());
}

TEST(MailMessageTest, aPlainTextMailReadsAsEscapedPreformattedText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.eml"));
    writeFile(path,
        "From: a@example.org\r\nSubject: plain\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n1 < 2 & "
        "\"3\"\r\n");
    MailMessage mail(path);
    // The characters HTML would read as markup come out as entities, while the body's own line end
    // stays inside the pre element.
    EXPECT_EQ(mail.htmlBody(), QStringLiteral("<pre>1 &lt; 2 &amp; &quot;3&quot;\r\n</pre>"));
    EXPECT_TRUE(mail.attachments().empty());

    // Writing HTML keeps the plain text beside it for readers without HTML.
    mail.setHtmlBody(QStringLiteral("<html><body>new</body></html>"));
    mail.save();
    const MailMessage reread(path);
    EXPECT_EQ(reread.htmlBody(), QStringLiteral("<html><body>new</body></html>"));
    // Looks through the raw bytes, not a decoded body. The text is found there as it stands
    // because its part names no transfer encoding and is written back as it was.
    EXPECT_TRUE(reread.bytes().contains("1 < 2 & \"3\""));
}

// Takes the mail apart with ripmime before and after three changes, so that the comparison does
// not rest on the reader under test. Each run unpacks into a folder of its own, which keeps files
// of the first run from passing for files of the second.
TEST(MailMessageTest, writingAMailKeepsTheDecodedBytesOfEveryOtherPart)
{
    MailFixture fixture;
    const auto before = ripped(fixture.path, fixture.dir.filePath(QStringLiteral("before")));
    ASSERT_EQ(before.at(QStringLiteral("one.zav.wma")), fixture.first);

    const QString recording = fixture.dir.filePath(QStringLiteral("message1.zav.wma"));
    const QByteArray recorded = noise(12345, 4);
    writeFile(recording, recorded);
    {
        // The mail lives in a block of its own: by the time the file is read again, nothing but
        // the file can supply what was set.
        MailMessage mail(fixture.path);
        mail.addAttachment(recording, 1, QString());
        mail.setHtmlBody(QStringLiteral("<html><body><p>notice</p></body></html>"));
        mail.setSubject(QStringLiteral("Holiday pläne (Audio message)"));
        EXPECT_FALSE(mail.saved());
        mail.save();
        EXPECT_TRUE(mail.saved());
    }

    const MailMessage reread(fixture.path);
    EXPECT_EQ(namesOf(reread),
        (std::vector<QString> { "message1.zav.wma", "one.zav.wma", "photo.jpg", "three.wma" }));
    EXPECT_EQ(reread.subject(), QStringLiteral("Holiday pläne (Audio message)"));
    EXPECT_EQ(reread.htmlBody(), QStringLiteral("<html><body><p>notice</p></body></html>"));

    const auto after = ripped(fixture.path, fixture.dir.filePath(QStringLiteral("after")));
    EXPECT_EQ(after.at(QStringLiteral("message1.zav.wma")), recorded);
    for (const auto& [name, content] : before) {
        if (!name.startsWith(QLatin1String("textfile"))) { // ripmime's names for the bodies
            EXPECT_EQ(after.at(name), content) << name.toStdString();
        }
    }
    // The plain-text body another program wrote decodes to the same bytes (ripmime numbers the
    // bodies in order: the preamble, the plain text, the HTML that was replaced).
    const QByteArray plain = before.at(QStringLiteral("textfile1"));
    // Makes sure that textfile1 is the plain-text body before it is searched for. If it were
    // another body, the search below would prove nothing about the plain text.
    ASSERT_TRUE(plain.contains("See you at the l\xC3\xA4ke & bring <snacks>."));
    // The added recording and the new HTML may shift ripmime's numbers, so the body is looked for
    // by its content under whatever name it has now.
    bool plainKept = false;
    for (const auto& [name, content] : after)
        plainKept = plainKept || content == plain;
    EXPECT_TRUE(plainKept);
}

TEST(MailMessageTest, longSubjectsAndBodiesAreWrittenInUtf8AsTheyWereTyped)
{
    // Long texts go to GMime converted a piece of 65,536 characters at a time: a character made of
    // two halves where a piece ends, other letters and a lone half all come out as one conversion
    // of the whole gives them.
    const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xA4"); // a microphone, two halves
    // In the first row the letters fill indexes 0 to 65,534, so the pair's first half is the last
    // character of the first piece and its second half, at 65,536, begins the next. The lone half
    // stands at that same last index, with a letter after it instead of a partner. The middle row
    // has 7 characters repeated 20,000 times, 140,000 in all, which makes three pieces.
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        { "a pair across the end of a piece",
            QString(65'535, QLatin1Char('a')) + pair + QStringLiteral("z") },
        { "letters of two and three bytes", QString::fromUtf8("pl\xC3\xA4ne \xE2\x82\xAC").repeated(20'000) },
        { "a lone half at a piece's end",
            QString(65'535, QLatin1Char('b')) + QChar(0xD83C) + QStringLiteral("c") },
    };
    QTemporaryDir dir;
    for (const auto& row : cases) {
        const QString path = dir.filePath(QStringLiteral("long.eml"));
        {
            MailMessage mail;
            mail.setSubject(row.text);
            mail.setHtmlBody(row.text);
            mail.saveAs(path);
        }
        const MailMessage reread(path);
        // Compared as UTF-8 and not as QString: a lone half has no UTF-8 form, so what is read
        // back holds its replacement. Converting the typed text too puts the same replacement on
        // both sides.
        EXPECT_EQ(reread.subject().toUtf8(), row.text.toUtf8()) << row.what;
        // The body part ends its last line as a text part does.
        EXPECT_EQ(reread.htmlBody().trimmed().toUtf8(), row.text.toUtf8()) << row.what;
    }
}

TEST(MailMessageTest, attachmentsGoInAtTheirPositionAndComeOutOneByOne)
{
    // With three attachments in the mail, position 1 is the front, 3 is in front of the last one,
    // and 9, past the end, means after the last instead of an error.
    const struct {
        int position;
        std::vector<QString> names;
    } adds[] = {
        { 1, { "new.mp3", "one.zav.wma", "photo.jpg", "three.wma" } },
        { 3, { "one.zav.wma", "photo.jpg", "new.mp3", "three.wma" } },
        { 9, { "one.zav.wma", "photo.jpg", "three.wma", "new.mp3" } },
    };
    // Each row starts from a fresh mail, since an attachment added for one row would shift the
    // numbers of the next.
    for (const auto& each : adds) {
        SCOPED_TRACE(each.position);
        MailFixture fixture;
        const QString file = fixture.dir.filePath(QStringLiteral("x.bin"));
        writeFile(file, "abc");
        MailMessage mail(fixture.path);
        // The display name differs from the file's own name, x.bin, so the list shows which of the
        // two the attachment took.
        mail.addAttachment(file, each.position, QStringLiteral("new.mp3"));
        EXPECT_EQ(namesOf(mail), each.names);
    }

    MailFixture fixture;
    MailMessage mail(fixture.path);
    // The file is written and read again here, so the numbers checked below are those of the new
    // file: what was attachment 3 is now attachment 2.
    mail.deleteAttachment(2);
    mail.save();
    const MailMessage reread(fixture.path);
    EXPECT_EQ(namesOf(reread), (std::vector<QString> { "one.zav.wma", "three.wma" }));
    EXPECT_EQ(reread.attachmentContent(1), fixture.first);
    EXPECT_EQ(reread.attachmentContent(2), fixture.third);
    // Two attachments are left in the mail in memory, so number 3, in range before the deletion,
    // now throws.
    EXPECT_THROW(mail.deleteAttachment(3), std::out_of_range);

    // Position 1 is in range, so the missing file is what makes this throw, and it throws
    // MailError rather than std::out_of_range.
    EXPECT_THROW(
        mail.addAttachment(fixture.dir.filePath(QStringLiteral("absent.wma")), 1, QString()), MailError);
}

// The tree of a written mail as GMime parses it: "mixed(alternative(plain html) audio:x.wav)".
QString shapeOf(GMimeObject* object)
{
    GMimeContentType* type = g_mime_object_get_content_type(object);
    QString shape = QString::fromUtf8(g_mime_content_type_get_media_subtype(type));
    // A multipart is shown by its subtype and, in brackets, its children in file order, each
    // worked out by the same function. A part put one level too deep therefore gives a different
    // text.
    if (GMIME_IS_MULTIPART(object)) {
        QStringList children;
        for (int i = 0; i < g_mime_multipart_get_count(GMIME_MULTIPART(object)); ++i)
            children << shapeOf(g_mime_multipart_get_part(GMIME_MULTIPART(object), i));
        return shape + QLatin1Char('(') + children.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    // A leaf with a file name is shown by its media type and that name in place of its subtype.
    // The tests can expect "audio:rec.wav" without fixing which audio subtype the writer chose. A
    // leaf without a name, such as a body, keeps its subtype.
    if (GMIME_IS_PART(object) && g_mime_part_get_filename(GMIME_PART(object)))
        shape = QString::fromUtf8(g_mime_content_type_get_media_type(type)) + QLatin1Char(':')
            + QString::fromUtf8(g_mime_part_get_filename(GMIME_PART(object)));
    return shape;
}

// A file in which GMime finds no message gives a text that matches no expected tree, so the
// comparison fails with a readable reason instead of on a null pointer.
QString shapeOfFile(const QString& path)
{
    return office_testing::readByGMime(path, [](GMimeMessage* message) {
        return message ? shapeOf(g_mime_message_get_mime_part(message)) : QStringLiteral("no mail");
    });
}

// A part of a mail as mail programs write it, in a multipart of the given boundary.
QByteArray mimePart(const QByteArray& boundary, const QByteArray& headers, const QByteArray& body)
{
    // The blank line after the headers begins the body. The line end after the body belongs, by
    // the MIME rules, to the boundary line that follows it, so it is not part of the content.
    return "--" + boundary + "\r\n" + headers + "\r\n\r\n" + body + "\r\n";
}

// The parts must already carry this same boundary, since nothing here adds it to them. The text
// stops right after the closing boundary, and the caller adds the line end: nested does so for an
// inner multipart, the test for the root.
QByteArray multipart(const QByteArray& subtype, const QByteArray& boundary, const QByteArray& parts)
{
    return "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"\r\n\r\n" + parts + "--"
        + boundary + "--";
}

// Runs one insertion against five ways of building a body. In each the recording has to end up
// directly under the top-level mixed: if there is one it is used, and if the root is an
// alternative or a related a new mixed is put around it.
TEST(MailMessageTest, aRecordingIsAnAttachmentOfTheWholeMailWhateverTheBodyHolds)
{
    // Each of these helpers takes the boundary of the multipart its part will stand in, which
    // differs from row to row.
    const auto plain
        = [](const QByteArray& b) { return mimePart(b, "Content-Type: text/plain; charset=utf-8", "Hello"); };
    const auto html = [](const QByteArray& b) {
        return mimePart(b, "Content-Type: text/html; charset=utf-8", "<p>Hello <img src=\"cid:logo\"></p>");
    };
    // The Content-ID is the name the HTML part's cid: link uses. It reads back as "logo", without
    // the angle brackets written here.
    const auto inline_ = [](const QByteArray& b) {
        return mimePart(b,
            "Content-Type: image/png; name=\"logo.png\"\r\nContent-ID: <logo>\r\n"
            "Content-Disposition: inline; filename=\"logo.png\"\r\nContent-Transfer-Encoding: base64",
            "iVBORw0KGgo=");
    };
    const auto pdf = [](const QByteArray& b) {
        return mimePart(b,
            "Content-Type: application/pdf; name=\"doc.pdf\"\r\nContent-Disposition: attachment; "
            "filename=\"doc.pdf\"\r\nContent-Transfer-Encoding: base64",
            "JVBERi0=");
    };
    // Derives the inner boundary from the subtype, "related" giving "related-b", so the parts
    // handed in must be made with exactly that name. Two multiparts of one subtype inside each
    // other would share a boundary, so a row nests different subtypes.
    const auto nested = [](const QByteArray& subtype, const QByteArray& outer, const QByteArray& parts) {
        return "--" + outer + "\r\n" + multipart(subtype, subtype + "-b", parts) + "\r\n";
    };
    // The number is the recording's place among all parts with a file name, pictures of the body
    // included. In the second row logo.png is attachment 1 but stands inside the related, so the
    // first top-level attachment numbered 1 or more is doc.pdf, number 2. The recording goes in
    // front of it and becomes 2, although position 1 was asked for.
    const struct {
        const char* writer;
        QByteArray root;
        QString before;
        QString after;
        int number;
    } mails[] = {
        { "HTML with an attachment",
            multipart("mixed", "m",
                nested("alternative", "m", plain("alternative-b") + html("alternative-b")) + pdf("m")),
            "mixed(alternative(plain html) application:doc.pdf)",
            "mixed(alternative(plain html) audio:rec.wav application:doc.pdf)", 1 },
        { "inline picture and an attachment",
            multipart("mixed", "m",
                nested("related", "m",
                    nested("alternative", "related-b", plain("alternative-b") + html("alternative-b"))
                        + inline_("related-b"))
                    + pdf("m")),
            "mixed(related(alternative(plain html) image:logo.png) application:doc.pdf)",
            "mixed(related(alternative(plain html) image:logo.png) audio:rec.wav application:doc.pdf)", 2 },
        { "inline picture in the HTML alternative",
            multipart("alternative", "a",
                plain("a") + nested("related", "a", html("related-b") + inline_("related-b"))),
            "alternative(plain related(html image:logo.png))",
            "mixed(alternative(plain related(html image:logo.png)) audio:rec.wav)", 2 },
        { "inline picture only", multipart("related", "r", html("r") + inline_("r")),
            "related(html image:logo.png)", "mixed(related(html image:logo.png) audio:rec.wav)", 2 },
        { "mixed body without attachments",
            multipart("mixed", "m", nested("related", "m", html("related-b") + inline_("related-b"))),
            "mixed(related(html image:logo.png))", "mixed(related(html image:logo.png) audio:rec.wav)", 2 },
    };
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("rec.wav"));
    const QByteArray recorded = noise(3000, 9);
    writeFile(recording, recorded);
    for (const auto& each : mails) {
        SCOPED_TRACE(each.writer);
        const QString path = dir.filePath(QStringLiteral("mail.eml"));
        writeFile(path,
            "From: a@example.org\r\nTo: b@example.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n" + each.root
                + "\r\n");
        // Checks the mail built by hand before it is used. With a wrong boundary the tree would
        // differ from the start, and the tree after the insertion would say nothing.
        ASSERT_EQ(shapeOfFile(path), each.before);
        {
            MailMessage mail(path);
            // The inline picture carries its Content-ID, which the HTML body shows it by, and
            // belongs to the body, inside its multipart/related.
            for (const MailAttachment& attached : mail.attachments()) {
                const bool logo = attached.fileName == QLatin1String("logo.png");
                EXPECT_EQ(attached.contentId, logo ? QStringLiteral("logo") : QString());
                EXPECT_EQ(attached.inBody, logo);
            }
            EXPECT_EQ(mail.addAttachment(recording, 1, QString()), each.number);
            // Asks by the number just returned, before saving, so the numbering has to be right in
            // memory as well as in the file read below.
            EXPECT_EQ(mail.attachmentContent(each.number), recorded);
            mail.save();
        }
        // The loop may run on although the mail it came from is a temporary, because attachments()
        // returns its vector by value.
        for (const MailAttachment& attached : MailMessage(path).attachments())
            EXPECT_EQ(attached.inBody, attached.fileName == QLatin1String("logo.png"))
                << "the recording is none";
        EXPECT_EQ(shapeOfFile(path), each.after);
        EXPECT_EQ(MailMessage(path).attachmentContent(each.number), recorded);
    }
}

// Puts the attachment in before the body text, so setHtmlBody has to find the body's place in a
// mail that already holds an attachment.
TEST(MailMessageTest, aNewMailIsUnsentAndTakesBodyAndAttachments)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("p.jpg"));
    writeFile(photo, noise(900, 5));
    MailMessage mail;
    EXPECT_FALSE(mail.sent());
    EXPECT_EQ(mail.htmlBody(), QString());
    // The mail has no path yet, so save has nowhere to write; saveAs below gives it one.
    EXPECT_THROW(mail.save(), MailError);
    mail.addAttachment(photo, 1, QStringLiteral("photo.jpg"));
    mail.setHtmlBody(QStringLiteral("<html><body>hi</body></html>"));
    mail.saveAs(dir.filePath(QStringLiteral("new.eml")));

    const MailMessage reread(dir.filePath(QStringLiteral("new.eml")));
    // Saving is not sending: the unsent mark has to reach the file and be read from it.
    EXPECT_FALSE(reread.sent());
    EXPECT_EQ(reread.htmlBody(), QStringLiteral("<html><body>hi</body></html>"));
    EXPECT_EQ(namesOf(reread), std::vector<QString> { "photo.jpg" });
    EXPECT_EQ(reread.attachmentContent(1), readFile(photo));
}

TEST(MailMessageTest, aReplyToAllIsAnUnsentMailToEverybodyQuotingTheBody)
{
    MailFixture fixture;
    const MailMessage mail(fixture.path);
    const auto reply = mail.replyAll();
    EXPECT_FALSE(reply->sent());
    // No path, so saving the reply cannot overwrite the mail it answers.
    EXPECT_TRUE(reply->path().isEmpty());
    EXPECT_EQ(reply->subject(), QStringLiteral("RE: Holiday pläne"));
    for (const char* address : { "anna@example.org", "ben@example.org", "cleo@example.org" })
        EXPECT_TRUE(reply->recipients().contains(QLatin1String(address))) << address;
    // The quoted body is looked for as a piece of the whole, since the reply puts an empty
    // paragraph of its own above it.
    EXPECT_TRUE(reply->htmlBody().contains(QStringLiteral("<p>See you at the läke</p>")));
    EXPECT_TRUE(reply->attachments().empty());
    // Answers the reply once more: a subject that already begins with "RE: " must not gain a
    // second one.
    EXPECT_EQ(reply->replyAll()->subject(), QStringLiteral("RE: Holiday pläne"));
}

TEST(MailMessageTest, aFileThatHoldsNoMailIsRefusedAndLeftAsItWas)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = { { "empty.eml", "" }, { "binary.eml", noise(64, 6) } };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const QString path = dir.filePath(QString::fromLatin1(each.name));
        writeFile(path, each.bytes);
        // The braces matter: MailMessage(path) as a statement would declare a new, empty mail
        // named path and open no file, so nothing would throw.
        EXPECT_THROW(MailMessage { path }, MailError);
        EXPECT_EQ(readFile(path), each.bytes);
    }
    EXPECT_THROW(MailMessage { dir.filePath(QStringLiteral("absent.eml")) }, MailError);
}

// A few MB of empty parts or header lines would cost GMime gigabytes: such a mail is refused as
// too large before it is parsed, and stays as it was.
TEST(MailMessageTest, aMailOfMorePartsOrHeadersThanAnyMailIsRefusedAsTooLarge)
{
    QTemporaryDir dir;
    const QByteArray head = "From: a@example.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n";
    // One past the bound of 100,000 in each row, and the scan stops counting there. In the last
    // row the header lines belong to a part and end in bare line feeds; they count as well,
    // because the scan looks at the start of each line wherever it stands in the file.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "parts.eml",
            head + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                + QByteArray("--b\r\n\r\n").repeated(100'001) + "--b--\r\n" },
        { "headers.eml", head + QByteArray("X-A: b\r\n").repeated(100'001) + "\r\nbody\r\n" },
        { "part-headers.eml",
            head + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                + QByteArray("X-A: b\n").repeated(100'001) + "\n\nx\r\n--b--\r\n" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const QString path = dir.filePath(QString::fromLatin1(each.name));
        writeFile(path, each.bytes);
        // Catches the error by hand to look at its text: a refusal for another reason, such as a
        // file without a message, would also be a MailError and must not pass for this one.
        try {
            MailMessage mail(path);
            ADD_FAILURE() << "opened";
        } catch (const MailError& error) {
            EXPECT_NE(std::string(error.what()).find("too large"), std::string::npos) << error.what();
        }
        EXPECT_EQ(readFile(path), each.bytes);
    }
}

// The header lines GMime makes an object of, whatever their names hold, are what the bound counts:
// a mail of a hundred thousand and one of any of them is refused as too large and stays as it was.
// Lines GMime does not take for headers cost it nothing and are read as before.
TEST(MailMessageTest, everyLineGMimeTakesForAHeaderCountsTowardsTheBound)
{
    // The blank before the colon and the blank inside the name are the close pair. For "X :b" the
    // scan takes the name X, skips the blank and meets the colon: a header. For "X Y: b" it skips
    // the blank and meets Y: none. In ": b" the name is empty and the colon comes at once, which
    // counts.
    const struct {
        const char* form;
        QByteArray line;
        bool header; // as GMime reads it
    } lines[] = {
        { "a name", "X-A: b", true },
        { "a blank before the colon", "X :b", true },
        { "a tab before the colon", "X\t: b", true },
        { "an 8-bit name", "X\xe4\xf6: b", true },
        { "a name of 8-bit bytes only", "\xff\xfe: b", true },
        { "no name", ": b", true },
        { "a blank inside the name", "X Y: b", false },
        { "a control character in the name", "X\x01Y: b", false },
        { "no colon", "Xb", false },
    };
    QTemporaryDir dir;
    for (const auto& each : lines) {
        SCOPED_TRACE(each.form);
        // GMime on its own: three such lines between From and Subject.
        const QByteArray few
            = "From: a@example.org\r\n" + (each.line + "\r\n").repeated(3) + "Subject: s\r\n\r\nx\r\n";
        // GMime has to be initialised before its stream and parser are made. It allows the
        // repeated call that each row makes.
        g_mime_init();
        GMimeStream* stream = g_mime_stream_mem_new_with_buffer(few.constData(), std::size_t(few.size()));
        GMimeParser* parser = g_mime_parser_new_with_stream(stream);
        GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
        ASSERT_NE(message, nullptr);
        // From, the three lines and Subject make 5 when GMime keeps the lines, and 2 when it drops
        // them. This ties the table's flag to GMime itself and not only to the scan.
        EXPECT_EQ(g_mime_header_list_get_count(g_mime_object_get_header_list(GMIME_OBJECT(message))),
            each.header ? 5 : 2);
        // Each of the three objects came with a reference that this test holds, so each is given
        // back here.
        g_object_unref(message);
        g_object_unref(parser);
        g_object_unref(stream);

        const QString path = dir.filePath(QStringLiteral("many.eml"));
        // With a form that counts, the lines alone pass the bound. With one that does not, just
        // From and Subject count and the mail has to open.
        const QByteArray many
            = "From: a@example.org\r\n" + (each.line + "\r\n").repeated(100'001) + "Subject: s\r\n\r\nx\r\n";
        writeFile(path, many);
        // Either outcome can be right, so each branch checks the row's flag: a mail opened that
        // should have been refused fails here, and one refused that should have opened fails in
        // the handler.
        try {
            const MailMessage mail(path);
            EXPECT_FALSE(each.header) << "opened";
            EXPECT_EQ(mail.subject(), QStringLiteral("s"));
        } catch (const MailError& error) {
            EXPECT_TRUE(each.header) << error.what();
            EXPECT_NE(std::string(error.what()).find("too large"), std::string::npos) << error.what();
        }
        EXPECT_EQ(readFile(path), many);
    }
}

// Odd mails other programs wrote that once were saved in part (kept for the fuzz targets too).
QString oddMail(const char* name)
{
    // Found beside this source file, so the source tree has to be in place, under the path it was
    // compiled with, when the test runs.
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/data/")
        + QString::fromLatin1(name);
}

TEST(MailMessageTest, aMailThatCannotBeWrittenBackWholeIsRefusedAndLeftAsItWas)
{
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("message1.zav.wma"));
    writeFile(recording, noise(4000, 7));
    const struct {
        const char* file;
        // Used for the failure message alone: it tells what a save that went through would have
        // cost the mail.
        const char* loses;
    } cases[] = {
        { "multipart-without-boundary.eml", "the added recording (written between --(null) lines)" },
        { "nul-in-header.eml", "the To header, swallowed by the subject" },
        { "bare-line-feed.eml", "the bytes of list.txt (its bare line feed gains a CR)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        // Works on a copy, so that a save that wrongly succeeds spoils the copy and not the test
        // data.
        ASSERT_TRUE(QFile::copy(oddMail(c.file), path));
        const QByteArray before = readFile(path);
        MailMessage mail(path);
        // Adding the recording is accepted, since the change is still in memory; it is save that
        // has to find out that the mail cannot be written back whole. Position 99 puts the
        // recording after whatever the mail holds.
        mail.addAttachment(recording, 99, QString());
        EXPECT_THROW(mail.save(), MailError) << "saved without " << c.loses;
        // A refused save leaves the change pending, so a caller that asks saved() is not told that
        // the recording reached the file.
        EXPECT_FALSE(mail.saved());
        EXPECT_EQ(readFile(path), before);
    }
}

TEST(MailMessageTest, aLastHeaderWithoutLineEndStaysApartFromWhatIsWrittenAfterIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mail.eml"));
    ASSERT_TRUE(QFile::copy(oddMail("header-without-line-end.eml"), path));
    // QFile::copy carries the permissions over with the content, so a copy of a read-only data
    // file could not be written by the save below.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString recording = dir.filePath(QStringLiteral("message1.zav.wma"));
    const QByteArray recorded = noise(4000, 8);
    writeFile(recording, recorded);
    {
        MailMessage mail(path);
        EXPECT_EQ(mail.subject(), QStringLiteral("Holiday"));
        // The mail's last header ends where the file ends. Headers and parts written for the
        // recording come after it, and without a line end between them they would run on in that
        // header's line.
        mail.addAttachment(recording, 1, QString());
        mail.save();
    }
    const MailMessage reread(path);
    // Compared whole rather than searched for a piece, so that anything run together with a
    // header's value would show.
    EXPECT_EQ(reread.subject(), QStringLiteral("Holiday"));
    EXPECT_EQ(reread.recipients(), QStringLiteral("Ben Cole <ben@example.org>"));
    ASSERT_EQ(namesOf(reread), std::vector<QString> { "message1.zav.wma" });
    EXPECT_EQ(reread.attachmentContent(1), recorded);
}

TEST(MailMessageTest, savedAttachmentsStayInsideTheFolderWhateverTheSenderNamedThem)
{
    // Separators of both kinds count, so a name written with backslashes is cut as well, although
    // a backslash is an ordinary letter of a file name on Unix. "dir/" has nothing after its
    // separator and ".." is nothing but dots, so both fall back to "attachment".
    const struct {
        QByteArray sent;
        QString saved;
    } cases[] = {
        { "../../x.wma", "x.wma" },
        { "..\\..\\x.wma", "x.wma" },
        { "/etc/passwd", "passwd" },
        { "..", "attachment" },
        { "dir/", "attachment" },
        { ".bashrc", "bashrc" },
        { "a\tb.wma", "ab.wma" },
        { "Grüße.mp3", "Grüße.mp3" },
    };
    QTemporaryDir dir;
    // Two folders deep on purpose: "../../x.wma" taken literally from here would land in the
    // temporary folder itself, where the last check of this test looks.
    const QString folder = dir.filePath(QStringLiteral("work/Outlook"));
    QDir().mkpath(folder);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.sent.toStdString());
        const QString path = dir.filePath(QStringLiteral("hostile.eml"));
        writeFile(path, receivedMail({ { each.sent, "content" } }));
        const MailMessage mail(path);
        ASSERT_EQ(mail.attachments().size(), 1u);
        const QString name = attachmentFileName(mail.attachments()[0].fileName);
        EXPECT_EQ(name, each.saved);
        mail.saveAttachment(1, folder + QLatin1Char('/') + name);
        // Read under the name the table expects, so the copy has to be in this folder under
        // exactly that name.
        EXPECT_EQ(readFile(folder + QLatin1Char('/') + each.saved), QByteArray("content"));
    }
    // Nothing but the mail may stand in the outer folder. Hidden files are listed too, as a name
    // with a leading dot would otherwise escape notice; the work folder is left out because only
    // files are asked for.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "hostile.eml" });
}

TEST(MailboxTest, aMailboxHoldsItsFourFoldersAndNamesNewMails)
{
    QTemporaryDir dir;
    // The Mail directory is not there yet, so the constructor has to make it along with its
    // folders.
    const Mailbox box(dir.filePath(QStringLiteral("Mail")));
    for (const QString& name : Mailbox::folderNames())
        EXPECT_TRUE(QFileInfo(box.folderPath(name)).isDir()) << name.toStdString();
    EXPECT_EQ(box.defaultFolder(MailFolderKind::Outbox), dir.filePath(QStringLiteral("Mail/Outbox")));
    EXPECT_EQ(box.defaultFolder(MailFolderKind::Drafts), dir.filePath(QStringLiteral("Mail/Drafts")));

    const QString inbox = box.defaultFolder(MailFolderKind::Inbox);
    EXPECT_TRUE(box.mails(inbox).isEmpty());
    // The name is free until a file stands there, so the mail is written at once; that is what
    // moves the next answer on to mail-2.
    writeFile(box.newMailPath(inbox), receivedMail({}));
    writeFile(inbox + QStringLiteral("/notes.txt"), "not a mail");
    // The text file in the same folder must not be listed, since it does not end in .eml.
    EXPECT_EQ(box.mails(inbox), QStringList { inbox + QStringLiteral("/mail-1.eml") });
    EXPECT_EQ(box.newMailPath(inbox), inbox + QStringLiteral("/mail-2.eml"));
}

} // namespace
