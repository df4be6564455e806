// The spreadsheet's object model over the workbook the application shows.
#include "platform/office/om/ModelMembers.h"
#include "platform/office/om/WordApplication.h"

#include <QProcessEnvironment>
#include <algorithm>
#include <stdexcept>

namespace platform::office {

namespace {

using BookPtr = std::shared_ptr<Workbook>;

// Who adds a note: the user the program runs for, as the spreadsheet program names them.
QString userName()
{
    // qEnvironmentVariable gives an empty string both when USER is unset and when it is set to
    // nothing; either way the fixed name is used, so a note does not go in without an author.
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QStringLiteral("Tellora") : user;
}

// Holds its own copy of the text that ExcelTextFrameModel::Characters cut out, so later edits or
// the deletion of the note do not show here.
class CharactersModel final : public com::ComObject<IExcelCharacters> {
public:
    CharactersModel(WordApplication& application, QString text)
        : fApplication(application)
        , fText(std::move(text))
    {
    }

    HRESULT get_Count(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        // Counts the UTF-16 units of the whole text, while get_Text cuts its answer at
        // kLongestCharactersText. For a long note Count can exceed the length of Text; the rest is
        // reached by asking the text frame for Characters with a later start.
        return member(
            fApplication.plan(), "Characters.Count", [&] { return *count = LONG(fText.size()), S_OK; });
    }
    HRESULT get_Text(BSTR* text) override
    {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        return member(fApplication.plan(), "Characters.Text",
            [&] { return *text = bstrOf(fText.left(kLongestCharactersText)), S_OK; });
    }

private:
    WordApplication& fApplication;
    QString fText;
};

// A note of a cell, known by its cell: it answers while the cell has a note.
struct NoteCell {
    // Shared ownership keeps the workbook alive for objects handed out earlier, even after
    // setWorkbook has put another one in its place.
    BookPtr book;
    int sheet;
    int row;
    int column;

    // Looks the note up anew on each call, so the objects built on a NoteCell notice when the note
    // has been deleted or replaced. nullopt means the cell has no note now.
    std::optional<CellNote> note() const { return book->note(sheet, row, column); }
};

class ExcelTextFrameModel final : public com::ComObject<IExcelTextFrame> {
public:
    ExcelTextFrameModel(WordApplication& application, NoteCell cell)
        : fApplication(application)
        , fCell(std::move(cell))
    {
    }

    // start counts from 1 and a negative length means up to the end. For the note "Hello", start 2
    // and length 3 give from = 1 and the text "ell".
    HRESULT Characters(LONG start, LONG length, IExcelCharacters** characters) override
    {
        if (!characters)
            return E_POINTER;
        *characters = nullptr;
        return member(fApplication.plan(), "TextFrame.Characters", [&] {
            const auto note = fCell.note();
            if (!note)
                return E_FAIL;
            // A start below 1 is read as the beginning and one past the end as the end, which
            // gives an empty text and not an error.
            const qsizetype from = std::clamp<qsizetype>(qsizetype(start) - 1, 0, note->text.size());
            const QString text = length < 0 ? note->text.mid(from) : note->text.mid(from, length);
            return handOut(com::makeComObject<CharactersModel>(fApplication, text), characters);
        });
    }

private:
    WordApplication& fApplication;
    NoteCell fCell;
};

class ExcelShapeModel final : public com::ComObject<IExcelShape> {
public:
    ExcelShapeModel(WordApplication& application, NoteCell cell)
        : fApplication(application)
        , fCell(std::move(cell))
    {
    }

    HRESULT get_TextFrame(IExcelTextFrame** frame) override
    {
        if (!frame)
            return E_POINTER;
        *frame = nullptr;
        // Does not ask whether the note still exists; ExcelTextFrameModel::Characters does that
        // when the text is actually read.
        return member(fApplication.plan(), "Shape.TextFrame",
            [&] { return handOut(com::makeComObject<ExcelTextFrameModel>(fApplication, fCell), frame); });
    }

private:
    WordApplication& fApplication;
    NoteCell fCell;
};

// A single cell. It borrows NoteCell for the position, but the cell need not have a note: that
// matters to get_Comment alone.
class ExcelRangeModel final : public com::ComObject<IExcelRange> {
public:
    ExcelRangeModel(WordApplication& application, NoteCell cell)
        : fApplication(application)
        , fCell(std::move(cell))
    {
    }

