#include "sounds/takes/TakeLeftovers.h"

#include "common/FileInfo.h"
#include "platform/files/InProgressFile.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace tellora::TakeLeftovers {

IFileInfoPtr unfinishedPartOf(const IFileInfoPtr& target)
{
    const std::string copyMark = ".copy-";
    std::filesystem::path best;
    std::uintmax_t bestSize = 0;
    for (const std::filesystem::path& file :
        platform::files::abandonedBeside(QFile::encodeName(target->FullName()).toStdString())) {
        if (file.filename().string().find(copyMark) != std::string::npos)
            continue; // a copy of a whole file, not a take
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (!error && size > bestSize) {
            best = file;
            bestSize = size;
        }
    }
    return best.empty() ? nullptr : FileInfo::create(QFile::decodeName(best.c_str()));
}

QStringList removeAbandoned(const QString& folder)
{
    QStringList removed;
    for (const std::filesystem::path& file :
        platform::files::abandonedIn(QFile::encodeName(folder).toStdString())) {
        const QString path = QFile::decodeName(file.c_str());
        if (QFile::remove(path))
            removed << path;
    }
    return removed;
}

} // namespace tellora::TakeLeftovers
