#pragma once

#include "common/IFileInfo.h"

#include <QString>

namespace tellora::running_take {

// Whether the file is there and holds anything.
bool hasSound(const IFileInfoPtr& file);
// A file's name without its extension.
QString stemOf(const QString& name);
// A working WAV and its unprocessed companion go.
void deleteWorkingWav(const IFileInfoPtr& wav);
// Whether the file lies in the suite's private working folder (which goes when the program ends).
bool isInPrivateWorkingFolder(const IFileInfoPtr& file);
// A take stored into a working file of ours lives only in the document (the mail, the sheet) the
// office add-in put it into.
bool livesInDocument(const IFileInfoPtr& stored);

} // namespace tellora::running_take
