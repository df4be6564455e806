#pragma once

#include "platform/office/om/ChangedFileSave.h"

#include <QString>

class QWidget;

namespace platform::office {

// Asks the user about file (to be saved beside it as beside) in a box named "changedOnDisk", its
// buttons named "replace" and "saveBeside" and Cancel (see ChangedFileAnswer). The program asks
// through this; tests install an answer of their own (see OfficeHostWindow and MailPane).
ChangedFileAnswer askAboutChangedFile(QWidget* parent, const QString& file, const QString& beside);

} // namespace platform::office
