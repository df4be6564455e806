/*
 * Turns files and ready-made bytes into zip entries through one shared ZipWriter. Each save
 * settles the stored name, hands over the bytes and answers that name, so callers can refer to the
 * entry. Sounds that need another format take a detour through a temporary file. close follows the
 * last entry.
 */
#include "photos/ZavZipArchiveSaver.h"

#include "common/EInOutError.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/ZipWriter.h"
#include "photos/ZavArchive.h"

#include <QFile>

namespace tellora {

namespace {

QByteArray readWhole(const IFileInfoPtr& file)
{
    QFile in(file->FullName());
    if (!in.open(QIODevice::ReadOnly))
        throw EInOutError(translate("Cannot read the file %1: %2").arg(file->FullName(), in.errorString()));
    QByteArray data = in.readAll();
    // readAll cannot report a failure itself; without this check a read broken off half way would
    // be stored as a shortened entry.
    if (in.error() != QFileDevice::NoError)
        throw EInOutError(translate("Cannot read the file %1: %2").arg(file->FullName(), in.errorString()));
    return data;
}

} // namespace

ZavZipArchiveSaver::ZavZipArchiveSaver(const IFileInfoPtr& targetFile)
    : fTargetFile(targetFile)
{
    // The target stays as it is until close writes the new archive over it.
    fTargetFile->Directory()->createDirectories();
}

ZavZipArchiveSaver::~ZavZipArchiveSaver() = default;

ZipWriter& ZavZipArchiveSaver::Zip()
{
    if (!fZip)
        fZip = std::make_unique<ZipWriter>(fTargetFile->FullName());
    return *fZip;
}

void ZavZipArchiveSaver::writeEntry(const QString& storedName, const QByteArray& data)
{
    Zip().add(storedName, data);
}

QString ZavZipArchiveSaver::saveFile(const IFileInfoPtr& aFile, const QString& filename, bool asMp3)
{
    const QString converted = convertedName(aFile, asMp3);
    // An empty converted name means no conversion: the bytes go in unchanged under a name made
    // from filename, which the conversion path below does not use.
    if (converted.isEmpty()) {
        const QString stored = storedNameFor(filename);
        Zip().add(stored, readWhole(aFile));
        return stored;
    }
    const QString stored = uniqueName(converted);
    const IFileInfoPtr work = SystemInfo::getTemporaryFile(ZavArchive::kWorkingFolder, converted);
    try {
        convertSound(aFile, work, asMp3);
        Zip().add(stored, readWhole(work));
    } catch (...) {
        // The working file goes on failure too, and the rethrow passes the original exception on.
        work->deleteFile();
        throw;
    }
    work->deleteFile();
    return stored;
}

QString ZavZipArchiveSaver::saveEntryOf(const QString& archivePath, const QString& entryName)
{
    const QString stored = uniqueName(entryName);
    Zip().addEntryOf(stored, archivePath, entryName);
    return stored;
}

void ZavZipArchiveSaver::close()
{
    // With no entry saved, Zip() makes the writer here, so fZip is not null.
    Zip().close();
}

} // namespace tellora
