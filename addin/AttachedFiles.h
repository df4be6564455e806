#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace tellora::addin {

// Which attachment of a mail one of the add-in's files stands for: the name the attachment
// carries, a digest of its bytes and its place among the mail's attachments (from 1), as the
// add-in read or attached it. A mail may carry two attachments of one name: their bytes tell them
// apart, and of two of one name and the same bytes the one nearer that place is it.
struct AttachmentIdentity {
    QString name;
    QByteArray digest;
    int place = 0;
};

// The attachments the add-in's files stand for in this process, by the file's path: the working
// copy of an attachment read from a mail, a take attached to one, a photo attached as a copy.
// Editing the file later edits that attachment and no other, whatever names the mail holds.
class AttachedFiles {
public:
    static void remember(const QString& path, const AttachmentIdentity& identity);
    static std::optional<AttachmentIdentity> identityOf(const QString& path);
    static void forget(const QString& path);
    // Every file remembered, with its identity.
    static std::vector<std::pair<QString, AttachmentIdentity>> all();

    // A digest of the file's bytes; empty when it cannot be read.
    static QByteArray digestOf(const QString& path);
};

} // namespace tellora::addin
