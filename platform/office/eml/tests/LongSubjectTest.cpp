// Subjects longer than GMime is given whole (tens of kilobytes and more): read as GMime reads them
// whole, written back byte for byte where they were not changed, and written so that GMime, reading
// the whole file on its own, reads back what was set.
#include "platform/office/eml/LongHeaderText.h"
#include "platform/office/eml/MailMessage.h"
#include "platform/office/eml/tests/MailParts.h"
#include "platform/office/eml/tests/ReceivedMail.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace platform::office;
using office_testing::noise;
using office_testing::writeFile;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The subject GMime reads from the whole file, in UTF-8.
QByteArray subjectGMimeReads(const QString& path)
{
    return office_testing::readByGMime(path, [](GMimeMessage* message) {
        const char* subject = message ? g_mime_message_get_subject(message) : nullptr;
        return !message ? QByteArray("<no mail>")
            : subject   ? QByteArray(subject)
                        : QByteArray("<no subject>");
    });
}

// What Python's mail parser, by the rules of today's mail (it unfolds and decodes as a mail reader
// does), reads from the file: a reader of its own beside GMime. The mail stands in `m` for the
// lines given, which write what they read to standard output.
QByteArray pythonReadsOfMail(const QString& path, const QString& reading)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import email, sys\n"
                           "from email import policy\n"
                           "with open(sys.argv[1], 'rb') as f:\n"
                           "    m = email.message_from_binary_file(f, policy=policy.default)\n")
                + reading,
            path });
    // The limit only stops a hang, below the case's own (600 s): Python's parser takes time that
    // grows with the square of a header's encoded words, some 20 s of a free core for a
    // 100,000-letter subject of three-byte letters and several minutes where every core is busy.
    if (!python.waitForFinished(540'000) || python.exitCode() != 0)
        return "<python3 failed: " + python.readAllStandardError() + ">";
    return python.readAllStandardOutput();
}

// The subject Python's mail parser reads from the file, in UTF-8.
QByteArray subjectPythonReads(const QString& path)
{
    return pythonReadsOfMail(
        path, QStringLiteral("sys.stdout.buffer.write(str(m['subject']).encode('utf-8'))\n"));
}

// Pieces joined until the whole passes 100,000 bytes (a subject GMime is not given whole).
QByteArray repeatedPast100k(const QByteArray& piece, const QByteArray& between)
{
    QByteArray raw = piece;
    while (raw.size() < 100'000)
        raw += between + piece;
    return raw;
}

} // namespace

TEST(LongSubjectTest, aLongSubjectReadsAsGMimeReadsItWholeAndIsWrittenBackAsItWas)
{
    const QByteArray grusse = "=?utf-8?b?" + QByteArray("Grüße ").toBase64() + "?=";
    const struct {
        const char* what;
        QByteArray raw; // what follows "Subject:" up to the header's end, with CR LF line ends
    } cases[] = {
        { "plain words on one line", " " + repeatedPast100k("Spoken words", " ") + "  " },
        { "plain words folded with tabs", " " + repeatedPast100k("Spoken  words", "\r\n\t") },
        { "encoded words across folds",
            " " + repeatedPast100k("=?utf-8?q?pl=C3=A4ne?=\r\n " + grusse + " and", "\r\n ") },
        { "a letter split between two encoded words",
            " " + repeatedPast100k("=?utf-8?q?pl=C3?= =?utf-8?q?=A4ne_?=", " ") },
        { "encoded words of another charset inside words",
            " "
                + repeatedPast100k(
                    "Caf=?iso-8859-1?q?=E9?= and =?iso-8859-1?q?na=EFve?= x=?utf-8?q?a?=y", " ") },
        { "8-bit UTF-8 as it stands", " " + repeatedPast100k("pl\xC3\xA4ne Gr\xC3\xBC\xC3\x9F\x65", " ") },
        { "8-bit bytes of another charset", " " + repeatedPast100k("caf\xE9 na\xEFve", " ") },
        { "no blank to fold at", " " + QByteArray(100'000, 'x') + " end" },
    };
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("message1.zav.wma"));
    const QByteArray recorded = noise(3000, 4);
    writeFile(recording, recorded);
    for (const auto& row : cases) {
        for (const QByteArray& lineEnd : { QByteArray("\r\n"), QByteArray("\n") }) {
            SCOPED_TRACE(std::string(row.what) + (lineEnd.size() == 1 ? ", bare line feeds" : ""));
            QByteArray raw = row.raw;
            raw.replace("\r\n", lineEnd);
            const QByteArray header = "Subject:" + raw + lineEnd;
            QByteArray mail = "From: a@example.org\r\n" + header
                + "To: b@example.org\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; "
                  "charset=utf-8\r\n\r\nHello\r\n";
            mail.replace("\r\n", lineEnd);
            const QString path = dir.filePath(QStringLiteral("long.eml"));
            writeFile(path, mail);
            const QByteArray whole = subjectGMimeReads(path);
            {
                MailMessage message(path);
                EXPECT_EQ(message.subject().toUtf8(), whole);
                message.addAttachment(recording, 1, QString());
                message.save();
            }
            const QByteArray written = fileBytes(path);
            EXPECT_TRUE(written.startsWith("From: a@example.org" + lineEnd + header + "To: b@example.org"))
                << written.left(200).toStdString();
            EXPECT_EQ(subjectGMimeReads(path), whole);
            const MailMessage reread(path);
            EXPECT_EQ(reread.subject().toUtf8(), whole);
            ASSERT_EQ(reread.attachmentCount(), 1);
            EXPECT_EQ(reread.attachmentContent(1), recorded);
        }
    }
}

namespace {

struct TypedSubject {
    const char* what;
    QString text;
};

// Subjects typed by the user, each past 100,000 letters, or, with utf8Bytes, each just past that
// many bytes of UTF-8.
std::vector<TypedSubject> typedLongSubjects(qsizetype utf8Bytes = 0)
{
    const QString mark = QStringLiteral(" (Audio message)");
    const auto longEnough = [utf8Bytes](const QString& text) {
        return utf8Bytes ? text.toUtf8().size() > utf8Bytes : text.size() >= 100'000;
    };
    const auto pastTheLength = [&](const QString& piece) {
        QString text = piece;
        while (!longEnough(text))
            text += QLatin1Char(' ') + piece;
        return text;
    };
    const qsizetype oneWord = utf8Bytes ? utf8Bytes + 1 : 100'000;
    return {
        { "plain words", pastTheLength(QStringLiteral("Spoken words")) + mark },
        { "a letter of one byte before letters of three",
            pastTheLength(QString::fromUtf8("a" + QByteArray("\xE2\x82\xAC").repeated(30))) },
        { "letters of two, three and four bytes",
            pastTheLength(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xF0\x9F\x8E\xA4 plain"))
                + mark },
        { "what a reader would take for encoded words", pastTheLength(QStringLiteral("=?utf-8?q?x?= a=?b")) },
        { "blanks in runs, tabs and ends",
            QStringLiteral("  ") + pastTheLength(QStringLiteral("a  b\tc")) + "\t " },
        { "one word longer than a line may be", QString(oneWord, QLatin1Char('w')) + mark },
    };
}

// Saves a mail with the subject set, at path.
void saveWithSubject(const QString& path, const QString& subject)
{
    MailMessage mail;
    mail.setSubject(subject);
    mail.saveAs(path);
}

} // namespace

TEST(LongSubjectTest, aLongSubjectSetIsFoldedAndReadBackAsTyped)
{
    QTemporaryDir dir;
    for (const auto& row : typedLongSubjects()) {
        SCOPED_TRACE(row.what);
        const QString path = dir.filePath(QStringLiteral("set.eml"));
        saveWithSubject(path, row.text);
        const QByteArray typed = row.text.trimmed().toUtf8();
        EXPECT_EQ(subjectGMimeReads(path), typed);
        EXPECT_EQ(MailMessage(path).subject().toUtf8(), typed);
        // Every line of the header within 78 columns, folded with the mail's line ends.
        const QByteArray written = fileBytes(path);
        const qsizetype start = written.indexOf("Subject:");
        ASSERT_GE(start, 0);
        qsizetype longest = 0;
        for (qsizetype at = start;;) {
            const qsizetype end = written.indexOf("\r\n", at);
            ASSERT_GT(end, 0);
            EXPECT_EQ(written.mid(at, end - at).indexOf('\n'), -1) << "a bare line feed";
            longest = std::max(longest, end - at);
            at = end + 2;
            if (written[at] != ' ' && written[at] != '\t')
                break;
        }
        EXPECT_LE(longest, 78);
    }
}

// Another mail reader than the one the program uses reads every typed subject back as typed. Each
// subject is only a quarter past the bound from which the mail writes a subject itself instead of
// through GMime (the writing this reader checks): the words and folds it writes repeat alike all
// along a subject, and Python's parser takes time with the square of a header's encoded words (a
// minute of a free core for 100,000 letters of three bytes).
TEST(LongSubjectTest, aLongSubjectSetIsReadAsTypedByAnotherMailReader)
{
    QTemporaryDir dir;
    for (const auto& row : typedLongSubjects(kLongHeaderValue + 16 * 1024)) {
        SCOPED_TRACE(row.what);
        const QString path = dir.filePath(QStringLiteral("set.eml"));
        saveWithSubject(path, row.text);
        EXPECT_EQ(subjectPythonReads(path), row.text.trimmed().toUtf8());
    }
}

namespace {

// What Python's mail parser reads of the address headers: the From address with the length of its
// display name, and the number of To addresses.
QByteArray addressesPythonReads(const QString& path)
{
    return pythonReadsOfMail(path,
        QStringLiteral("sender = m['from'].addresses[0]\n"
                       "print(sender.addr_spec, len(sender.display_name), len(m['to'].addresses))\n"))
        .trimmed();
}

} // namespace

// A sender's name and a list of recipients longer than GMime is given whole take the long subject's
// road: read as the mail writes them, and written back byte for byte, whatever else was changed.
TEST(LongSubjectTest, longAddressHeadersAreReadAsWrittenAndWrittenBackAsTheyWere)
{
    const QByteArray name = repeatedPast100k("Spoken words", " ");
    QByteArray recipients;
    constexpr int kRecipients = 2500;
    for (int i = 0; i < kRecipients; ++i)
        recipients += (i ? ",\r\n " : " ") + QByteArray("Reader ") + QByteArray::number(i) + " <reader"
            + QByteArray::number(i) + "@example.org>";
    const QByteArray headers = "From: \"" + name + "\" <anna@example.org>\r\nTo:" + recipients
        + "\r\nCc: Cleo Dahl <cleo@example.org>\r\nSubject: Minutes\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.eml"));
    writeFile(path,
        headers
            + "X-Unsent: 1\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello\r\n");
    const QString recording = dir.filePath(QStringLiteral("message1.zav.wma"));
    const QByteArray recorded = noise(3000, 5);
    writeFile(recording, recorded);
    {
        MailMessage message(path);
        EXPECT_EQ(message.from(), "\"" + QString::fromLatin1(name) + "\" <anna@example.org>");
        EXPECT_EQ(message.to().count(QLatin1Char('@')), kRecipients);
        EXPECT_TRUE(message.to().endsWith(QLatin1String("Reader 2499 <reader2499@example.org>")));
        EXPECT_EQ(message.cc(), QStringLiteral("Cleo Dahl <cleo@example.org>"));
        EXPECT_EQ(message.recipients(), message.to() + QStringLiteral(", Cleo Dahl <cleo@example.org>"));
        message.addAttachment(recording, 1, QString());
        message.setSubject(QStringLiteral("Minutes (Audio message)"));
        message.save();
    }
    const QByteArray written = fileBytes(path);
    EXPECT_TRUE(written.startsWith(headers.left(headers.indexOf("Subject:"))))
        << written.left(200).toStdString();
    EXPECT_EQ(addressesPythonReads(path),
        "anna@example.org " + QByteArray::number(name.size()) + " " + QByteArray::number(kRecipients));
    const MailMessage reread(path);
    EXPECT_EQ(reread.subject(), QStringLiteral("Minutes (Audio message)"));
    ASSERT_EQ(reread.attachmentCount(), 1);
    EXPECT_EQ(reread.attachmentContent(1), recorded);
}
