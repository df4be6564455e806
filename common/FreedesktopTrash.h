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
    // 0 when done, else an errno value; on failure the file stays where it was. A negative value
    // (minus the errno value) says the trash itself could not be used: the disk that holds the
    // file has no usable trash (none can be made, its name is taken by a file, it is read-only).
    static int moveToTrash(const QString& path);
};

} // namespace tellora
