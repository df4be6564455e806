// The spreadsheet's object model over real workbooks, as an add-in calls it: the active window,
// cell and sheet, notes read in slices through their text frames, and the sheet events.
#include "platform/office/om/WordApplication.h"
#include "platform/office/om/tests/ApplicationEventLog.h"
#include "platform/office/xlsx/tests/WorkbookFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::office;
using platform::com::ComBstr;
using platform::com::ComPtr;

// Runs the spreadsheet's object model over copies of real workbooks and checks cells, notes,
// sheets and the saved state. A Spreadsheet joins a Workbook to an application object and an event
// log, and its helpers ask for the active cell or workbook afresh at each call, so they follow the
// selection. Notes are read back through readInSlices, which goes from comment to shape to text
// frame to characters. The tests change things through the model or the application, then compare
// the answers, the logged events and, after a save, the file itself.
struct Spreadsheet {
    // The failure plan may be null, which is the default for tests that plan no failure.
    explicit Spreadsheet(const QString& path, std::shared_ptr<FailurePlan> plan = nullptr)
        : book(std::make_shared<Workbook>(path))
        , application(platform::com::makeComObject<WordApplication>(std::move(plan), ohtExcel))
    {
        application->setWorkbook(book);
        EXPECT_EQ(static_cast<IOfficeApplication*>(application.get())
                      ->QueryInterface(IExcelApplication::iid, reinterpret_cast<void**>(excel.put())),
            S_OK);
        // The log is a member, so it has connected before this body runs, setWorkbook included.
        // Opening the workbook leaves no entry in it, as the tests' expected lists show.
        EXPECT_EQ(events.connected, S_OK);
    }

    // Expects a worksheet to be active: on a chart sheet the model answers S_FALSE and gives no
    // cell.
    ComPtr<IExcelRange> activeCell()
    {
        ComPtr<IExcelRange> cell;
        EXPECT_EQ(excel->get_ActiveCell(cell.put()), S_OK);
        return cell;
    }
    // Row first, then column, both counted from 1: A3 is (3, 1).
    std::pair<LONG, LONG> where(IExcelRange* cell)
    {
        LONG row = 0, column = 0;
        EXPECT_EQ(cell->get_Row(&row), S_OK);
        EXPECT_EQ(cell->get_Column(&column), S_OK);
        return { row, column };
    }
    bool saved()
    {
        ComPtr<IExcelWorkbook> workbook;
        EXPECT_EQ(excel->get_ActiveWorkbook(workbook.put()), S_OK);
        VARIANT_BOOL flag = VARIANT_FALSE;
        EXPECT_EQ(workbook->get_Saved(&flag), S_OK);
        // VARIANT_TRUE is -1 and not 1, so the flag is compared with VARIANT_FALSE.
        return flag != VARIANT_FALSE;
    }

    std::shared_ptr<Workbook> book;
    ComPtr<WordApplication> application;
    ComPtr<IExcelApplication> excel;
    // Must stay below application, since its initialiser uses the object application points to.
    office_testing::ApplicationEventLog events { *application };
};

// How the add-in reads a note: the count of its characters, then slices of 255 from 1, 256, 511...
std::pair<QString, int> readInSlices(IExcelComment* comment)
{
    ComPtr<IExcelShape> shape;
    ComPtr<IExcelTextFrame> frame;
    EXPECT_EQ(comment->get_Shape(shape.put()), S_OK);
    EXPECT_EQ(shape->get_TextFrame(frame.put()), S_OK);
    ComPtr<IExcelCharacters> all;
    // A length of -1 reaches to the end of the text. The count it gives is the full one, even
    // where get_Text on the same range would stop at 255 characters.
    EXPECT_EQ(frame->Characters(1, -1, all.put()), S_OK);
    LONG count = 0;
    EXPECT_EQ(all->get_Count(&count), S_OK);
    QString text;
    int slices = 0;
    // For 256 characters the loop starts at 1 and 256, and the second slice is min(255, 256 - 256
    // + 1) = 1 long. An empty note gives no slices and an empty text.
    for (LONG start = 1; start <= count; start += 255, ++slices) {
        ComPtr<IExcelCharacters> slice;
        EXPECT_EQ(frame->Characters(start, std::min<LONG>(255, count - start + 1), slice.put()), S_OK);
        ComBstr part;
        EXPECT_EQ(slice->get_Text(part.out()), S_OK);
        text += QString::fromStdString(part.toUtf8());
    }
    return { text, slices };
}

