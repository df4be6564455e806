#pragma once

#include "common/IDirectoryInfo.h"
#include "photos/PhotosExport.h"
#include "photos/ZavArchiveSaver.h"

namespace tellora {

// Writes the entries as plain files into a folder (the form an upload takes); a file of the
// same name there is replaced. The folder must exist.
class TELLORA_PHOTOS_EXPORT ZavDirectoryArchiveSaver : public ZavArchiveSaver {
public:
    explicit ZavDirectoryArchiveSaver(const IDirectoryInfoPtr& directory);

    QString saveFile(const IFileInfoPtr& aFile, const QString& filename, bool asMp3) override;

    IDirectoryInfoPtr Dir() const { return fDir; }

protected:
    void writeEntry(const QString& storedName, const QByteArray& data) override;

private:
    IDirectoryInfoPtr fDir;
};

} // namespace tellora
