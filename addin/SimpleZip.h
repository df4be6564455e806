#pragma once

#include "common/IFileInfo.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tellora::addin {

// A zip of files named by their paths relative to a base folder, as a presentation's export packs
// the presentation and the recordings beside it.
//
// The zip is written whole through a temporary file and a rename: a zip already at the name is
// replaced (never extended), and when anything fails it is left byte for byte as it was and no
// part-written zip is left behind.
class SimpleZip {
public:
    // zipFile: the zip to write; baseDir: the folder the stored names are relative to.
    SimpleZip(const QString& zipFile, const QString& baseDir);

    const QString& zipFileName() const { return fZipFile; }
    // Appends the file, by its full path, to those the zip will hold, in this order.
    void addFile(const IFileInfoPtr& file);
    // addFile for each; an empty list adds nothing.
    void addFiles(const std::vector<IFileInfoPtr>& files);
    // Writes the zip. A file below the base folder is stored under its path relative to it, any
    // other under its name alone, so that unpacking never writes outside the folder it unpacks
    // into. Throws EInOutError "Error writing zip file to <zip>" when a file cannot be read or the
    // zip cannot be written.
    void createZipFile();

private:
    QString fZipFile;
    QString fRoot;
    QStringList fFiles;
};

} // namespace tellora::addin
