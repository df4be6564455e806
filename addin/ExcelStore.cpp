/*
 * Puts finished recordings into cell notes and later tells which of those notes the workbook still
 * holds. rememberStartCell has to come before save for the start cell to be used; otherwise save
 * takes the active cell. Each note written is listed in fStoredNotes, which takeSavedTakes
 * compares with the cells and thins out. When no note can be written, save ends in the exception
 * made by keptTakeError.
 */
#include "addin/ExcelStore.h"

#include "addin/ExcelCommentWrapper.h"
#include "addin/KeptTake.h"
#include "addin/OfficeCallCheck.h"
#include "addin/TAddInModule.h"
#include "common/Exception.h"
#include "common/Translation.h"

#include <stdexcept>

namespace tellora::addin {

using platform::com::ComPtr;

QString cellTakesNoNoteWarning()
{
    return translate("No active cell found or this cell already has a comment. Can not add another "
                     "comment. Record the comment into a different cell or delete the existing comment "
                     "in self cell.");
}

ExcelStore::ExcelStore(ApplicationSource application)
    : fApplication(std::move(application))
{
}

ComPtr<IExcelApplication> ExcelStore::excel() const
{
    IOfficeApplication* application = nullptr;
    if (fApplication)
        application = fApplication();
    else if (TAddInModule* module = TAddInModule::currentAddInModule())
        application = module->hostApplication();
    ComPtr<IExcelApplication> excel;
    if (application)
        application->QueryInterface(IExcelApplication::iid, reinterpret_cast<void**>(excel.put()));
    return excel;
}

ComPtr<IExcelRange> ExcelStore::usableCell() const
{
    const ComPtr<IExcelApplication> application = excel();
    if (!application)
        return nullptr;
    ComPtr<IExcelWindow> window;
    checkOfficeCall(application->get_ActiveWindow(window.put()), "Application.ActiveWindow");
    LONG type = 0;
    // The comma runs the type call, which throws on failure, before type is compared; without a
    // window the test stops before that call.
    if (!window || (checkOfficeCall(window->get_Type(&type), "Window.Type"), type != xlWorkbook))
        return nullptr;
    ComPtr<IExcelRange> cell;
    checkOfficeCall(application->get_ActiveCell(cell.put()), "Application.ActiveCell");
    return cell;
}

void ExcelStore::rememberStartCell(const ISoundTrackPtr& sound, IExcelRange* cell)
{
    // Takes that ended empty never reached save: their cells go now.
    std::erase_if(fStartCells, [](const auto& entry) { return entry.first.expired(); });
    if (sound && cell)
        fStartCells[sound] = ComPtr<IExcelRange>(cell);
}

void ExcelStore::save(const ISoundTrackPtr& sound)
{
    if (!sound)
        throw Exception(QStringLiteral("invalid Murmex temporary file: null"));
    ComPtr<IExcelRange> cell;
    if (const auto started = fStartCells.find(sound); started != fStartCells.end()) {
        cell = started->second;
        // The entry is used up whether or not the note gets written, so a second save of the same
        // sound goes to the active cell.
        fStartCells.erase(started);
    }
    // Stands when addTo answers false, for no cell or one that has a note; an exception puts its
    // own text here instead.
    QString reason = cellTakesNoNoteWarning();
    try {
        if (!cell)
            cell = usableCell();
        const ExcelCommentWrapper note(getURL(sound));
        if (note.addTo(cell.get())) {
            fStoredNotes.push_back({ getURL(sound)->FullName(), cell, note.encoded() });
            return;
        }
    } catch (const std::exception& error) {
        reason = Exception::messageOf(error);
    }
    throw keptTakeError(sound, reason);
}

QStringList ExcelStore::takeSavedTakes()
{
    QStringList saved;
    // The predicate also gathers the result: true reports the file and drops its entry, false
    // keeps the entry. A note that is gone, unreadable or changed is therefore left out now but
    // checked again on the next call.
    std::erase_if(fStoredNotes, [&](const StoredNote& stored) {
        ComPtr<IExcelComment> comment;
        if (FAILED(stored.cell->get_Comment(comment.put())) || !comment)
            return false;
        try {
            const auto held = ExcelCommentWrapper::extractFrom(ExcelCommentWrapper::readText(comment.get()));
            if (!held || held->encoded() != stored.encoded)
                return false;
        } catch (const std::exception&) {
            return false;
        }
        saved << stored.file;
        return true;
    });
    return saved;
}

} // namespace tellora::addin
