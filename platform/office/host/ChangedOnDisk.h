#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform::office {

// What the user wants done with a file another program changed (or removed) since the office
// program read or last wrote it, when the office program is about to write it: replace it (that
// program's change is lost), save beside it under a new name (both are kept, the window goes on
// with the new file), or write nothing.
enum class ChangedFileAnswer { Replace, SaveBeside, Cancel };

// Asks the user about file (to be saved beside it as beside) in a box named "changedOnDisk", its
// buttons named "replace" and "saveBeside" and Cancel. Programs ask through this; tests install an
// answer of their own (see OfficeHostWindow and MailPane).
using AskAboutChangedFile = std::function<ChangedFileAnswer(const QString& file, const QString& beside)>;
ChangedFileAnswer askAboutChangedFile(QWidget* parent, const QString& file, const QString& beside);

// A name in the folder of path that no file holds: "letter (2).docx", "letter (3).docx", ...
QString nameBeside(const QString& path);

} // namespace platform::office