    HRESULT get_Row(LONG* row) override
    {
        if (!row)
            return E_POINTER;
        return member(fApplication.plan(), "Range.Row", [&] { return *row = fCell.row, S_OK; });
    }
    HRESULT get_Column(LONG* column) override
    {
        if (!column)
            return E_POINTER;
        return member(fApplication.plan(), "Range.Column", [&] { return *column = fCell.column, S_OK; });
    }
    // Defined below ExcelCommentModel, like AddComment, because both create one and need its
    // complete type, while ExcelCommentModel::get_Parent in turn creates an ExcelRangeModel.
    HRESULT get_Comment(IExcelComment** comment) override;
    HRESULT AddComment(BSTR text, IExcelComment** comment) override;
    HRESULT Select() override
    {
        return member(fApplication.plan(), "Range.Select", [&] {
            // The range may be older than the workbook on show. activateSheet and selectCell act
            // on the application's current workbook, so without this test they would move the
            // selection in a different one.
            if (fApplication.workbook() != fCell.book)
                return E_FAIL;
            // The sheet has to come first, since selectCell works on whichever sheet is active.
            // When both calls fail, the activation's error is the one reported.
            const HRESULT activated = fApplication.activateSheet(fCell.sheet);
            const HRESULT selected = fApplication.selectCell(fCell.row, fCell.column);
            return FAILED(activated) ? activated : selected;
        });
    }

private:
    WordApplication& fApplication;
    NoteCell fCell;
};

class ExcelCommentModel final : public com::ComObject<IExcelComment> {
public:
    ExcelCommentModel(WordApplication& application, NoteCell cell)
        : fApplication(application)
        , fCell(std::move(cell))
    {
    }

    HRESULT Delete() override
    {
        return member(fApplication.plan(), "Comment.Delete", [&] {
            try {
                // deleteNote answers false when it removed nothing, for instance on a second
                // Delete through the same object; a protected sheet or workbook arrives as the
                // exception and becomes E_ACCESSDENIED.
                if (!fCell.book->deleteNote(fCell.sheet, fCell.row, fCell.column))
                    return E_FAIL;
            } catch (const DocxProtectedError&) {
                return E_ACCESSDENIED;
            }
            // Reached after a successful deletion only, so a refused one does not announce a
            // change.
            fApplication.changed();
            return S_OK;
        });
    }
    HRESULT get_Parent(IExcelRange** cell) override
    {
        if (!cell)
            return E_POINTER;
        *cell = nullptr;
        return member(fApplication.plan(), "Comment.Parent",
            [&] { return handOut(com::makeComObject<ExcelRangeModel>(fApplication, fCell), cell); });
    }
    HRESULT get_Shape(IExcelShape** shape) override
    {
        if (!shape)
            return E_POINTER;
        *shape = nullptr;
        return member(fApplication.plan(), "Comment.Shape", [&] {
            // Tests for the note first, so that a comment object left over after Delete answers
            // E_FAIL with a null shape.
            return fCell.note() ? handOut(com::makeComObject<ExcelShapeModel>(fApplication, fCell), shape)
                                : E_FAIL;
        });
    }

private:
    WordApplication& fApplication;
    NoteCell fCell;
};

HRESULT ExcelRangeModel::get_Comment(IExcelComment** comment)
{
    if (!comment)
        return E_POINTER;
    *comment = nullptr;
    return member(fApplication.plan(), "Range.Comment", [&] {
        // A cell without a note is an ordinary answer: S_FALSE with a null pointer. S_FALSE passes
        // SUCCEEDED, so callers must look at the pointer before using it.
        return fCell.note() ? handOut(com::makeComObject<ExcelCommentModel>(fApplication, fCell), comment)
                            : S_FALSE;
    });
}

HRESULT ExcelRangeModel::AddComment(BSTR text, IExcelComment** comment)
{
    // The out pointer is optional here: a caller that does not want the new comment passes null
    // and still gets the note added.
    if (comment)
        *comment = nullptr;
    return member(fApplication.plan(), "Range.AddComment", [&] {
        try {
            // C++ takes the first handler that fits, so the one for DocxProtectedError must stay
            // ahead of the general DocxError to keep its own result code.
            fCell.book->addNote(fCell.sheet, fCell.row, fCell.column, qstringOf(text), userName());
        } catch (const std::invalid_argument&) {
            return E_FAIL;
        } catch (const DocxProtectedError&) {
            return E_ACCESSDENIED;
        } catch (const DocxError&) {
            return E_FAIL;
        }
        fApplication.changed();
        return comment ? handOut(com::makeComObject<ExcelCommentModel>(fApplication, fCell), comment) : S_OK;
    });
}

// The notes of one sheet, read from the workbook on each call, so Count and the numbering used by
// Item follow notes added or removed in between.
class ExcelCommentsModel final : public com::ComObject<IExcelComments> {
public:
    ExcelCommentsModel(WordApplication& application, BookPtr book, int sheet)
        : fApplication(application)
        , fBook(std::move(book))
        , fSheet(sheet)
    {
    }

