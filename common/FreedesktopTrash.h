#pragma once

#include "common/CommonExport.h"

#include <QString>

namespace tellora {

// The desktop's trash as freedesktop.org describes it: the user's trash in $XDG_DATA_HOME/Trash
// for files on the same file system, else the file system's own ".Trash-<uid>" at its top folder.
// Written here rather than through QFile::moveToTrash, because Qt 6.4 falls back to the current
// folder as a "trash" when the real one cannot be made.
class TELLORA_COMMON_EXPORT FreedesktopTrash {
public:
    // Moves path (a file or a link; never followed) into the trash with its .trashinfo record.
    // 0 when done, else an errno value; on failure the file stays where it was.
    static int moveToTrash(const QString& path);
};

} // namespace tellora
