#pragma once

#include "addin/WordStore.h"
#include "sounds/AbstractPlaylist.h"

namespace tellora::addin {

// The control window's playlist in the word processor: not a folder but the one audio comment
// at the selection. It records a new comment for the selected words, deletes the current one and
// steps to the next or previous audio comment, moving the selection along.
class DocumentWrapper : public AbstractPlaylist {
public:
    // Over the active document of factory's program; the audio comment at the selection, when
    // there is one, becomes the sound.
    explicit DocumentWrapper(WordFactory* factory);

    QString getClassName() override { return QStringLiteral("DocumentWrapper"); }
    QString getModuleTitle() override { return QStringLiteral("Word"); }
    // A new comment sound for the selected words (append is not used).
    void doRecord(bool append) override;
    // Deletes the comment of the sound manager's current sound.
    void deleteSelected() override;
    bool next() override;
    bool previous() override;
    DragDropResultType importFile(const IFileInfoPtr& soundFile) override;
    bool getNextEnabled() override { return true; }
    bool getPreviousEnabled() override { return true; }

private:
    bool step(bool forward);
    // The selection in the main text; warns and gives null elsewhere.
    platform::com::ComPtr<IWordSelection> mainTextSelection(const QString& warning);

    WordFactory* fFactory;
};

} // namespace tellora::addin
