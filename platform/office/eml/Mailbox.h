#pragma once

#include <QString>
#include <QStringList>

namespace platform::office {

// The mail program's folders, numbered as add-ins ask for default folders.
enum class MailFolderKind : int {
    Outbox = 4,
    Sent = 5,
    Inbox = 6,
    Drafts = 16,
};

// A mailbox as a directory: one sub-folder for each of Inbox, Drafts, Outbox and Sent (made when
// missing), one .eml file a mail. A folder's entry identifier is its path.
class Mailbox {
public:
    // Throws MailError when the directory or one of its folders cannot be made.
    explicit Mailbox(const QString& root);

    const QString& root() const { return fRoot; }
    // The folders in the order the explorer lists them.
    static const QStringList& folderNames();
    QString folderPath(const QString& name) const;
    QString defaultFolder(MailFolderKind kind) const;
    // The folder's mails (full paths), by file name.
    QStringList mails(const QString& folderPath) const;
    // A new file name in the folder that no mail has yet ("mail-1.eml", "mail-2.eml", ...).
    QString newMailPath(const QString& folderPath) const;

private:
    QString fRoot;
};

} // namespace platform::office
