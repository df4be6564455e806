#include "photos/FotoUtils.h"

#include "common/AppProps.h"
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
    // A name the settings cannot remember was told once by the settings; the show is saved or
    // opened all the same.
    AppProps::setFotoFile(aFile ? aFile->FullName() : QString());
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
