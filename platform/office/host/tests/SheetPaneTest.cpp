// The spreadsheet program's window over budget.xlsx, driven as a user drives it: clicks and keys
// on the grid and the sheet tabs raise the sheet events, and notes show as marked cells.
#include "platform/office/host/OfficeHostWindow.h"
#include "platform/office/host/ShownCut.h"
#include "platform/office/om/tests/ApplicationEventLog.h"
#include "platform/office/xlsx/tests/WorkbookFixture.h"
#include "testing/Screenshots.h"

#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace platform::office;
using platform::com::ComBstr;
using platform::com::ComPtr;

void click(QTableWidget* grid, int row, int column)
{
    const QRect cell = grid->visualItemRect(grid->item(row, column));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

TEST(SheetPaneTest, clicksAndKeysRaiseTheSheetEventsAndNotesAreMarked)
{
    const auto application = platform::com::makeComObject<WordApplication>(nullptr, ohtExcel);
    const auto book = std::make_shared<Workbook>(office_testing::copyOfBudget("pane"));
    application->setWorkbook(book);
    office_testing::ApplicationEventLog events(*application);
    ASSERT_EQ(events.connected, S_OK);
    OfficeHostWindow window(*application);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("budget.xlsx - Excel"));

    auto* grid = window.findChild<QTableWidget*>(QStringLiteral("grid"));
    auto* tabs = window.findChild<QTabBar*>(QStringLiteral("sheetTabs"));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("1200"));
    EXPECT_EQ(grid->item(3, 3)->text(), QStringLiteral("2855.5"));
    EXPECT_TRUE(grid->item(2, 0)->toolTip().contains(QStringLiteral("Checked against the receipts")));
    EXPECT_TRUE(grid->item(1, 1)->toolTip().isEmpty());
    ASSERT_EQ(tabs->count(), 2);

    click(grid, 1, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    click(grid, 2, 1); // the current cell already: no event
    EXPECT_EQ(book->activeRow(), 3);
    EXPECT_EQ(book->activeColumn(), 2);

    // A note the add-in puts in shows at once, marked, with its text as tooltip.
    ComPtr<IExcelApplication> excel;
    ASSERT_EQ(static_cast<IOfficeApplication*>(application.get())
                  ->QueryInterface(IExcelApplication::iid, excel.putVoid()),
        S_OK);
    ComPtr<IExcelRange> cell;
    ASSERT_EQ(excel->get_ActiveCell(cell.put()), S_OK);
    ASSERT_EQ(
        cell->AddComment(ComBstr(std::string_view("Tellora\r\n\r\n - Do not edit - ")).get(), nullptr), S_OK);
    EXPECT_TRUE(grid->item(2, 1)->toolTip().contains(QStringLiteral("Do not edit")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("budget.xlsx * - Excel"));
    testing_support::saveGrab(window, QStringLiteral("SheetPaneTest"));

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(book->activeSheet(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Budget total"));
    click(grid, 0, 1);
    testing_support::saveGrab(window, QStringLiteral("SheetPaneTest-notes"));

    EXPECT_EQ(events.fired,
        (std::vector<std::string> { "7 Budget $B$2", "7 Budget $B$3", "6 Notes", "7 Notes $B$1" }));
}

// A cell and a note of a million characters each show their beginning, cut with an ellipsis:
// the grid lays out what it shows whole each time it paints a cell.
TEST(SheetPaneTest, aCellAndANoteOfAnyLengthShowCut)
{
    const QByteArray words = QByteArray("Spoken words ").repeated(80'000);
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const auto application = platform::com::makeComObject<WordApplication>(nullptr, ohtExcel);
    application->setWorkbook(std::make_shared<Workbook>(office_testing::smallWorkbook(
        { { QStringLiteral("xl/sharedStrings.xml"),
              "<sst xmlns=\"" + main + "\"><si><t>" + words + "</t></si><si><t>short</t></si></sst>" },
            { QStringLiteral("xl/comments1.xml"),
                "<comments xmlns=\"" + main
                    + "\"><authors><author>Ben</author></authors><commentList><comment ref=\"D3\" "
                      "authorId=\"0\"><text><t>"
                    + words + "</t></text></comment></commentList></comments>" } })));
    OfficeHostWindow window(*application);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* grid = window.findChild<QTableWidget*>(QStringLiteral("grid"));
    ASSERT_NE(grid, nullptr);
    const QString cut = grid->item(0, 0)->text();
    EXPECT_EQ(cut.size(), kLongestLine + 1);
    EXPECT_TRUE(QString::fromLatin1(words).startsWith(cut.chopped(1)));
    EXPECT_EQ(cut.back(), QChar(0x2026));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("short"));
    EXPECT_EQ(grid->item(2, 3)->toolTip().size(), kLongestTip + 1);
    EXPECT_TRUE(grid->item(2, 3)->toolTip().startsWith(QLatin1String("Ben:\nSpoken words")));
    testing_support::saveGrab(window, QStringLiteral("SheetPaneTest-long"));
}

} // namespace
