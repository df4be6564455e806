#pragma once

#include "photos/PhotosExport.h"
#include "photos/ZavArchiveSaver.h"

#include <memory>

namespace tellora {

class ZipWriter;

// Writes the entries into one zip archive, made at the first entry and written whole on close:
// the target is replaced only once the complete archive is there. A saver that fails or is
// dropped before close leaves the target as it was: an existing archive untouched, or nothing.
class TELLORA_PHOTOS_EXPORT ZavZipArchiveSaver : public ZavArchiveSaver {
public:
    // Creates the target's folder with its parents; an existing target stays until close.
    explicit ZavZipArchiveSaver(const IFileInfoPtr& targetFile);
    ~ZavZipArchiveSaver() override;

    QString saveFile(const IFileInfoPtr& aFile, const QString& filename, bool asMp3) override;
    // Copied from the other archive while this one is written, never held whole in memory.
    QString saveEntryOf(const QString& archivePath, const QString& entryName) override;
    void close() override;

    ZipWriter& Zip();
    IFileInfoPtr TargetFile() const { return fTargetFile; }

protected:
    void writeEntry(const QString& storedName, const QByteArray& data) override;

private:
    std::unique_ptr<ZipWriter> fZip;
    IFileInfoPtr fTargetFile;
};

} // namespace tellora