TEST(SheetModelTest, addingSelectingAndDeletingNotesThroughTheActiveCell)
{
    Spreadsheet sheet(office_testing::copyOfBudget("om"));
    ComPtr<IExcelWindow> window;
    ASSERT_EQ(sheet.excel->get_ActiveWindow(window.put()), S_OK);
    LONG type = 0;
    EXPECT_EQ(window->get_Type(&type), S_OK);
    EXPECT_EQ(type, xlWorkbook);

    ComPtr<IExcelRange> cell = sheet.activeCell();
    EXPECT_EQ(sheet.where(cell.get()), (std::pair<LONG, LONG>(1, 1)));
    ComPtr<IExcelComment> none;
    // A cell without a note is no error: the answer is S_FALSE and the pointer stays empty.
    EXPECT_EQ(cell->get_Comment(none.put()), S_FALSE);
    EXPECT_FALSE(none);

    // Walk to the note on A3, as next does: its parent cell selected raises the selection event.
    ComPtr<IExcelWorksheet> active;
    ASSERT_EQ(sheet.excel->get_ActiveSheet(active.put()), S_OK);
    ComPtr<IExcelComments> comments;
    ASSERT_EQ(active->get_Comments(comments.put()), S_OK);
    ComPtr<IExcelComment> anna;
    ASSERT_EQ(comments->Item(1, anna.put()), S_OK);
    ComPtr<IExcelRange> parent;
    ASSERT_EQ(anna->get_Parent(parent.put()), S_OK);
    ASSERT_EQ(parent->Select(), S_OK);
    EXPECT_EQ(sheet.where(sheet.activeCell().get()), (std::pair<LONG, LONG>(3, 1)));
    ASSERT_EQ(sheet.application->selectCell(2, 2), S_OK);
    ASSERT_EQ(sheet.application->selectCell(2, 2), S_OK); // not moved: no event
    EXPECT_EQ(sheet.events.fired, (std::vector<std::string> { "7 Budget $A$3", "7 Budget $B$2" }));

    // The earlier pointer was fetched while A1 was active, so the cell is asked for again to get
    // B2.
    cell = sheet.activeCell();
    // The carriage returns and line feeds must come back unchanged, both through the slices and
    // from the saved file.
    const QString text = QStringLiteral("Tellora\r\n\r\nContent=YWJj");
    ComPtr<IExcelComment> added;
    ASSERT_EQ(cell->AddComment(ComBstr(text.toStdString()).get(), added.put()), S_OK);
    EXPECT_FALSE(sheet.saved());
    // A cell holds one note, so the second is refused, and the count of 2 below shows that nothing
    // was added. The null in place of a result pointer is allowed; other tests add notes that way
    // successfully.
    EXPECT_EQ(cell->AddComment(ComBstr(std::string_view("again")).get(), nullptr), E_FAIL);
    LONG count = 0;
    // comments was fetched before the note was added and still counts it, so the collection
    // follows the sheet.
    ASSERT_EQ(comments->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);
    ComPtr<IExcelComment> first;
    ASSERT_EQ(comments->Item(1, first.put()), S_OK); // B2 comes before A3, row by row
    EXPECT_EQ(readInSlices(first.get()).first, text);
    ComPtr<IExcelComment> beyond;
    EXPECT_EQ(comments->Item(3, beyond.put()), E_INVALIDARG);

    ComPtr<IExcelWorkbook> workbook;
    ASSERT_EQ(sheet.excel->get_ActiveWorkbook(workbook.put()), S_OK);
    ASSERT_EQ(workbook->Save(), S_OK);
    EXPECT_TRUE(sheet.saved());
    // A new Workbook reads the file from disk. The sheet is counted from 0 here, but row and
    // column from 1, so this is B2 on the first sheet.
    EXPECT_EQ(Workbook(sheet.book->fullName()).note(0, 2, 2)->text, text);

    ASSERT_EQ(added->Delete(), S_OK);
    EXPECT_FALSE(sheet.saved());
    // The pointer outlives its note: a second Delete fails and leaves the note on A3 alone.
    EXPECT_EQ(added->Delete(), E_FAIL);
    ASSERT_EQ(comments->get_Count(&count), S_OK);
    EXPECT_EQ(count, 1);
}

