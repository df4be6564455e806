/*
 * Stores entries as files in one folder: bytes go through writeEntry, while saveFile either
 * converts a sound straight into the folder or copies the file, both under names reserved through
 * the base class.
 */
#include "photos/ZavDirectoryArchiveSaver.h"

#include "common/EInOutError.h"
#include "common/File2.h"
#include "common/FileInfo.h"
#include "common/Translation.h"
#include "platform/files/WholeFileCommit.h"

#include <QSaveFile>

namespace tellora {

ZavDirectoryArchiveSaver::ZavDirectoryArchiveSaver(const IDirectoryInfoPtr& directory)
    : fDir(directory)
{
}

void ZavDirectoryArchiveSaver::writeEntry(const QString& storedName, const QByteArray& data)
{
    const IFileInfoPtr target = FileInfo::create(fDir, storedName);
    QSaveFile file(target->FullName());
    QString reason;
    if (!platform::files::saveWhole(file, data, &reason))
        throw EInOutError(translate("Cannot write the file %1: %2").arg(target->FullName(), reason));
}

QString ZavDirectoryArchiveSaver::saveFile(const IFileInfoPtr& aFile, const QString& filename, bool asMp3)
{
    const QString converted = convertedName(aFile, asMp3);
    if (!converted.isEmpty()) {
        // uniqueName and not storedNameFor, so a converted sound keeps its plain name even when
        // names are web-encoded; the name is reserved before the conversion starts.
        const QString stored = uniqueName(converted);
        convertSound(aFile, FileInfo::create(fDir, stored), asMp3);
        return stored;
    }
    const QString stored = storedNameFor(filename);
    const IFileInfoPtr target = FileInfo::create(fDir, stored);
    // A file already in the folder under its own name stays as it is.
    if (target->FullName() != aFile->FullName())
        File2::copy(aFile->FullName(), target->FullName(), false);
    // The name may be encoded or numbered, so callers record this one and not filename.
    return stored;
}

} // namespace tellora
