#pragma once

#include "common/CommonExport.h"
#include "common/IDirectoryInfo.h"

#include <QString>

namespace tellora {

// Where the user's and the system's folders are, and the program's private working files.
//
// Working files live in "<temp>/Tellora-<uid>/…" (<temp> = QDir::tempPath()): callers name the
// sub-folder the Windows way, "Tellora\Wav", and get "<temp>/Tellora-<uid>/Wav". The private
// folder is made with mode 0700; a folder of that name that is a symbolic link, not a folder or
// owned by another user is refused with an Exception, because anyone can plant names in <temp>.
class TELLORA_COMMON_EXPORT SystemInfo {
public:
    // The folder of a shell special-folder number (CSIDL) on this desktop: 0 and 16 the desktop,
    // 5 and 46 documents, 13/53 music, 14/55 videos, 39/54 pictures, 26, 28 and 35 application
    // data (XDG data home), 32 the cache, 40 the home folder, 38 and 42 the install root. Null
    // for numbers that have no folder here.
    static IDirectoryInfoPtr getSpecialFolder(int folderId);
    static IDirectoryInfoPtr getSpecialFolderOld(int folderId);
    // Documents; kept once found, asked again while it cannot be found.
    static IDirectoryInfoPtr MyDocuments();
    // QDir::tempPath(), kept for the life of the process.
    static IDirectoryInfoPtr TempDir();

    // A new, empty file prefix+extension in the working sub-folder subDir (made when missing),
    // or prefix.<n>+extension when that name is taken; with an empty subDir in TempDir itself.
    // A name too long for the file system (255 bytes, less room for a number and for the
    // temporary file a writer replaces it through) keeps its extension and loses the end of its
    // prefix. The file is created exclusively (O_CREAT|O_EXCL, mode
    // 0600) and belongs to the caller: writers must replace it, not refuse an existing target. Throws when
    // nothing can be created.
    static IFileInfoPtr getTemporaryFile(
        const QString& subDir, const QString& prefix, const QString& extension);
    // filename's own stem and last extension ("greeting.jpg"); only its last component counts.
    static IFileInfoPtr getTemporaryFile(const QString& subDir, const QString& filename);

    // The working folder for subDir ("Tellora\Wav" or "Tellora/Wav"), created with its parents
    // inside the private folder; a subDir that does not begin with "Tellora" lands inside the
    // private folder too. Empty subDir gives TempDir. ".." steps are refused.
    static IDirectoryInfoPtr getWorkingDir(const QString& subDir);

    // The install root: the parent of the folder holding the running program (or the shared
    // library this code is linked into).
    static IDirectoryInfoPtr getProgramFilesFolder();
    static QString getWindowsSystemDir();
    // The host name, at most 15 characters.
    static QString getComputerName();
};

} // namespace tellora