    HRESULT get_Count(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        return member(fApplication.plan(), "Comments.Count",
            [&] { return *count = LONG(fBook->notes(fSheet).size()), S_OK; });
    }
    HRESULT Item(LONG index, IExcelComment** comment) override
    {
        if (!comment)
            return E_POINTER;
        *comment = nullptr;
        return member(fApplication.plan(), "Comments.Item", [&] {
            const std::vector<CellNote>& notes = fBook->notes(fSheet);
            // index counts from 1, so Item(1) is notes[0]. Testing for values below 1 first keeps
            // a negative index from turning into a huge size_t.
            if (index < 1 || size_t(index) > notes.size())
                return E_INVALIDARG;
            const CellNote& note = notes[size_t(index - 1)];
            // The comment is tied to the note's cell and not to its place in the list, so it still
            // means the same note after others are added or deleted.
            return handOut(com::makeComObject<ExcelCommentModel>(
                               fApplication, NoteCell { fBook, fSheet, note.row, note.column }),
                comment);
        });
    }

private:
    WordApplication& fApplication;
    BookPtr fBook;
    int fSheet;
};

class WorksheetModel final : public com::ComObject<IExcelWorksheet> {
public:
    WorksheetModel(WordApplication& application, BookPtr book, int sheet)
        : fApplication(application)
        , fBook(std::move(book))
        , fSheet(sheet)
    {
    }

    HRESULT get_Name(BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        return member(fApplication.plan(), "Worksheet.Name",
            [&] { return *name = bstrOf(fBook->sheetName(fSheet)), S_OK; });
    }
    HRESULT get_Comments(IExcelComments** comments) override
    {
        if (!comments)
            return E_POINTER;
        *comments = nullptr;
        return member(fApplication.plan(), "Worksheet.Comments", [&] {
            return handOut(com::makeComObject<ExcelCommentsModel>(fApplication, fBook, fSheet), comments);
        });
    }

private:
    WordApplication& fApplication;
    BookPtr fBook;
    int fSheet;
};

class WorkbookModel final : public com::ComObject<IExcelWorkbook> {
public:
    WorkbookModel(WordApplication& application, BookPtr book)
        : fApplication(application)
        , fBook(std::move(book))
    {
    }

    HRESULT get_FullName(BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        return member(fApplication.plan(), "Workbook.FullName",
            [&] { return *name = bstrOf(fBook->fullName()), S_OK; });
    }
    HRESULT get_Saved(VARIANT_BOOL* saved) override
    {
        if (!saved)
            return E_POINTER;
        // Automation's true is VARIANT_TRUE, which is -1, so the bool is translated and not simply
        // cast.
        return member(fApplication.plan(), "Workbook.Saved",
            [&] { return *saved = fBook->saved() ? VARIANT_TRUE : VARIANT_FALSE, S_OK; });
    }
    HRESULT put_Saved(VARIANT_BOOL saved) override
    {
        return member(fApplication.plan(), "Workbook.Saved", [&] {
            // Compares with VARIANT_FALSE, so callers that pass 1 for true are understood too.
            fBook->setSaved(saved != VARIANT_FALSE);
            fApplication.changed();
            return S_OK;
        });
    }
    HRESULT Save() override
    {
        return member(fApplication.plan(), "Workbook.Save", [&] {
            try {
                // false means the user was asked and declined, which is kept apart from the
                // exceptions: nobody could be asked, or the writing failed. The handler for
                // ChangedElsewhereError has to precede the one for DocxError, or it could be
                // swallowed by the general case.
                if (!saveAsAnswered(*fBook, fApplication.askAboutChange))
                    return E_ABORT;
            } catch (const ChangedElsewhereError&) {
                return kChangedElsewhere;
            } catch (const DocxError&) {
                return E_FAIL;
            }
            // Both notifications wait until the file is written; the early returns above skip
            // them.
            fApplication.changed();
            fApplication.documentSaved();
            return S_OK;
        });
    }

private:
    WordApplication& fApplication;
    BookPtr fBook;
};

class WindowModel final : public com::ComObject<IExcelWindow> {
public:
    WindowModel(WordApplication& application, BookPtr book)
        : fApplication(application)
        , fBook(std::move(book))
    {
    }

