#pragma once

#include "common/CommonExport.h"
#include "common/IDirectoryInfo.h"

#include <QString>

namespace tellora {

// Where the installation lies. The install folder is the parent of the folder that holds the
// running program (or, inside a host program, our shared library): build/ in the build tree,
// the installation's root once installed. It holds bin/ (Tellora, ZavViewRec, SwfPeek, ZavDiary),
// lib/ (our shared libraries), the update program "updater" and the data folders (sounds/profiles,
// skins, locale, resources).

// Found on first use and kept for the process.
TELLORA_COMMON_EXPORT IDirectoryInfoPtr programDirectory();
// Puts another folder in place of the install folder for the rest of the process; null goes back
// to the one of the running module. For tests that start stub programs from a bin/ of their own,
// and for hosts that know the installation better than the module's own path.
TELLORA_COMMON_EXPORT void setProgramDirectory(const IDirectoryInfoPtr& dir);

TELLORA_COMMON_EXPORT IDirectoryInfoPtr binDirectory();
TELLORA_COMMON_EXPORT IDirectoryInfoPtr libDirectory();
// A data folder inside the install folder, such as "sounds/profiles" or "skins".
TELLORA_COMMON_EXPORT IDirectoryInfoPtr dataDirectory(const QString& relativePath);
// A program of the suite in bin/ ("ZavViewRec", "SwfPeek", "ZavDiary", "Tellora").
TELLORA_COMMON_EXPORT IFileInfoPtr programFile(const QString& name);
// The update program in the install folder.
TELLORA_COMMON_EXPORT IFileInfoPtr updaterFile();
// Our MP3 encoder library (the be* interface over libmp3lame) in lib/.
TELLORA_COMMON_EXPORT IFileInfoPtr lameEncoderLibrary();

} // namespace tellora
