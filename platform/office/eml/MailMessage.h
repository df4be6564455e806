#pragma once

#include "platform/office/docx/FileOnDisk.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform::office {

// A mail file that cannot be read or written (not there, no message, a failed write).
class MailError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A change the mail's signature or encryption forbids: it would touch what the signature covers or
// what is encrypted (see MailMessage), so nothing was changed.
class SealedMailError : public MailError {
public:
    using MailError::MailError;
};

// What seals a mail as a whole: a signature over its content (S/MIME multipart/signed or
// signed-data, PGP/MIME multipart/signed) or its content encrypted (S/MIME enveloped-data, PGP/MIME
// multipart/encrypted).
enum class MailSeal { None, SmimeSigned, SmimeEncrypted, PgpSigned, PgpEncrypted };

// One attachment as the mail holds it: a part that carries a file name.
struct MailAttachment {
    QString fileName; // as the sender wrote it; may name folders or climb out of them
    qint64 size = 0; // decoded bytes
    QString contentId; // without its angle brackets; empty when the part carries none
    bool inBody = false; // inside a multipart/related: a part of the HTML body it belongs to
};

// A mail kept as one .eml file, read and written through GMime. Attachments are the parts that
// carry a file name, counted from 1 in the order they stand in the file. Every change touches only
// the part it concerns: the other parts are written back with their content and transfer encoding
// as they were, so the decoded bytes of a recording or photo another program attached never change.
//
// A signed or encrypted entity (S/MIME, PGP/MIME) is never changed: the body, an attachment taken
// out or put in, inside it or in its place, throws SealedMailError and changes nothing, so its
// signature still verifies and nothing travels beside the encryption unencrypted. The message's own
// headers (subject, recipients) stand outside it.
//
// A mail made in memory (a new mail, a reply) has no path until saveAs gives it one.
class MailMessage {
public:
    // Reads the file; throws MailError when it cannot be read, holds no message or holds more
    // parts and header lines than any mail (a hundred thousand), which would cost gigabytes.
    explicit MailMessage(const QString& path);
    // A new, unsent mail in memory, with an empty body.
    MailMessage();
    ~MailMessage();
    MailMessage(const MailMessage&) = delete;
    MailMessage& operator=(const MailMessage&) = delete;

    const QString& path() const { return fPath; }
    // No change since it was read or last written.
    bool saved() const { return !fChanged; }
    // Counts the changes made in memory: what is shown of the mail needs working out again only
    // when it moved.
    quint64 revision() const { return fRevision; }
    // Writes the mail back to its file through a temporary file and a rename
    // (platform::files::saveDocument, which also writes a linked file where the link leads); throws
    // MailError, leaving the file as it was. A mail without a path throws too.
    void save();
    // Writes the mail to path (as save does) and keeps that path from now on.
    void saveAs(const QString& path);
    // Another program wrote or removed the mail's file since it was read or last written here
    // (never for a mail without a file).
    bool changedOnDisk() const { return !fPath.isEmpty() && FileOnDisk::of(fPath) != fOnDisk; }
    // The mail as it would be written.
    QByteArray bytes() const;

    // The Message-ID without its angle brackets; empty without one.
    QString messageId() const;
    // An empty id gives the mail a new one of its own.
    void setMessageId(const QString& id);
    QString subject() const;
    void setSubject(QStringView subject);
    QString from() const;
    // The To and Cc recipients as one list, "Name <address>, ...".
    QString recipients() const;
    // The To recipients alone, and the Cc recipients alone.
    QString to() const;
    QString cc() const;
    // Replaces the To recipients (the Cc recipients stay as they are), or the Cc recipients. A list
    // left empty takes its header out of the mail.
    void setRecipients(const QString& to);
    void setCc(const QString& cc);

    // The text/html body; a mail that has only a plain-text body reads as that text escaped inside
    // <pre>; a mail without a body reads empty.
    QString htmlBody() const;
    // Replaces the text/html body. A plain-text body stays beside it as the alternative; a mail
    // without a body gets one in front of its attachments.
    void setHtmlBody(QStringView html);

    // False exactly while the mail carries "X-Unsent: 1" (a draft, a mail not yet sent).
    bool sent() const;
    // What seals the mail's content as a whole (its root entity).
    MailSeal seal() const;

    // Worked out once after each change (each part's content decoded once), as is htmlBody.
    std::vector<MailAttachment> attachments() const;
    int attachmentCount() const;
    // Attachment index (1-based); throws std::out_of_range.
    MailAttachment attachmentAt(int index) const;
    // The decoded bytes of attachment index (1-based); throws std::out_of_range.
    QByteArray attachmentContent(int index) const;
    // Writes attachment index's decoded bytes to path (through a temporary file); throws
    // std::out_of_range or MailError.
    void saveAttachment(int index, const QString& path) const;
    // Attaches a copy of the file, carried base64-encoded, under displayName (the file's own name
    // when empty), as a part of the mail's top-level multipart/mixed (made around the body when the
    // mail has none), never inside the body's related or alternative parts. It stands in front of
    // the first top-level attachment numbered position or more (1-based), else after the last part;
    // returns the number it has among the attachments. Throws MailError when the file cannot be read.
    int addAttachment(const QString& file, int position, const QString& displayName);
    // Throws std::out_of_range.
    void deleteAttachment(int index);

    // A reply to everybody: unsent, "RE: " in front of the subject (once), addressed to the sender
    // and the other recipients, the old body quoted below an empty first paragraph. No attachments.
    std::unique_ptr<MailMessage> replyAll() const;

    // How many times this process decoded a part's content (an attachment's, or the body's for
    // htmlBody), for what counts the work done.
    static quint64 partsDecoded();

private:
    void changed();

    struct Parts;
    std::unique_ptr<Parts> fParts;
    QString fPath;
    FileOnDisk fOnDisk;
    bool fChanged = false;
    quint64 fRevision = 0;
};

// A name for saving an attachment inside a folder: the last part of what the sender wrote, with
// folder separators of either kind, control characters and a leading dot made harmless, so that
// the copy can never land outside that folder or hide itself; "attachment" when nothing is left.
QString attachmentFileName(const QString& sentName);

} // namespace platform::office
