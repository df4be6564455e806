/*
 * Finds and names the files around a photo: the show last used, the spoken comment beside a
 * picture and free names for new files. The ties between files are names alone, so a comment
 * belongs to its photo through the shared base name. readPictureFolder gathers in one call what a
 * new show needs of a folder, and findComment can then search those names without listing the
 * folder again. The class keeps no state; settings and folders are read anew when asked.
 */
#include "photos/FotoUtils.h"

#include "common/AppProps.h"
#include "common/FileInfo.h"
#include "common/RegistryKey.h"
#include "common/SoundFiles.h"

#include <QDir>
#include <QFileInfo>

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
    // An empty text is what setMostRecentFotoFile stores for null, so a cleared entry and a
    // missing one both come back as null.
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

FotoUtils::PictureFolder FotoUtils::readPictureFolder(const QString& picture)
{
    PictureFolder folder;
    const QFileInfo named(picture);
    for (const QFileInfo& entry :
        named.absoluteDir().entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        if (isPhotoFile(FileInfo::create(entry.absoluteFilePath())))
            folder.photos << entry.absoluteFilePath();
    }
    // A picture that is hidden, gone or of another type is not in the listing, yet the show was
    // started on it: it goes to the front, outside the name order.
    if (!folder.photos.contains(named.absoluteFilePath()))
        folder.photos.prepend(named.absoluteFilePath());
    const IFileInfoPtr first = FileInfo::create(named.absoluteFilePath());
    first->Directory()->getFileNames(QStringLiteral("*.*"), folder.names, true);
    folder.showFile = createShowFile(first)->FullName();
    return folder;
}

} // namespace tellora
