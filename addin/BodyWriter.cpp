#include "addin/BodyWriter.h"
#include "addin/OfficeCallCheck.h"

#include "common/Exception.h"
#include "common/ServiceAddresses.h"
#include "common/Translation.h"
#include "platform/office/om/ModelMembers.h"
#include "wizards/EmailMgr.h"

#include <QRegularExpression>
#include <utility>

namespace tellora::addin {

QString BodyWriter::subjectMark()
{
    return QStringLiteral(" (") + translate("Audio message") + QStringLiteral(")");
}

QString BodyWriter::notice(const QUuid& skinId)
{
    const QString link
        = ServiceAddresses::productPage(QStringLiteral("email.php")).toString().toHtmlEscaped();
    // The two sentences are translated apart; a space keeps them apart on the reader's screen.
    QString block = QStringLiteral("<p>") + translate("This is a TELLORA audio message.") + QLatin1Char(' ')
        + translate("New to TELLORA? Just click on the attachment and listen to the message.")
        + QStringLiteral("</p>") + QStringLiteral("<p>")
        + translate("For Free: with Tellora email becomes simply faster and more personal. ")
        + translate("More info, help and FREE download: ") + QStringLiteral("<a href=\"") + link
        + QStringLiteral("\">") + link + QStringLiteral("</a></p>");
    const QString skin = EmailMgr::getViewSkinSentence(skinId, true);
    if (!skin.isEmpty())
        block += QStringLiteral("<p>") + skin + QStringLiteral("</p>");
    return block;
}

QString BodyWriter::generateHTML(QString body, const QUuid& skinId)
{
    const QString block = notice(skinId);
    if (body.isEmpty())
        return QStringLiteral("<html><body>") + block + QStringLiteral("</body></html>");
    // The body tag however it is spelt, and not a longer name that begins like it.
    static const QRegularExpression bodyTag(
        QStringLiteral("<body(?=[\\s/>])[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch tag = bodyTag.match(body);
    if (!tag.hasMatch())
        return body.prepend(block); // what the user wrote stays, behind the notice
    const qsizetype end = tag.capturedEnd();
    return std::move(body.insert(end, block));
}

void BodyWriter::setMailSubject(IMailItem* mail, const QString& title)
{
    if (!mail)
        return;
    // A long subject is held as few times at once as can be, as the body is (see addMessage).
    QString subject;
    {
        platform::com::ComBstr current;
        checkOfficeCall(mail->get_Subject(current.out()), "MailItem.Subject");
        subject = platform::office::qstringOf(current.get());
    }
    if (subject.isEmpty())
        subject = title + subjectMark();
    else if (!subject.contains(translate("Audio message")))
        subject += subjectMark();
    else
        return;
    const platform::com::ComBstr text = platform::office::comBstrOf(std::exchange(subject, QString()));
    checkOfficeCall(mail->put_Subject(text.get()), "MailItem.Subject");
}

void BodyWriter::addMessage(IMailItem* mail, const QString& title, const QUuid& skinId)
{
    if (!mail)
        return;
    // A long body is held as few times at once as can be: the mail program's text goes once it
    // is read, the new HTML once it is handed over, and none goes through UTF-8 on the way.
    QString html;
    {
        platform::com::ComBstr body;
        checkOfficeCall(mail->get_HTMLBody(body.out()), "MailItem.HTMLBody");
        html = platform::office::qstringOf(body.get());
    }
    platform::com::ComBstr written = platform::office::comBstrOf(generateHTML(std::move(html), skinId));
    checkOfficeCall(mail->put_HTMLBody(written.get()), "MailItem.HTMLBody");
    setMailSubject(mail, title);
}

QString BodyWriter::refusalMessage(int outlookVersion, LONG editorType)
{
    if (outlookVersion < 12 && editorType == olEditorWord)
        return translate(
            "Outlook uses Word as Email editor. In older Outlook versions, this prevents plugins from "
            "customizing your email message. Either do not choose Word as email editor (see Outlook "
            "options) or use Tellora outside of Outlook to send audio emails.");
    return translate(
        "Outlook prevents Tellora from creating your email message. This may be due to a security policy. "
        "Please contact your system administrator.");
}

} // namespace tellora::addin