// The spreadsheet program's text frames give at most 255 characters at once: a text of 255 is
// read in one slice, one of 256 in two.
TEST(SheetModelTest, longNoteTextsAreReadInSlicesOf255)
{
    // Each length gets a new copy of the workbook, because the active cell can take only one note.
    for (const int length : { 1, 255, 256, 511 }) {
        SCOPED_TRACE(length);
        Spreadsheet sheet(office_testing::copyOfBudget("slices"));
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + i % 26);
        // A carriage return at the end must not be trimmed. At 256 and 511 characters it is the
        // whole of the last slice, and at length 1 the whole note.
        text[length - 1] = QLatin1Char('\r');
        ASSERT_EQ(sheet.activeCell()->AddComment(ComBstr(text.toStdString()).get(), nullptr), S_OK);
        ComPtr<IExcelComment> note;
        ASSERT_EQ(sheet.activeCell()->get_Comment(note.put()), S_OK);
        const auto [read, slices] = readInSlices(note.get());
        EXPECT_EQ(read, text);
        // Rounds up: 255 gives 509 / 255 = 1, 256 gives 510 / 255 = 2 and 511 gives 765 / 255 = 3.
        EXPECT_EQ(slices, (length + 254) / 255);

        ComPtr<IExcelShape> shape;
        ComPtr<IExcelTextFrame> frame;
        ComPtr<IExcelCharacters> all;
        note->get_Shape(shape.put());
        shape->get_TextFrame(frame.put());
        ASSERT_EQ(frame->Characters(1, -1, all.put()), S_OK);
        ComBstr whole;
        ASSERT_EQ(all->get_Text(whole.out()), S_OK);
        // Asking for the whole text at once yields just its first 255 characters, which is why the
        // slices are needed; shorter texts come whole.
        EXPECT_EQ(QString::fromStdString(whole.toUtf8()), text.left(255));
    }
}

TEST(SheetModelTest, chartSheetGivesAChartWindowAndNoCell)
{
    Spreadsheet sheet(office_testing::smallWorkbook());
    // Sheets are counted from 0 here: 2 is the chart sheet and 0 the worksheet returned to below.
    ASSERT_EQ(sheet.application->activateSheet(2), S_OK);
    ASSERT_EQ(sheet.application->activateSheet(2), S_OK); // the same sheet: no event
    EXPECT_EQ(sheet.events.fired, std::vector<std::string> { "6 Chart" });
    ComPtr<IExcelWindow> window;
    ASSERT_EQ(sheet.excel->get_ActiveWindow(window.put()), S_OK);
    LONG type = 0;
    window->get_Type(&type);
    EXPECT_EQ(type, xlChartAsWindow);
    ComPtr<IExcelRange> cell;
    EXPECT_EQ(sheet.excel->get_ActiveCell(cell.put()), S_FALSE);
    EXPECT_FALSE(cell);
    ComPtr<IExcelWorksheet> worksheet;
    // A chart is not a worksheet, so there is no object to give, but this too is S_FALSE and no
    // failure.
    EXPECT_EQ(sheet.excel->get_ActiveSheet(worksheet.put()), S_FALSE);
    // Selecting a cell does fail here, and it must leave the worksheet's own selection alone: C3
    // is still active after the return.
    EXPECT_TRUE(FAILED(sheet.application->selectCell(1, 1)));

    // Back on a worksheet, the cell is where its selection was.
    ASSERT_EQ(sheet.application->activateSheet(0), S_OK);
    EXPECT_EQ(sheet.where(sheet.activeCell().get()), (std::pair<LONG, LONG>(3, 3)));

    // An application without a workbook has no window, and it says so with S_FALSE.
    const auto empty = platform::com::makeComObject<WordApplication>(nullptr, ohtExcel);
    ComPtr<IExcelWindow> noWindow;
    EXPECT_EQ(empty->get_ActiveWindow(noWindow.put()), S_FALSE);
    EXPECT_FALSE(noWindow);
}

TEST(SheetModelTest, plannedFailureOfAddCommentAddsNothing)
{
    auto plan = std::make_shared<FailurePlan>();
    Spreadsheet sheet(office_testing::copyOfBudget("plan"), plan);
    // The test and the application share the plan, so a failure set after construction still takes
    // effect. E_ACCESSDENIED differs from the E_FAIL given for a second note, so the answer can
    // only be the planned one.
    plan->fail("Range.AddComment", E_ACCESSDENIED);
    EXPECT_EQ(sheet.activeCell()->AddComment(ComBstr(std::string_view("x")).get(), nullptr), E_ACCESSDENIED);
    // The workbook still counts as saved and holds just the note it came with, so the failure
    // struck before anything changed.
    EXPECT_TRUE(sheet.saved());
    EXPECT_EQ(sheet.book->notes(0).size(), 1u);
}

} // namespace
