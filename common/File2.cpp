/*
 * Passes copying, deleting and existence checks on plain paths to posix_files and FileInfo,
 * turning a failed copy into an EInOutError.
 */
#include "common/File2.h"

#include "common/EInOutError.h"
#include "common/FileInfo.h"
#include "common/PosixFiles.h"

namespace tellora {

namespace {
[[noreturn]] void copyFailed(const QString& source, const QString& target)
{
    throw EInOutError(QStringLiteral("Error copying ") + source + QStringLiteral(" to ") + target);
}
} // namespace

void File2::copy(const QString& source, const QString& target, bool failOnError)
{
    // The flag is inverted on the way: failOnError true means that copyFile may not replace the
    // target.
    if (!posix_files::copyFile(source, target, !failOnError, nullptr))
        copyFailed(source, target);
}

void File2::copyAsRenamed(const QString& source, const QString& target)
{
    if (!posix_files::copyAsRenamed(source, target, nullptr))
        copyFailed(source, target);
}

void File2::deleteFile(const QString& path)
{
    // Reports nothing when the file could not be removed.
    FileInfo::create(path)->deleteFile();
}

bool File2::exists(const QString& path)
{
    return posix_files::isFile(path);
}

} // namespace tellora
