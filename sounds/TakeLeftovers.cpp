/*
 * Finds the largest non-empty hidden working file beside a target by matching the target's name
 * plus a six-character ending.
 */
#include "sounds/TakeLeftovers.h"

#include "common/FileInfo.h"

#include <QDir>
#include <QFileInfo>

namespace tellora::TakeLeftovers {

IFileInfoPtr unfinishedPartOf(const IFileInfoPtr& target)
{
    const QFileInfo info(target->FullName());
    const QString prefix = u'.' + info.fileName() + u'.';
    QFileInfo best;
    const QFileInfoList entries = QDir(info.absolutePath())
                                      .entryInfoList(QStringList { prefix + QStringLiteral("??????") },
                                          QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    // With candidates of 0, 4096 and 9000 bytes the one of 9000 wins; empty ones never do, and of
    // equal sizes the first listed stays.
    for (const QFileInfo& entry : entries) {
        if (entry.size() > 0 && (!best.exists() || entry.size() > best.size()))
            best = entry;
    }
    return best.exists() ? FileInfo::create(best.absoluteFilePath()) : nullptr;
}

} // namespace tellora::TakeLeftovers
