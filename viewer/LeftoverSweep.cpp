#include "viewer/LeftoverSweep.h"

#include "sounds/takes/TakeLeftovers.h"

#include <QFileInfo>
#include <thread>

namespace tellora::leftover_sweep {

QString folderOf(const QStringList& arguments)
{
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return {};
    return QFileInfo(arguments.first()).absolutePath();
}

void start(const QString& folder)
{
    if (folder.isEmpty())
        return;
    // Let go of: the program ends without waiting for a folder that does not answer.
    std::thread([folder] { TakeLeftovers::removeAbandoned(folder); }).detach();
}

} // namespace tellora::leftover_sweep
