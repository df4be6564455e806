#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

namespace platform::office {

// What the user wants done with a file another program changed (or removed) since the office
// program read or last wrote it, when the office program is about to write it: replace it (that
// program's change is lost), save beside it under a new name (both are kept, the office program goes
// on with the new file), or write nothing.
enum class ChangedFileAnswer { Replace, SaveBeside, Cancel };

// Asks the user about file, to be saved beside it as beside. The host program asks in a box of its
// window (host/ChangedOnDisk.h); tests answer for the user.
using AskAboutChangedFile = std::function<ChangedFileAnswer(const QString& file, const QString& beside)>;

// A file another program changed since it was read, and nobody to ask whether to write over it:
// nothing was written.
class ChangedElsewhereError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A name in the folder of path that no file holds: "letter (2).docx", "letter (3).docx", ...
QString nameBeside(const QString& path);

// What to do with file, which another program changed since it was read: ask's answer; throws
// ChangedElsewhereError without anybody to ask.
ChangedFileAnswer answerForChangedFile(
    const QString& file, const QString& beside, const AskAboutChangedFile& ask);

// Saves model (a document, workbook or presentation; an unchanged one is not written): a file
// another program changed since it was read here is replaced, or saved beside, only as ask answers;
// false when nothing was written on the user's word. Throws ChangedElsewhereError without anybody to
// ask, and what the model's save throws.
template <class Model> bool saveAsAnswered(Model& model, const AskAboutChangedFile& ask)
{
    if (!model.saved() && model.changedOnDisk()) {
        const QString beside = nameBeside(model.fullName());
        switch (answerForChangedFile(model.fullName(), beside, ask)) {
        case ChangedFileAnswer::Cancel:
            return false;
        case ChangedFileAnswer::SaveBeside:
            model.saveAs(beside);
            return true;
        case ChangedFileAnswer::Replace:
            break;
        }
    }
    model.save();
    return true;
}

} // namespace platform::office
