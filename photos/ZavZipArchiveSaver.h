#pragma once

#include "photos/ZavArchiveSaver.h"

#include <memory>

namespace tellora {

class ZipWriter;

// Writes the entries into one zip archive, made at the first entry and written whole on close:
// the target exists only once the complete archive is there. An existing target is removed
// when the saver is made, so a saver that fails or is dropped before close leaves nothing
// under the target's name.
class ZavZipArchiveSaver : public ZavArchiveSaver {
public:
    // Creates the target's folder with its parents and removes an existing target.
    explicit ZavZipArchiveSaver(const IFileInfoPtr& targetFile);
    ~ZavZipArchiveSaver() override;

    QString saveFile(const IFileInfoPtr& aFile, const QString& filename, bool asMp3) override;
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
