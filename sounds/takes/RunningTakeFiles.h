#pragma once

#include "common/IFileInfo.h"

#include <QString>

namespace tellora::running_take {

// Whether the file is there and holds anything.
bool hasSound(const IFileInfoPtr& file);
// A file's name without its extension.
QString stemOf(const QString& name);

} // namespace tellora::running_take
