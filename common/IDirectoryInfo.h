#pragma once

#include "common/CommonExport.h"
#include "common/IFileInfo.h"

#include <QDateTime>
#include <QStringList>

namespace tellora {

enum TFileTimeKind { ftCreated = 0, ftLastWritten = 1, ftLastAccessed = 2 };

// A folder named by the program, as an immutable value like IFileInfo. Name patterns use "*" and
// "?" and match ignoring case, the way the stored patterns were written; "*.*" matches every name.
class TELLORA_COMMON_EXPORT IDirectoryInfo {
public:
    virtual ~IDirectoryInfo() = default;

    // The last component; "/" for the root.
    virtual QString Name() const = 0;
    // Without a trailing "/" (except the root itself).
    virtual QString FullName() const = 0;
    virtual bool Exists() const = 0;
    // Appends the names of matching files (links to files included; no folders, no sockets,
    // pipes or devices), dot files only when includeHidden. Sorted by name ignoring case.
    virtual void getFileNames(const QString& pattern, QStringList& sl, bool includeHidden) const = 0;
    // Deletes every matching entry that is not a folder (links are removed, never followed).
    // Counts every entry handled, also those whose deletion failed.
    virtual int deleteFiles(const QString& pattern) const = 0;
    // Appends the names of the sub-folders, dot folders only when includeHidden.
    virtual void getSubdirNames(QStringList& sl, bool includeHidden) const = 0;
    // Local time; invalid when the folder does not exist or is not a folder.
    virtual QDateTime getTimeInfo(TFileTimeKind timeKind) const = 0;
    // Same full name, case-sensitive. False for null.
    virtual bool equals(const IDirectoryInfoPtr& dir2) const = 0;
    // Null for the root.
    virtual IDirectoryInfoPtr Parent() const = 0;
    // Creates the folder and every missing folder above it; silent on failure.
    virtual void createDirectories() const = 0;
    // The first free name of prefix+extension, prefix+separator+"1"+extension, ... (not created).
    virtual IFileInfoPtr nextSequentialFilename(
        const QString& prefix, const QString& extension, const QString& separator) const = 0;
    // A new sub-folder prefix+n (n random below 9999999), created with its parents.
    virtual IDirectoryInfoPtr uniqueSubdir(const QString& prefix) const = 0;
    // prefix+extension when free, else prefix+"."+n+extension with n random below 9999 (not
    // created).
    virtual IFileInfoPtr uniqueFileName(const QString& prefix, const QString& extension) const = 0;
    // This folder relative to rootDir with a trailing "/" ("b/c/"); empty for rootDir itself;
    // "../" steps for a folder outside rootDir.
    virtual QString getRelativePath(const IDirectoryInfoPtr& rootDir) const = 0;
};

} // namespace tellora
