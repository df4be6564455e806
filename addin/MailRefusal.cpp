/*
 * Chooses the words for a change to a mail that did not go as asked, and decides whether the
 * window keeps its own copy. The outcome of an attachment change goes through tell, which beeps,
 * shows a box or stays silent, and whose result the playlists use to stop a removal. The other
 * texts are handed out for callers to show or to use as the reason in a kept take's error.
 */
#include "addin/MailRefusal.h"

#include "addin/BodyWriter.h"
#include "addin/TAddInModule.h"
#include "common/TLogger.h"
#include "common/UserDialogs.h"
#include "platform/office/om/ModelMembers.h"

#include <QCoreApplication>

namespace tellora::addin {

namespace {

// The context is fixed here, so translations of these texts must be filed under MailRefusal.
QString translate(const char* text)
{
    return QCoreApplication::translate("MailRefusal", text);
}

} // namespace

void MailRefusal::explain(IOfficeApplication* app, IMailItem* mail)
{
    UserDialogs::instance()->showMessage(MessageKind::Error, explanation(app, mail));
}

QString MailRefusal::explanation(IOfficeApplication* app, IMailItem* mail)
{
    platform::com::ComBstr version;
    // Without an application, or when it does not give its version, 0 is passed on as the version.
    const int outlookVersion = app && SUCCEEDED(app->get_Version(version.out()))
        ? TAddInModule::outlookVersionOf(platform::office::qstringOf(version.get()))
        : 0;
    // Stays 0 when there is no mail or it gives no inspector; the message is then chosen with that
    // value.
    LONG editor = 0;
    platform::com::ComPtr<IMailInspector> inspector;
    if (mail && SUCCEEDED(mail->GetInspector(inspector.put())) && inspector)
        inspector->get_EditorType(&editor);
    return BodyWriter::refusalMessage(outlookVersion, editor);
}

QString MailRefusal::keptText(Subject subject)
{
    // Each subject has whole sentences of its own, since a noun put into a shared one would not
    // fit the grammar of every language.
    return subject == Subject::Photo
        ? translate("Outlook does not let Tellora remove this photo from your email message, so the photo "
                    "stays in the message and in Tellora. This may be due to a security policy. Please "
                    "contact your system administrator, or remove the photo in Outlook.")
        : translate("Outlook does not let Tellora remove this recording from your email message, so the "
                    "recording stays in the message and in Tellora. This may be due to a security policy. "
                    "Please contact your system administrator, or remove the recording in Outlook.");
}

QString MailRefusal::bothKeptText(const EmailWrapper::Change& change)
{
    // The first arg fills both places of %1. With newPlace 3 and oldPlace 1 the text calls the new
    // one attachment 3 and the earlier one attachment 1.
    return translate("Outlook does not let Tellora take the earlier \"%1\" out of your email message, nor "
                     "the new one put in its place: your email message now holds both. The new \"%1\" is "
                     "attachment %2, the earlier one attachment %3. Remove the one you do not want to send "
                     "in Outlook.")
        .arg(change.name)
        .arg(change.newPlace)
        .arg(change.oldPlace);
}

QString MailRefusal::sealedText(EmailWrapper::Outcome seal, Subject subject)
{
    // Expects Signed or Encrypted: any other value gets the words for a signed mail.
    if (seal == EmailWrapper::Outcome::Encrypted)
        return subject == Subject::Photo
            ? translate("This email message is encrypted. Tellora does not change an encrypted message: the "
                        "photo stays in the message as it was.")
            : translate("This email message is encrypted. Tellora does not change an encrypted message: the "
                        "recording stays in the message as it was.");
    return subject == Subject::Photo
        ? translate("This email message is signed. Tellora does not change a signed message, because any "
                    "change would break its signature: the photo stays in the message as it was.")
        : translate("This email message is signed. Tellora does not change a signed message, because any "
                    "change would break its signature: the recording stays in the message as it was.");
}

QString MailRefusal::sealedTakeText(EmailWrapper::Outcome seal)
{
    // Needs no subject, as a take is a recording. The store passes this as the reason to
    // keptTakeError, which adds a line with the place of the file.
    return seal == EmailWrapper::Outcome::Encrypted
        ? translate("This email message is encrypted. Tellora does not change an encrypted message: a "
                    "recording put beside its encrypted content would travel unencrypted. The recording "
                    "was not attached to it.")
        : translate("This email message is signed. Tellora does not change a signed message, because any "
                    "change would break its signature. The recording was not attached to it.");
}

QString MailRefusal::noMailTakeText()
{
    return translate("No email message is open for this recording, so it was not attached to any email "
                     "message.");
}

QString MailRefusal::sealedPhotosText(EmailWrapper::Outcome seal)
{
    return seal == EmailWrapper::Outcome::Encrypted
        ? translate("This email message is encrypted. Tellora does not change an encrypted message: photos "
                    "put beside its encrypted content would travel unencrypted. The photos were not "
                    "attached to it.")
        : translate("This email message is signed. Tellora does not change a signed message, because any "
                    "change would break its signature. The photos were not attached to it.");
}

QString MailRefusal::changedElsewhereText()
{
    // Used when writing the mail fails with kChangedElsewhere, in place of explanation, whose
    // words are about a refusal by the mail program.
    return translate("Another program changed this email message since Outlook read it, so Tellora's change "
                     "was not written into it: the message keeps what that program wrote.");
}

bool MailRefusal::tell(
    const EmailWrapper::Change& change, Subject subject, IOfficeApplication* application, IMailItem* mail)
{
    TLogger* log = TLogger::getLogger(QStringLiteral("MailRefusal"));
    switch (change.outcome) {
    case EmailWrapper::Outcome::Done:
        return true;
    // True, because the mail has nothing left that the window would have to match.
    case EmailWrapper::Outcome::Gone:
        log->warn(QStringLiteral("the attachment is no longer in the mail"));
        UserDialogs::instance()->beep();
        return true;
    case EmailWrapper::Outcome::Refused:
        explain(application, mail);
        return true;
    // False stops deleteSelected before it deletes the file and the list entry, so the window goes
    // on showing what will be sent.
    case EmailWrapper::Outcome::Kept:
        UserDialogs::instance()->showMessage(MessageKind::Error, keptText(subject));
        return false;
    // True although the old attachment stayed: this outcome belongs to a replacement, so the
    // window has nothing to hold back.
    case EmailWrapper::Outcome::BothKept:
        UserDialogs::instance()->showMessage(MessageKind::Error, bothKeptText(change));
        return true;
    // The mail was left as it was, so a removal must not go on in the window either.
    case EmailWrapper::Outcome::Signed:
    case EmailWrapper::Outcome::Encrypted:
        UserDialogs::instance()->showMessage(MessageKind::Error, sealedText(change.outcome, subject));
        return false;
    }
    // The switch has no default, so compilers can warn when an outcome is added without a case; a
    // value outside the list counts as true.
    return true;
}

} // namespace tellora::addin
