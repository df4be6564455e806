#pragma once

#include "platform/com/HResult.h"

// What a Save member of the office programs' objects (a document, workbook, presentation or mail)
// answers when another program changed the file since the office program read or last wrote it and
// nobody could be asked whether to write over that program's change: nothing was written. When the
// user was asked and kept that program's change, Save answers E_ABORT.
inline constexpr HRESULT kChangedElsewhere = makeHResult(0x80040109u);
