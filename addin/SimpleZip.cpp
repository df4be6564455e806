/*
 * Collects absolute file paths, then reads each file whole into memory and passes it to a
 * ZipWriter under a name worked out against the base folder. Adding a file checks nothing on disk:
 * a missing one shows up when createZipFile tries to open it.
 */
#include "addin/SimpleZip.h"

#include "common/EInOutError.h"
#include "common/Translation.h"
#include "common/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tellora::addin {

SimpleZip::SimpleZip(const QString& zipFile, const QString& baseDir)
    : fZipFile(QFileInfo(zipFile).absoluteFilePath())
    , fRoot(QDir(baseDir).absolutePath())
{
}

void SimpleZip::addFile(const IFileInfoPtr& file)
{
    // A null entry is skipped, so a list with gaps can be added as it is.
    if (file)
        fFiles << QFileInfo(file->FullName()).absoluteFilePath();
}

void SimpleZip::addFiles(const std::vector<IFileInfoPtr>& files)
{
    for (const IFileInfoPtr& file : files)
        addFile(file);
}

void SimpleZip::createZipFile()
{
    const QString failed = translate("Error writing zip file to %1").arg(fZipFile);
    try {
        ZipWriter zip(fZipFile);
        const QDir root(fRoot);
        for (const QString& path : fFiles) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw EInOutError(failed);
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw EInOutError(failed);
            const QString relative = root.relativeFilePath(path);
            // With the base C:/talks, C:/talks/a/b.mp3 is stored as a/b.mp3, while C:/other/c.mp3
            // gives ../other/c.mp3 and is stored as c.mp3. A file on another drive has no relative
            // path and stays absolute.
            const bool below = !relative.startsWith(QLatin1String("../")) && relative != QLatin1String("..")
                && !QFileInfo(relative).isAbsolute();
            zip.add(below ? relative : QFileInfo(path).fileName(), bytes);
        }
        zip.close();
    } catch (const EInOutError&) {
        throw EInOutError(failed);
    }
}

} // namespace tellora::addin
