#include "sounds/TakeJournal.h"

#include "common/SystemInfo.h"

#include <QDir>

namespace tellora::TakeJournal {

QString takesFolder()
{
    const IDirectoryInfoPtr data = SystemInfo::getSpecialFolder(26);
    const QString folder = (data ? data->FullName() : QDir::homePath()) + QStringLiteral("/Tellora/Takes");
    QDir().mkpath(folder);
    return folder;
}

void keepStoredTakesForNextStart()
{
}

} // namespace tellora::TakeJournal
