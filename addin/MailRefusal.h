#pragma once

#include "addin/EmailWrapper.h"
#include "platform/office/om/MailInterfaces.h"
#include "platform/office/om/OfficeInterfaces.h"

#include <QString>

namespace tellora::addin {

// What the user hears when the mail program does not make a change the add-in asked of a mail as
// asked: a beep when the attachment is no longer in the mail, else a box that says what the mail
// holds now. A signed or encrypted mail is never changed: the box says so, and why.
class MailRefusal {
public:
    enum class Subject { Recording, Photo };

    // Why the mail program refused to take the recording or its change: the word processor as
    // mail editor of an old version, else a policy of the mail program.
    // explain shows the words in a box; explanation gives them.
    static void explain(IOfficeApplication* application, IMailItem* mail);
    static QString explanation(IOfficeApplication* application, IMailItem* mail);
    // Tells the user what became of the change to the subject's attachment (nothing when it was
    // done). True unless the mail program kept an attachment that was to go: then the window keeps
    // it as well.
    static bool tell(const EmailWrapper::Change& change, Subject subject, IOfficeApplication* application,
        IMailItem* mail);

    // The words of a removal the mail program refused, and of a replacement it kept beside the old one.
    static QString keptText(Subject subject);
    static QString bothKeptText(const EmailWrapper::Change& change);
    // The words for a signed or encrypted mail (seal: Signed or Encrypted) that the add-in leaves as
    // it is: what stays (the recording or photo in the mail), and what was not put in (a take, the
    // photos added).
    static QString sealedText(EmailWrapper::Outcome seal, Subject subject);
    static QString sealedTakeText(EmailWrapper::Outcome seal);
    // The words for a take that finds no mail open to go into.
    static QString noMailTakeText();
    static QString sealedPhotosText(EmailWrapper::Outcome seal);
    // The words for a change to the mail that another program's change to its file kept out.
    static QString changedElsewhereText();
};

} // namespace tellora::addin