    HRESULT get_Type(LONG* type) override
    {
        if (!type)
            return E_POINTER;
        return member(fApplication.plan(), "Window.Type", [&] {
            // Looks at the sheet that is active at the time of the call, so one window object can
            // change its answer as the user switches between chart sheets and cell sheets.
            return *type = fBook->isChartSheet(fBook->activeSheet()) ? xlChartAsWindow : xlWorkbook, S_OK;
        });
    }

private:
    WordApplication& fApplication;
    BookPtr fBook;
};

} // namespace

HRESULT WordApplication::get_ActiveWindow(IExcelWindow** window)
{
    if (!window)
        return E_POINTER;
    *window = nullptr;
    return member(*fPlan, "Application.ActiveWindow", [&] {
        // Without an open workbook the answer is S_FALSE and a null window, the pattern the other
        // Active... getters here follow as well.
        return fWorkbook ? handOut(com::makeComObject<WindowModel>(*this, fWorkbook), window) : S_FALSE;
    });
}

HRESULT WordApplication::get_ActiveCell(IExcelRange** cell)
{
    if (!cell)
        return E_POINTER;
    *cell = nullptr;
    return member(*fPlan, "Application.ActiveCell", [&] {
        // A chart sheet has no cells, so it gets the same answer as no workbook at all. The null
        // test must come first because the second half dereferences fWorkbook.
        if (!fWorkbook || fWorkbook->isChartSheet(fWorkbook->activeSheet()))
            return S_FALSE;
        // Fixes the position as it is now: the range handed out does not follow the selection when
        // it moves on.
        return handOut(com::makeComObject<ExcelRangeModel>(*this,
                           NoteCell { fWorkbook, fWorkbook->activeSheet(), fWorkbook->activeRow(),
                               fWorkbook->activeColumn() }),
            cell);
    });
}

HRESULT WordApplication::get_ActiveSheet(IExcelWorksheet** sheet)
{
    if (!sheet)
        return E_POINTER;
    *sheet = nullptr;
    return member(*fPlan, "Application.ActiveSheet", [&] {
        if (!fWorkbook || fWorkbook->isChartSheet(fWorkbook->activeSheet()))
            return S_FALSE;
        return handOut(com::makeComObject<WorksheetModel>(*this, fWorkbook, fWorkbook->activeSheet()), sheet);
    });
}

HRESULT WordApplication::get_ActiveWorkbook(IExcelWorkbook** workbook)
{
    if (!workbook)
        return E_POINTER;
    *workbook = nullptr;
    return member(*fPlan, "Application.ActiveWorkbook", [&] {
        return fWorkbook ? handOut(com::makeComObject<WorkbookModel>(*this, fWorkbook), workbook) : S_FALSE;
    });
}

// A null workbook is allowed and means none is shown; the members here test for it. Objects made
// for the former workbook keep it alive and go on answering from it.
void WordApplication::setWorkbook(std::shared_ptr<Workbook> workbook)
{
    fWorkbook = std::move(workbook);
    changed();
}

HRESULT WordApplication::activateSheet(int sheet)
{
    // sheet counts from 0: with three sheets, 0 to 2 are accepted and 3 is refused.
    if (!fWorkbook || sheet < 0 || sheet >= fWorkbook->sheetCount())
        return E_INVALIDARG;
    // Activating the active sheet again is a success without an event, so a handler that activates
    // the sheet it was told about does not set off another round.
    if (sheet == fWorkbook->activeSheet())
        return S_OK;
    // The switch comes before the event, so that handlers asking for ActiveSheet already get the
    // new sheet. The result of firing becomes the result of the call.
    fWorkbook->setActiveSheet(sheet);
    changed();
    return fEvents.fire(kApplicationSheetActivate,
        { com::ComVariant(std::string_view(fWorkbook->sheetName(sheet).toStdString())) });
}

HRESULT WordApplication::selectCell(int row, int column)
{
    if (!fWorkbook || fWorkbook->isChartSheet(fWorkbook->activeSheet()))
        return E_FAIL;
    // As with activateSheet, choosing the cell that is already selected fires nothing.
    if (row == fWorkbook->activeRow() && column == fWorkbook->activeColumn())
        return S_OK;
    fWorkbook->select(row, column);
    changed();
    // Builds an absolute address. cellName for row 1 ends in the single digit 1, and chopping it
    // leaves the column letters: for column C and row 5, "C1" becomes "C" and the address "$C$5".
    // Row and column are read back from the workbook after the selection.
    const QString address = QStringLiteral("$%1$%2")
                                .arg(Workbook::cellName(1, fWorkbook->activeColumn()).chopped(1))
                                .arg(fWorkbook->activeRow());
    // The std::string temporaries behind the string views live until the end of this full
    // expression, so they are valid throughout the call to fire. Storing the views in variables
    // first would leave them dangling.
    return fEvents.fire(kApplicationSheetSelectionChange,
        { com::ComVariant(std::string_view(fWorkbook->sheetName(fWorkbook->activeSheet()).toStdString())),
            com::ComVariant(std::string_view(address.toStdString())) });
}

} // namespace platform::office
