/*
 * Maps a mail store onto plain directories and keeps no index: each listing and each new name is
 * worked out from the disk. The constructor makes the folders that defaultFolder's paths lead to,
 * so its callers need not make them.
 */
#include "platform/office/eml/Mailbox.h"

#include "platform/office/eml/MailMessage.h"

#include <QDir>
#include <QFileInfo>

namespace platform::office {

Mailbox::Mailbox(const QString& root)
    : fRoot(QDir(root).absolutePath())
{
    for (const QString& name : folderNames())
        if (!QDir().mkpath(folderPath(name)))
            throw MailError("the mail folder " + folderPath(name).toStdString() + " cannot be made");
}

const QStringList& Mailbox::folderNames()
{
    static const QStringList names { QStringLiteral("Inbox"), QStringLiteral("Drafts"),
        QStringLiteral("Outbox"), QStringLiteral("Sent") };
    return names;
}

QString Mailbox::folderPath(const QString& name) const
{
    return fRoot + QLatin1Char('/') + name;
}

QString Mailbox::defaultFolder(MailFolderKind kind) const
{
    switch (kind) {
    case MailFolderKind::Outbox:
        return folderPath(QStringLiteral("Outbox"));
    case MailFolderKind::Sent:
        return folderPath(QStringLiteral("Sent"));
    case MailFolderKind::Inbox:
        return folderPath(QStringLiteral("Inbox"));
    case MailFolderKind::Drafts:
        return folderPath(QStringLiteral("Drafts"));
    }
    // Reached only by a number cast to the enum that names none of the four folders.
    return {};
}

QStringList Mailbox::mails(const QString& folderPath) const
{
    QStringList found;
    const QDir folder(folderPath);
    for (const QFileInfo& file : folder.entryInfoList({ QStringLiteral("*.eml") }, QDir::Files, QDir::Name))
        found << file.absoluteFilePath();
    return found;
}

QString Mailbox::newMailPath(const QString& folderPath) const
{
    // Takes the lowest free number: with mail-1 and mail-3 there, the answer is mail-2. Nothing is
    // created, so a second call before the file is written answers the same path.
    for (int n = 1;; ++n) {
        const QString path = folderPath + QStringLiteral("/mail-%1.eml").arg(n);
        if (!QFileInfo::exists(path))
            return path;
    }
}

} // namespace platform::office
