/*
 * Keeps the install folder in one process-wide pointer, filled on first use, and derives the other
 * folders and program files from it. Those are built anew on each call, so a folder set through
 * setProgramDirectory counts from the next call on.
 */
#include "common/ProgramFolders.h"

#include "common/DirectoryInfo.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"

#include <mutex>

#ifndef TELLORA_LAME_LIBRARY_NAME
#define TELLORA_LAME_LIBRARY_NAME "libtellora-lame.so"
#endif

namespace tellora {

namespace {
// Guards gProgramDirectory. It is not recursive, so code that holds it must not call
// programDirectory.
std::mutex gMutex;
IDirectoryInfoPtr gProgramDirectory;
} // namespace

IDirectoryInfoPtr programDirectory()
{
    std::lock_guard lock(gMutex);
    if (!gProgramDirectory)
        gProgramDirectory = SystemInfo::getProgramFilesFolder();
    if (!gProgramDirectory) // no module path at all: the current folder is the best guess left
        gProgramDirectory = DirectoryInfo::create(QString());
    return gProgramDirectory;
}

void setProgramDirectory(const IDirectoryInfoPtr& dir)
{
    std::lock_guard lock(gMutex);
    // A null dir empties the pointer, which makes the next programDirectory call look the folder
    // up again.
    gProgramDirectory = dir;
}

IDirectoryInfoPtr binDirectory()
{
    return DirectoryInfo::create(programDirectory(), QStringLiteral("bin"));
}

IDirectoryInfoPtr libDirectory()
{
    return DirectoryInfo::create(programDirectory(), QStringLiteral("lib"));
}

IDirectoryInfoPtr dataDirectory(const QString& relativePath)
{
    return DirectoryInfo::create(programDirectory(), relativePath);
}

IFileInfoPtr programFile(const QString& name)
{
    return FileInfo::create(binDirectory(), name);
}

IFileInfoPtr updaterFile()
{
    return FileInfo::create(programDirectory(), QStringLiteral("updater"));
}

IFileInfoPtr lameEncoderLibrary()
{
    return FileInfo::create(libDirectory(), QStringLiteral(TELLORA_LAME_LIBRARY_NAME));
}

} // namespace tellora
