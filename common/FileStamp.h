#pragma once

#include "common/CommonExport.h"
#include "platform/files/FileIdentity.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace tellora {

using platform::files::FileIdentity;

// Which version of a file was read: which file the name stood for (another file renamed into its
// place has another identity) and its size and time of last writing (a file rewritten or cut in
// place differs in one of these); a missing file has a stamp of its own (size -1).
struct TELLORA_COMMON_EXPORT FileStamp {
    FileIdentity identity;
    qint64 size = -1;
    qint64 modifiedNs = 0;

    bool operator==(const FileStamp&) const = default;

    // The file at path now (a symbolic link followed).
    static FileStamp of(const QString& path);
};

// Called with each path just before its stamp is taken, on the thread that takes it; for tests that
// hold a stamp as a share that stopped answering would. Empty for none.
TELLORA_COMMON_EXPORT void setFileStampHook(std::function<void(const QString& path)> hook);

// FileIdentity::of for a path as Qt spells it (never following a link).
TELLORA_COMMON_EXPORT FileIdentity fileIdentityOf(const QString& path);

} // namespace tellora
