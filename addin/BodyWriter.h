#pragma once

#include "platform/office/om/MailInterfaces.h"

#include <QString>
#include <QUuid>

namespace tellora::addin {

// The text a mail carrying a recording gets: a short HTML notice in its body telling the reader
// what the attachment is, and "(Audio message)" after its subject.
class BodyWriter {
public:
    // The mail's body gets the notice and its subject the mark. Nothing without a mail; a failing
    // member of the mail program throws (the store reports it).
    static void addMessage(IMailItem* mail, const QString& title, const QUuid& skinId);
    // The body with the notice right after its body tag (found ignoring case). A body without a
    // body tag keeps its text, behind the notice; an empty one becomes a page of the notice alone.
    static QString generateHTML(QString body, const QUuid& skinId);
    // A subject that does not carry the mark yet gets it; an empty one becomes title and mark.
    static void setMailSubject(IMailItem* mail, const QString& title);

    // The notice itself, the skin's sentence last (none for the null skin).
    static QString notice(const QUuid& skinId);
    // " (Audio message)", translated.
    static QString subjectMark();
    // Why the mail program refused to take the recording: the word processor as mail editor of a
    // version before 12 keeps add-ins out; anything else is put down to a security policy.
    static QString refusalMessage(int outlookVersion, LONG editorType);
};

} // namespace tellora::addin
