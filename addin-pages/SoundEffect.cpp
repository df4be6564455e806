#include "addin-pages/SoundEffect.h"

#include "common/DirectoryInfo.h"
#include "common/SystemInfo.h"

#include <QDir>

namespace tellora {

namespace {
constexpr int kApplicationData = 26;
}

IDirectoryInfoPtr SoundEffect::getEffectsDir()
{
    const IDirectoryInfoPtr appData = SystemInfo::getSpecialFolder(kApplicationData);
    const QString path = appData->FullName() + QStringLiteral("/Tellora/Sounds");
    QDir().mkpath(path);
    return DirectoryInfo::create(path);
}

} // namespace tellora
