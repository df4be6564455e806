#pragma once

#include "common/CommonExport.h"
#include "common/IDirectoryInfo.h"

namespace tellora {

class TELLORA_COMMON_EXPORT DirectoryInfo final : public IDirectoryInfo {
public:
    // "" is the current folder; a relative name is expanded against it; "/" stays "/".
    static IDirectoryInfoPtr create(const QString& filename);
    // Path::combine(dir->FullName(), offset); "\" in offset separates.
    static IDirectoryInfoPtr create(const IDirectoryInfoPtr& dir, const QString& offset);

    QString Name() const override;
    QString FullName() const override { return fFullname; }
    bool Exists() const override;
    void getFileNames(const QString& pattern, QStringList& sl, bool includeHidden) const override;
    int deleteFiles(const QString& pattern) const override;
    void getSubdirNames(QStringList& sl, bool includeHidden) const override;
    QDateTime getTimeInfo(TFileTimeKind timeKind) const override;
    bool equals(const IDirectoryInfoPtr& dir2) const override;
    IDirectoryInfoPtr Parent() const override;
    void createDirectories() const override;
    IFileInfoPtr nextSequentialFilename(
        const QString& prefix, const QString& extension, const QString& separator) const override;
    IDirectoryInfoPtr uniqueSubdir(const QString& prefix) const override;
    IFileInfoPtr uniqueFileName(const QString& prefix, const QString& extension) const override;
    QString getRelativePath(const IDirectoryInfoPtr& rootDir) const override;

    // Windows-style name patterns: "*" any run, "?" one character, everything else literal,
    // ignoring case; "*.*" matches every name, also one without a dot.
    static bool matchesPattern(const QString& name, const QString& pattern);

    struct PrivateTag { };
    DirectoryInfo(PrivateTag, QString fullName);

private:
    QString childPath(const QString& name) const;

    QString fFullname;
};

} // namespace tellora
