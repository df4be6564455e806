/*
 * Keeps a secret in the desktop's store, or in a private file when the store does not take it. A
 * mark in the settings, one for each name, decides which of the two counts: while it is set, read
 * answers from the file and tries again to bring the store up to date; otherwise the store is
 * asked first and the file is the second choice. A value the store took is removed from the file.
 */
#include "common/UserSecrets.h"

#include "common/AppProps.h"

#include "platform/files/ByteCopy.h"
#include "platform/files/WholeFileCommit.h"
#include "platform/registry/Registry.h"
#include "platform/secrets/DesktopSecrets.h"

#include <QFile>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tellora {

namespace {

std::string keyOf(const QString& name)
{
    return QStringLiteral("Tellora/%1").arg(name).toStdString();
}

// Empty bytes remove the file; one that is not there counts as removed.
bool writeFallback(const QString& name, const QByteArray& bytes)
{
    const std::filesystem::path file = QFile::encodeName(UserSecrets::fallbackFile(name)).toStdString();
    if (bytes.isEmpty()) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        return !ec;
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return platform::files::writeWhole(file, true, [&](int fd) {
        // The mode is narrowed before the first byte goes in, so the secret is not readable by
        // others even while it is written.
        if (::fchmod(fd, 0600) != 0)
            return false;
        return platform::files::writeAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    });
}

QString readFallback(const QString& name)
{
    QFile file(UserSecrets::fallbackFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// A write that did not reach the store leaves a mark in the settings (no secret in it): what the
// store still holds is older than the file's value, or than the value's drop.
QString storeBehindKey()
{
    return AppProps::subKey(QStringLiteral("Secrets"));
}

bool storeIsBehind(const QString& name)
{
    return AppProps::hasProperty(storeBehindKey(), name);
}

void markStoreBehind(const QString& name, bool behind)
{
    if (behind)
        AppProps::setStringProperty(storeBehindKey(), name, QStringLiteral("1"));
    else if (storeIsBehind(name))
        AppProps::deleteProperty(storeBehindKey(), name);
}

platform::secrets::Wait storeWait()
{
    return { std::chrono::duration_cast<std::chrono::milliseconds>(UserSecrets::kStoreBound), {} };
}

// Puts value (or its drop) in the store; true when the store took it.
bool putInStore(const QString& name, const QString& value)
{
    const std::string key = keyOf(name);
    return value.isEmpty()
        ? platform::secrets::clear(key, storeWait())
        : platform::secrets::store(
            key, QStringLiteral("Tellora: %1").arg(name).toStdString(), value.toStdString(), storeWait());
}

} // namespace

QString UserSecrets::fallbackFile(const QString& name)
{
    const std::filesystem::path hive
        = platform::registry::Registry::hiveFile(platform::registry::Hive::CurrentUser);
    return QFile::decodeName(
        QByteArray::fromStdString((hive.parent_path() / (name.toStdString() + ".secret")).string()));
}

bool UserSecrets::mayWaitForStore()
{
    return platform::secrets::mayBeAsked();
}

QString UserSecrets::read(const QString& name)
{
    if (storeIsBehind(name)) {
        // No file here means the value was dropped while the store was out of reach: newest is
        // empty, and putInStore then clears the old value.
        const QString newest = readFallback(name);
        if (putInStore(name, newest)) {
            writeFallback(name, {}); // no copy left behind in the file
            markStoreBehind(name, false);
        }
        return newest;
    }
    // An empty value in the store counts as none, and the file is read.
    if (const std::optional<std::string> kept = platform::secrets::lookup(keyOf(name), storeWait());
        kept && !kept->empty())
        return QString::fromStdString(*kept);
    return readFallback(name);
}

bool UserSecrets::write(const QString& name, const QString& value)
{
    if (putInStore(name, value)) {
        // The mark goes before the file: left set, it would make the next read prefer the file to
        // the store.
        markStoreBehind(name, false);
        return writeFallback(name, {}); // no copy left behind in the file
    }
    const bool kept = writeFallback(name, value.toUtf8());
    // Marked only when the file has the value: otherwise the next read would put an older one, or
    // none, in the store.
    if (kept)
        markStoreBehind(name, true);
    return kept;
}

} // namespace tellora
