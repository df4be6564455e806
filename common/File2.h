#pragma once

#include "common/CommonExport.h"

#include <QString>

namespace tellora {

// File operations on plain paths.
class TELLORA_COMMON_EXPORT File2 {
public:
    // Copies source to target; with failOnError an existing target makes the copy fail, without
    // it the target is replaced. The target is written through a temporary file and a rename, so
    // a failed copy leaves an old target as it was; a file is never copied onto itself. Any
    // failure throws EInOutError "Error copying <source> to <target>".
    static void copy(const QString& source, const QString& target, bool failOnError);
    // A rename made by copying: copies source to target, which must not exist, as the same file
    // under a new name, keeping source's owner, group (where the process may give them) and
    // mode; the caller removes source once the copy is complete. Throws EInOutError as copy.
    static void copyAsRenamed(const QString& source, const QString& target);
    // As IFileInfo::deleteFile on the path.
    static void deleteFile(const QString& path);
    // A file (not a folder) is there.
    static bool exists(const QString& path);
};

} // namespace tellora
