// The notice and subject mark a mail carrying a recording gets, on real mails of a mailbox.
#include "addin/BodyWriter.h"
#include "platform/office/om/MailSession.h"
#include "platform/office/om/WordApplication.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace tellora::addin;
using platform::com::ComBstr;
using platform::com::ComPtr;

const QString kLink = QStringLiteral("https://www.tellora.net/email.php");

TEST(BodyWriterTest, theNoticeLinksTheEmailPageAndGoesRightAfterTheBodyTag)
{
    const QString notice = BodyWriter::notice(QUuid());
    EXPECT_TRUE(
        notice.startsWith(QLatin1String("<p>This is a TELLORA audio message. New to TELLORA? Just click")));
    EXPECT_TRUE(notice.endsWith(QStringLiteral("<a href=\"%1\">%1</a></p>").arg(kLink)));
    // One paragraph is the opening sentence's and the other ends with the link, so a third would
    // mean that a skin was mentioned.
    EXPECT_EQ(notice.count(QLatin1String("<p>")), 2); // no skin sentence for the null skin

    // The notice belongs directly after the ">" of the body tag, whatever the tag's case or
    // attributes. An empty body gets a whole HTML frame. Where no complete body tag is found, the
    // notice goes in front of the text: "<bodyguard>" must not match on its first letters, and
    // "<body" without its ">" offers no place to insert.
    const struct {
        const char* name;
        QString body, expected;
    } cases[] = {
        { "empty", QString(), QStringLiteral("<html><body>") + notice + QStringLiteral("</body></html>") },
        { "capitals with attributes", QStringLiteral("<html><BODY class=x><p>Hi</p></BODY></html>"),
            QStringLiteral("<html><BODY class=x>") + notice + QStringLiteral("<p>Hi</p></BODY></html>") },
        { "mixed case", QStringLiteral("<html><bOdY><p>Hi</p></bOdY></html>"),
            QStringLiteral("<html><bOdY>") + notice + QStringLiteral("<p>Hi</p></bOdY></html>") },
        { "no body tag", QStringLiteral("<p>Dear Ann, see you.</p>"),
            notice + QStringLiteral("<p>Dear Ann, see you.</p>") },
        { "a longer tag name", QStringLiteral("<bodyguard>Tom</bodyguard>"),
            notice + QStringLiteral("<bodyguard>Tom</bodyguard>") },
        { "a tag never closed", QStringLiteral("text <body"), notice + QStringLiteral("text <body") },
    };
    for (const auto& each : cases)
        EXPECT_EQ(BodyWriter::generateHTML(each.body, QUuid()), each.expected) << each.name;
}

// A new HTML mail in a mailbox of its own. The folder is declared first and so destroyed last,
// after the mail and the application that use it. The failure plan is shared with the application,
// which lets a case refuse a property after the draft has been filled.
struct Draft {
    QTemporaryDir dir;
    std::shared_ptr<platform::office::FailurePlan> plan = std::make_shared<platform::office::FailurePlan>();
    ComPtr<platform::office::WordApplication> application
        = platform::com::makeComObject<platform::office::WordApplication>(plan, ohtOutlook, "12.0");
    ComPtr<IMailItem> mail;

    explicit Draft(const char* subject, const char* body)
    {
        application->openMailbox(dir.filePath(QStringLiteral("Mail")), olEditorHTML);
        ComPtr<IUnknown> item;
        // EXPECT is used because a constructor cannot hold a fatal assertion.
        EXPECT_EQ(application->CreateItem(olMailItem, item.put()), S_OK);
        item->QueryInterface(IMailItem::iid, reinterpret_cast<void**>(mail.put()));
        mail->put_Subject(ComBstr(subject).get());
        mail->put_HTMLBody(ComBstr(body).get());
    }
    std::string subject()
    {
        ComBstr text;
        EXPECT_EQ(mail->get_Subject(text.out()), S_OK);
        return text.toUtf8();
    }
    QString body()
    {
        ComBstr text;
        EXPECT_EQ(mail->get_HTMLBody(text.out()), S_OK);
        return QString::fromStdString(text.toUtf8());
    }
};

TEST(BodyWriterTest, theSubjectIsMarkedOnce)
{
    // An existing subject is kept and gets the mark appended, while an empty one is replaced by
    // the given title before marking. A reply whose subject already ends in the mark stays as it
    // is, so the mark does not pile up along a conversation.
    const struct {
        const char* subject;
        const char* expected;
    } cases[] = {
        { "Holidays", "Holidays (Audio message)" },
        { "", "Greetings (Audio message)" },
        { "RE: Holidays (Audio message)", "RE: Holidays (Audio message)" },
    };
    for (const auto& each : cases) {
        Draft draft(each.subject, "");
        BodyWriter::setMailSubject(draft.mail.get(), QStringLiteral("Greetings"));
        EXPECT_EQ(draft.subject(), each.expected) << each.subject;
    }
    BodyWriter::setMailSubject(nullptr, QStringLiteral("Greetings")); // nothing without a mail
}

TEST(BodyWriterTest, addMessageWritesNoticeAndMarkIntoTheMailAndReportsARefusal)
{
    Draft draft("Plans", "<html><body><p>Let us talk.</p></body></html>");
    BodyWriter::addMessage(draft.mail.get(), QStringLiteral("Talk"), QUuid());
    EXPECT_EQ(draft.body(),
        QStringLiteral("<html><body>") + BodyWriter::notice(QUuid())
            + QStringLiteral("<p>Let us talk.</p></body></html>"));
    // The title "Talk" does not appear, because the draft already had a subject.
    EXPECT_EQ(draft.subject(), "Plans (Audio message)");

    Draft refused("Plans", "<p>kept</p>");
    // The refusal is planned after the constructor has written the body, so the draft really holds
    // "<p>kept</p>" when addMessage tries to change it.
    refused.plan->fail("MailItem.HTMLBody", E_ACCESSDENIED);
    EXPECT_ANY_THROW(BodyWriter::addMessage(refused.mail.get(), QStringLiteral("Talk"), QUuid()));
    // The plan is cleared before reading back, since body() goes through the same HTMLBody
    // property.
    refused.plan->clear();
    EXPECT_EQ(refused.body(), QStringLiteral("<p>kept</p>"));
    // A refused body must leave the subject unmarked too, or the mail would announce a recording
    // without carrying the notice.
    EXPECT_EQ(refused.subject(), "Plans");
}

TEST(BodyWriterTest, aRefusalIsExplainedByTheVersionAndTheEditor)
{
    const QString word = QStringLiteral("Outlook uses Word as Email editor.");
    const QString policy = QStringLiteral("Outlook prevents Tellora from creating your email message.");
    // The Word editor is blamed only when both conditions hold: the editor is Word and the version
    // is below 12. Version 11 with Word gets that text, version 12 with Word gets the policy text,
    // and so does version 11 with the HTML editor. Version 0 counts as below 12.
    const struct {
        int version;
        LONG editor;
        QString startsWith;
    } cases[] = {
        { 11, olEditorWord, word },
        { 0, olEditorWord, word },
        { 12, olEditorWord, policy },
        { 11, olEditorHTML, policy },
        { 16, olEditorHTML, policy },
    };
    // Only the opening sentence is compared, so the rest of the message can change without
    // breaking this.
    for (const auto& each : cases)
        EXPECT_TRUE(BodyWriter::refusalMessage(each.version, each.editor).startsWith(each.startsWith))
            << each.version << " " << each.editor;
}

} // namespace
