/*
 * Keeps a one-sound playlist in step with the active cell's note, and records, deletes, imports
 * and steps between notes. Cells come from the shared ExcelStore, and notes are decoded by
 * ExcelCommentWrapper into working files that the factory wraps as sounds. Recording and import
 * begin with freeCell, so an occupied cell is refused before a file is made. Failures of the
 * object model are turned into exceptions by checkOfficeCall and mostly end in the log.
 */
#include "addin/SheetWrapper.h"

#include "addin/ExcelTitleRenderer.h"
#include "addin/OfficeCallCheck.h"
#include "addin/TAddInModule.h"
#include "addin/UnreadableNote.h"
#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/SystemInfo.h"
#include "common/TLogger.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"

#include <stdexcept>

namespace tellora::addin {

using platform::com::ComPtr;

namespace {

TLogger* sheetWrapperLog()
{
    return TLogger::getLogger(QStringLiteral("SheetWrapper"));
}

void logNoCell(const std::exception& error)
{
    sheetWrapperLog()->error(QStringLiteral("No Active Cell found ") + Exception::messageOf(error));
}

} // namespace

SheetWrapper::SheetWrapper(SoundTrackFactory* factory)
    : fFactory(factory)
{
    // The factory is held as a plain pointer and not owned, so it must outlive this list. Without
    // a factory, or with one whose store is not an ExcelStore, construction throws, which lets the
    // other methods use fStore unchecked.
    if (!fFactory)
        if (TAddInModule* module = TAddInModule::currentAddInModule())
            fFactory = module->TrackFactory();
    if (fFactory)
        fStore = std::dynamic_pointer_cast<ExcelStore>(fFactory->getStore());
    if (!fStore)
        throw Exception(QStringLiteral("The spreadsheet's sound store is missing"));
}

ITitleRendererPtr SheetWrapper::getTitleRenderer()
{
    return ExcelTitleRenderer::instance();
}

ComPtr<IExcelRange> SheetWrapper::freeCell(bool warn)
{
    ComPtr<IExcelRange> cell;
    try {
        cell = fStore->usableCell();
        ComPtr<IExcelComment> comment;
        // The comma runs the check first and then tests the pointer the call filled in. Any note
        // makes the cell count as taken, not just an audio note.
        if (cell && (checkOfficeCall(cell->get_Comment(comment.put()), "Range.Comment"), comment))
            cell = nullptr;
    } catch (const std::exception& error) {
        logNoCell(error);
        cell = nullptr;
    }
    // One warning covers a missing cell, an occupied one and a failed call, since all three end as
    // null.
    if (!cell && warn)
        ErrorHandler::instance().warn(cellTakesNoNoteWarning());
    return cell;
}

bool SheetWrapper::canAddComment()
{
    return bool(freeCell(true));
}

bool SheetWrapper::addMurmexComment(const ExcelCommentWrapper& comment)
{
    try {
        // The cell is asked for without a warning; an exception on the way is logged and becomes
        // false.
        return comment.addTo(freeCell(false).get());
    } catch (const std::exception& error) {
        logNoCell(error);
        return false;
    }
}

std::unique_ptr<ExcelCommentWrapper> SheetWrapper::getActiveMurmexComment()
{
    sheetWrapperLog()->debug(QStringLiteral("entering getActiveMurmexComment"));
    QString text;
    // Two separate try blocks keep two kinds of failure apart: trouble reaching the cell or its
    // text is only logged, while text that was read but cannot be extracted is also reported to
    // the user.
    try {
        const ComPtr<IExcelRange> cell = fStore->usableCell();
        if (!cell)
            return nullptr;
        ComPtr<IExcelComment> comment;
        checkOfficeCall(cell->get_Comment(comment.put()), "Range.Comment");
        if (!comment)
            return nullptr;
        text = ExcelCommentWrapper::readText(comment.get());
    } catch (const std::exception& error) {
        logNoCell(error);
        return nullptr;
    }
    try {
        return ExcelCommentWrapper::extractFrom(text);
    } catch (const std::exception& error) {
        logNoCell(error);
        reportUnreadableNote(error);
        return nullptr;
    }
}

// Every sound of a note is made by the module's factory over the spreadsheet's store, so that
// nothing renames or rewrites the working file behind the note.
ISoundTrackPtr SheetWrapper::soundOf(const ExcelCommentWrapper& comment)
{
    const IFileInfoPtr file = comment.decode();
    const ISoundTrackPtr sound = fFactory->newSoundTrack(TGlob {}, file, nullptr);
    sheetWrapperLog()->debug(QStringLiteral("SoundTrack  / ") + file->Name());
    return sound;
}

void SheetWrapper::selectionChange()
{
    // Null also stands for a note that could not be extracted; the user has been told of it by
    // then, so emptying the list is all that is left to do.
    const std::unique_ptr<ExcelCommentWrapper> comment = getActiveMurmexComment();
    if (!comment) {
        clear();
        return;
    }
    ISoundTrackPtr sound;
    try {
        sound = soundOf(*comment);
    } catch (const std::exception& error) {
        // The list must not go on showing the cell before.
        clear();
        reportUnreadableNote(error);
        return;
    }
    // Clearing before adding keeps the list at one sound at most.
    clear();
    Add(sound);
}

void SheetWrapper::play()
{
    // Decodes the note afresh instead of using the listed sound. With no cell or no audio note
    // nothing is played.
    if (const std::unique_ptr<ExcelCommentWrapper> comment = getActiveMurmexComment())
        SoundMgr::getInstance().play(soundOf(*comment));
}

void SheetWrapper::doRecord(bool)
{
    // Asked first, so that a refused cell leaves no temporary file and no change to the list.
    const ComPtr<IExcelRange> cell = freeCell(true);
    if (!cell)
        return;
    const IFormatMgrPtr formats = getFormatMgr();
    const TAudioFormat format = formats->getDestinationFormat(QStringLiteral("mso_excel"));
    const IFileInfoPtr file = SystemInfo::getTemporaryFile(
        excelWorkingSubFolder(), QStringLiteral("comment"), formats->audioFormatToZavExtension(format));
    const ISoundTrackPtr sound = fFactory->newSoundTrackForRecording(TGlob {}, file, nullptr);
    sheetWrapperLog()->debug(QStringLiteral("SoundTrack  / ") + file->Name());
    formats->initializeFormatInfo(sound, format);
    sound->setAuthor(AppProps::getDefaultAuthor());
    // The note goes into this cell, wherever the selection is when the take ends.
    fStore->rememberStartCell(sound, cell.get());
    {
        // Adding the new sound must not start playback, as nothing has been recorded into it yet.
        // The inner block ends the flag's life before recording begins.
        const ScopedFlag noAutoPlay(fAutoPlay, false);
        clear();
        Add(sound);
    }
    SoundMgr::getInstance().doRecord(sound, false);
}

void SheetWrapper::deleteSelected()
{
    if (!getDeleteEnabled())
        return;
    try {
        const ComPtr<IExcelRange> cell = fStore->usableCell();
        ComPtr<IExcelComment> comment;
        // With no cell or no note the method leaves here, before clear, so the list stays as it
        // was.
        if (!cell || (checkOfficeCall(cell->get_Comment(comment.put()), "Range.Comment"), !comment))
            return;
        checkOfficeCall(comment->Delete(), "Comment.Delete");
        clear();
        ComPtr<IExcelWorkbook> workbook;
        // Reached after the note is gone and the list is empty: a failure from here on is logged
        // and does not bring the note back. Marking the workbook unsaved makes the spreadsheet
        // offer to save the deletion on closing.
        checkOfficeCall(fStore->excel()->get_ActiveWorkbook(workbook.put()), "Application.ActiveWorkbook");
        if (workbook) {
            sheetWrapperLog()->debug(QStringLiteral("setting saved to false"));
            checkOfficeCall(workbook->put_Saved(VARIANT_FALSE), "Workbook.Saved");
        }
    } catch (const std::exception& error) {
        logNoCell(error);
    }
}

bool SheetWrapper::next()
{
    step(true);
    return false;
}

bool SheetWrapper::previous()
{
    step(false);
    return false;
}

void SheetWrapper::step(bool forward)
{
    try {
        const ComPtr<IExcelRange> cell = fStore->usableCell();
        if (!cell)
            return;
        LONG row = 0, column = 0;
        checkOfficeCall(cell->get_Row(&row), "Range.Row");
        checkOfficeCall(cell->get_Column(&column), "Range.Column");
        ComPtr<IExcelWorksheet> sheet;
        checkOfficeCall(fStore->excel()->get_ActiveSheet(sheet.put()), "Application.ActiveSheet");
        if (!sheet)
            return;
        ComPtr<IExcelComments> comments;
        checkOfficeCall(sheet->get_Comments(comments.put()), "Worksheet.Comments");
        LONG count = 0;
        checkOfficeCall(comments->get_Count(&count), "Comments.Count");
        // The notes stand in row order, so the first one found past the active cell is the nearest.
        for (LONG k = 0; k < count; ++k) {
            ComPtr<IExcelComment> comment;
            // Item counts from 1. With five notes, forward asks for 1 to 5 and backward for 5 down
            // to 1, so both directions meet the nearest match first.
            checkOfficeCall(comments->Item(forward ? k + 1 : count - k, comment.put()), "Comments.Item");
            // Notes without audio are passed over and never selected.
            if (!ExcelCommentWrapper::isMurmexComment(comment.get()))
                continue;
            ComPtr<IExcelRange> parent;
            checkOfficeCall(comment->get_Parent(parent.put()), "Comment.Parent");
            LONG noteRow = 0, noteColumn = 0;
            checkOfficeCall(parent->get_Row(&noteRow), "Range.Row");
            checkOfficeCall(parent->get_Column(&noteColumn), "Range.Column");
            // Both comparisons are strict, which leaves out the active cell's own note. From row
            // 4, column 3, a note at row 4, column 5 counts as after, and one at row 4, column 2
            // as before. When none matches, the loop runs out and the selection stays.
            const bool after = noteRow > row || (noteRow == row && noteColumn > column);
            const bool before = noteRow < row || (noteRow == row && noteColumn < column);
            if (forward ? after : before) {
                checkOfficeCall(parent->Select(), "Range.Select");
                return;
            }
        }
    } catch (const std::exception& error) {
        sheetWrapperLog()->error(QStringLiteral("err ") + Exception::messageOf(error));
    }
}

DragDropResultType SheetWrapper::importFile(const IFileInfoPtr& soundFile)
{
    // canAddComment has already warned the user, so the result code is enough here.
    if (!canAddComment())
        return ddInvalidState;
    if (!importDroppedFile(soundFile, fStore, excelWorkingSubFolder()))
        return ddFileNotSupported;
    // The imported sound is picked up as the list's selected item, then saved through its own
    // store.
    const ISoundTrackPtr sound = getSelectedItem();
    sound->getStore()->save(sound);
    return ddSuccess;
}

} // namespace tellora::addin
