#include "photos/FotoUtils.h"

#include "common/ERegistryException.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/RegistryKey.h"
#include "common/SoundFiles.h"

namespace tellora {

namespace {

const QString kPathsKey = QStringLiteral("Software\\Brellion\\Tellora\\Paths");
const QString kFotoFile = QStringLiteral("FotoFile");

} // namespace

IFileInfoPtr FotoUtils::getMostRecentFotoFile()
{
    auto key = RegistryKey::CurrentUser(true);
    if (!key->openSubKey(kPathsKey, false))
        return nullptr;
    const QString path = key->getStringValue(kFotoFile);
    return path.isEmpty() ? nullptr : FileInfo::create(path);
}

void FotoUtils::setMostRecentFotoFile(const IFileInfoPtr& aFile)
{
    const Exception failure(QStringLiteral(
        "Unable to create registry entry for: HKCU\\Software\\Brellion\\Tellora\\Paths:FotoFile"));
    auto key = RegistryKey::CurrentUser(false);
    if (!key->openSubKey(kPathsKey, true))
        throw failure;
    try {
        key->setStringValue(kFotoFile, aFile ? aFile->FullName() : QString());
    } catch (const ERegistryException&) {
        throw failure;
    }
}

bool FotoUtils::isPhotoFile(const IFileInfoPtr& file)
{
    return isImageFile(file);
}

QString FotoUtils::photoBaseName(const IFileInfoPtr& photo)
{
    return photo->nameWithoutZavExtension();
}

QString FotoUtils::findComment(const IFileInfoPtr& photo, const QStringList& names)
{
    const QString base = photoBaseName(photo) + u'.';
    for (const QString& name : names) {
        // The base name must end where the name has a point: a longer name that merely begins
        // with it belongs to another photo.
        if (name.startsWith(base)
            && isSoundExtension(FileInfo::create(photo->Directory(), name)->Extension()))
            return name;
    }
    return {};
}

IFileInfoPtr FotoUtils::newCommentFile(const IFileInfoPtr& photo, const QString& extension)
{
    return photo->Directory()->uniqueFileName(photoBaseName(photo), extension);
}

IFileInfoPtr FotoUtils::createShowFile(const IFileInfoPtr& firstPhoto)
{
    return firstPhoto->Directory()->nextSequentialFilename(
        QStringLiteral("audio-show"), QStringLiteral(".zav"), QString());
}

} // namespace tellora
