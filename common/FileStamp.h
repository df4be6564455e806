#pragma once

#include "common/CommonExport.h"

#include <QString>
#include <QtGlobal>

namespace tellora {

// Which version of a file was read: a file replaced since (another file renamed into its place),
// rewritten or cut differs in one of these; a missing file has a stamp of its own (size -1).
struct TELLORA_COMMON_EXPORT FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;

    bool operator==(const FileStamp&) const = default;

    // The file at path now (a symbolic link followed).
    static FileStamp of(const QString& path);
};

} // namespace tellora
