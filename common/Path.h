#pragma once

#include "common/CommonExport.h"
#include "common/IDirectoryInfo.h"

#include <QString>

namespace tellora {

// Path parts and joining. Paths use "/" only: a "\" is an ordinary character of a Linux name,
// also in the relative part given to combine. The one place where a "\" separates is a relative
// path stored in a photo show document, whose reader turns it into "/" itself.
class TELLORA_COMMON_EXPORT Path {
public:
    // The last component of path1 without everything from its last ".": a.zav.mp3 gives a.zav.
    static QString GetFileNameWithoutExtension(const QString& path1);
    // path2 taken as relative to path1 (expanded against the current folder): leading "../"
    // steps climb (never above "/"), the rest is appended. An empty part gives the other one.
    static QString combine(const QString& path1, const QString& path2);
    // From the last "." of the file name, with the dot; empty when there is none there.
    static QString getExtension(const QString& path1);
    static IDirectoryInfoPtr getParentDir(const QString& path1);
    static bool isPathRelative(const QString& path1);
    // Linux has no short names to expand: the path as given.
    static QString getLongPathName(const QString& path1);

    // The last component of a path, without a final "/"; empty for "" and "/".
    static QString lastComponent(const QString& path);
    // path expanded against the current folder, with "." and ".." steps and doubled or final
    // separators resolved; "" stays "".
    static QString fullPath(const QString& path);
};

} // namespace tellora
