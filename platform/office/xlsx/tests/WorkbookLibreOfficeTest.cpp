// A voice note in budget.xlsx, read back by LibreOffice as the independent reader, and by unzip
// and xmllint entry by entry.
#include "platform/office/docx/tests/LibreOfficeRun.h"
#include "platform/office/docx/tests/PackageReading.h"
#include "platform/office/xlsx/Workbook.h"
#include "platform/office/xlsx/tests/WorkbookFixture.h"
#include "platform/office/xlsx/tests/WorkbookReading.h"

#include <QDir>
#include <QStandardPaths>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using office_testing::canonical;
using office_testing::convertAll;
using office_testing::entriesOf;
using platform::office::Workbook;

// What the add-in writes: LF between the lines, CR LF between the lines of the Base64 text.
const QString kVoiceNote
    = QStringLiteral("Tellora\n\n\n - Do not edit - \n\nExtension=.wma\nHash=82\nContent="
                     "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5"
                     "ejAx\r\nMjM0");

// budget.xlsx as original.xlsx, and noted.xlsx with the voice note on B2 of the first sheet.
fs::path budgetAndNotedCopy()
{
    const fs::path folder = fs::path(office_testing::copyOfBudget("lo-note").toStdString()).parent_path();
    fs::rename(folder / "budget.xlsx", folder / "original.xlsx");
    fs::copy_file(folder / "original.xlsx", folder / "noted.xlsx");
    Workbook book(QString::fromStdString((folder / "noted.xlsx").string()));
    book.addNote(0, 2, 2, kVoiceNote, QStringLiteral("Tellora"));
    book.save();
    return folder;
}

QString path(const fs::path& file)
{
    return QString::fromStdString(file.string());
}

TEST(WorkbookLibreOfficeTest, aVoiceNoteChangesOnlyTheNotePartsAndNoValue)
{
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty()) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    const fs::path folder = budgetAndNotedCopy();
    const QString original = path(folder / "original.xlsx");
    const QString noted = path(folder / "noted.xlsx");

    EXPECT_EQ(office_testing::changedEntries(original, noted),
        (std::set<std::string> { "xl/comments1.xml", "xl/drawings/vmlDrawing1.vml" }));

    // Every sheet as LibreOffice computes and exports it, one file a sheet.
    office_testing::expectSameSheets(folder / "original.xlsx", folder / "noted.xlsx", { "Budget", "Notes" });
    EXPECT_TRUE(office_testing::readText(folder / "original-Budget.csv")
                    .contains(QStringLiteral("Sum,1510.5,1345,2855.5")));

    // Deleting the note again gives back what LibreOffice wrote, read canonically.
    {
        Workbook book(noted);
        ASSERT_TRUE(book.deleteNote(0, 2, 2));
        book.save();
    }
    for (const std::string& entry : entriesOf(original))
        EXPECT_EQ(canonical(noted, entry), canonical(original, entry)) << entry;
}

TEST(WorkbookLibreOfficeTest, libreOfficeShowsTheVoiceNoteOnB2WithItsCarriageReturns)
{
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty()) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    const fs::path folder = budgetAndNotedCopy();
    convertAll("fods", { path(folder / "noted.xlsx") }, folder);
    const QString flat = office_testing::readText(folder / "noted.fods");
    int notes = 0;
    const std::optional<QString> shown = office_testing::flatNoteText(flat, 2, 2, &notes);
    EXPECT_EQ(notes, 2);
    ASSERT_TRUE(shown) << flat.toStdString();
    // LibreOffice shows each line of a note as a paragraph, and a CR LF as one line end: the CR
    // was read as the character it is (not as the text "_x000D_", nor as a line end of its own).
    EXPECT_FALSE(shown->contains(QStringLiteral("_x000D_")));
    EXPECT_EQ(shown->toStdString(),
        QString(kVoiceNote).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString());
}

} // namespace
