#pragma once

#include "addin/ExcelCommentWrapper.h"
#include "addin/ExcelStore.h"
#include "sounds/AbstractPlaylist.h"

#include <memory>

namespace tellora {
class SoundTrackFactory;
}

namespace tellora::addin {

// A playlist that follows the spreadsheet's active cell.
class ISheetWrapper : public virtual IPlaylist {
public:
    // Loads the active cell's audio note as the list's only sound, or empties the list.
    virtual void selectionChange() = 0;
};

// The control window's playlist in the spreadsheet: not a folder but the audio note of the active
// cell. It records a new note into a cell without one, deletes the cell's note and moves the
// active cell to the next or previous cell with an audio note (the spreadsheet's selection event
// then refreshes the list). A chart sheet has no usable cell: there every action finds nothing.
// Object-model failures are logged and count as no cell; only the refusal to record and a note
// that cannot be read reach the user.
class SheetWrapper : public AbstractPlaylist, public ISheetWrapper {
public:
    // Sounds are made by factory, whose store is an ExcelStore (the module's track factory when
    // null).
    explicit SheetWrapper(SoundTrackFactory* factory = nullptr);

    void selectionChange() override;
    // Adds the note to the active cell when it has none; false otherwise.
    bool addMurmexComment(const ExcelCommentWrapper& comment);
    // The active cell's audio note, or null.
    std::unique_ptr<ExcelCommentWrapper> getActiveMurmexComment();
    // Whether the active cell can take a new note; warns the user when not.
    bool canAddComment();

    QString getClassName() override { return QStringLiteral("SheetWrapper"); }
    QString getModuleTitle() override { return QStringLiteral("Excel"); }
    ITitleRendererPtr getTitleRenderer() override;
    // A note's sound is stored into the workbook when its take ends: a title typed later would
    // never reach it.
    bool getTitleEditEnabled() override { return false; }
    // Plays the active cell's audio note; the list stays as it is.
    void play() override;
    // A new note's take for the active cell (append is not used).
    void doRecord(bool append) override;
    // Deletes the active cell's note, whatever it holds, and marks the workbook unsaved.
    void deleteSelected() override;
    // The window's "Delete > Audio": the note is the sound, so it goes as with deleteSelected;
    // the file the list plays is only the note's decoded working copy.
    void deleteSoundFile() override { deleteSelected(); }
    // Select the nearest cell after (before) the active one, in row order, with an audio note.
    // Always false: the selection event brings the new sound.
    bool next() override;
    bool previous() override;
    DragDropResultType importFile(const IFileInfoPtr& soundFile) override;
    bool getNextEnabled() override { return true; }
    bool getPreviousEnabled() override { return true; }

private:
    // The usable active cell when it has no note; null otherwise, the user warned when asked.
    platform::com::ComPtr<IExcelRange> freeCell(bool warn);
    void step(bool forward);
    ISoundTrackPtr soundOf(const ExcelCommentWrapper& comment);

    SoundTrackFactory* fFactory;
    std::shared_ptr<ExcelStore> fStore;
};

} // namespace tellora::addin
