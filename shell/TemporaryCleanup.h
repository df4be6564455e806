#pragma once

#include "shell/ShellExport.h"

#include <QDateTime>
#include <QString>

namespace tellora {

// Removes working files older than 36 hours when the program ends: in the working folders
// FotoMail and Email old files and old sub-folders, in Wav old files only. Symbolic links are
// removed as links and never followed; a file whose time cannot be read stays. Nothing is
// reported.
class TELLORA_SHELL_EXPORT TemporaryCleanup {
public:
    static void cleanTemporaryDirectories();
    // The same with now as the present (tests).
    static void cleanTemporaryDirectories(const QDateTime& now);
    // One folder: files (and links) last written before cutoff, and with subFolders the
    // sub-folders born before it, emptied of files and removed when nothing else is left in them.
    static void cleanFolder(const QString& folder, const QDateTime& cutoff, bool subFolders);
    // A working folder of ours that holds files only, removed now whatever its age: its files and
    // links first (links as links), then the folder. A folder that is a link, or one that holds
    // folders, stays.
    static void removeFolder(const QString& folder);
};

} // namespace tellora
