/*
 * Keeps a process-wide table from file path to attachment identity behind one mutex, and
 * separately hashes files with SHA-256. Each table method holds the lock for its whole body and
 * hands out copies, so threads can share the table. Hashing touches neither the table nor the
 * lock.
 */
#include "addin/AttachedFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <mutex>

namespace tellora::addin {

namespace {

struct Remembered {
    std::mutex lock;
    QHash<QString, AttachmentIdentity> identities;
};

Remembered& remembered()
{
    static Remembered files;
    return files;
}

} // namespace

void AttachedFiles::remember(const QString& path, const AttachmentIdentity& identity)
{
    Remembered& files = remembered();
    const std::lock_guard<std::mutex> held(files.lock);
    // A path already present has its identity replaced. Paths are compared as plain strings, so
    // another spelling of the same file is another key.
    files.identities.insert(path, identity);
}

std::optional<AttachmentIdentity> AttachedFiles::identityOf(const QString& path)
{
    Remembered& files = remembered();
    const std::lock_guard<std::mutex> held(files.lock);
    const auto found = files.identities.constFind(path);
    if (found == files.identities.cend())
        return std::nullopt;
    return *found;
}

void AttachedFiles::forget(const QString& path)
{
    Remembered& files = remembered();
    const std::lock_guard<std::mutex> held(files.lock);
    files.identities.remove(path);
}

std::vector<std::pair<QString, AttachmentIdentity>> AttachedFiles::all()
{
    Remembered& files = remembered();
    const std::lock_guard<std::mutex> held(files.lock);
    std::vector<std::pair<QString, AttachmentIdentity>> every;
    for (auto each = files.identities.cbegin(); each != files.identities.cend(); ++each)
        every.emplace_back(each.key(), each.value());
    return every;
}

QByteArray AttachedFiles::digestOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty file still gives a 32-byte digest, so an empty result means that opening or reading
    // failed.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

} // namespace tellora::addin
