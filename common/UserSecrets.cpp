#include "common/UserSecrets.h"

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
        if (::fchmod(fd, 0600) != 0)
            return false;
        return platform::files::writeAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    });
}

} // namespace

QString UserSecrets::fallbackFile(const QString& name)
{
    const std::filesystem::path hive
        = platform::registry::Registry::hiveFile(platform::registry::Hive::CurrentUser);
    return QFile::decodeName(
        QByteArray::fromStdString((hive.parent_path() / (name.toStdString() + ".secret")).string()));
}

QString UserSecrets::read(const QString& name)
{
    if (const std::optional<std::string> kept = platform::secrets::lookup(keyOf(name));
        kept && !kept->empty())
        return QString::fromStdString(*kept);
    QFile file(fallbackFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool UserSecrets::write(const QString& name, const QString& value)
{
    const std::string key = keyOf(name);
    const bool inStore = value.isEmpty()
        ? platform::secrets::clear(key)
        : platform::secrets::store(
            key, QStringLiteral("Tellora: %1").arg(name).toStdString(), value.toStdString());
    if (inStore)
        return writeFallback(name, {}); // no copy left behind in the file
    return writeFallback(name, value.toUtf8());
}

} // namespace tellora
