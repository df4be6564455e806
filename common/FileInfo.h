#pragma once

#include "common/CommonExport.h"
#include "common/IFileInfo.h"

namespace tellora {

class TELLORA_COMMON_EXPORT FileInfo final : public IFileInfo {
public:
    // filename expanded to a full path against the current folder.
    static IFileInfoPtr create(const QString& filename);
    // Path::combine(dir->FullName(), offset), not expanded further; "\" in offset separates.
    static IFileInfoPtr create(const IDirectoryInfoPtr& dir, const QString& offset);

    QString Name() const override { return fName; }
    QString FullName() const override { return fFullName; }
    bool Exists() const override;
    QString Extension() const override;
    QString ZavExtension() const override;
    IFileInfoPtr withZavExtension(const QString& ext) const override;
    QString nameWithoutZavExtension() const override;
    qint64 Length() const override;
    IDirectoryInfoPtr Directory() const override;
    void deleteFile() const override;
    int recycle() const override;
    bool move(const IFileInfoPtr& target, bool overwrite) const override;
    QString mimetype() const override;
    bool equals(const IFileInfoPtr& obj) const override;
    bool isInUse(bool checkWrite, bool checkExecute) const override;

    struct PrivateTag { };
    FileInfo(PrivateTag, QString fullName);

private:
    // Length of ".zav" + last extension when the name carries the double extension, else 0.
    qsizetype zavExtensionLength() const;

    QString fName;
    QString fFullName;
};

// "Can not move the file to the trash: <path> (<reason>)." for the value of a failed recycle, with
// the words that the disk has no usable trash where that is why, and that the file stays.
TELLORA_COMMON_EXPORT QString trashFailureText(const QString& path, int error);
// Moves file into the desktop's trash; when it cannot go there it stays where it is and the
// failure goes to ErrorHandler as an error. True when the file went or was not there at all.
TELLORA_COMMON_EXPORT bool recycleOrReport(const IFileInfoPtr& file);

} // namespace tellora
