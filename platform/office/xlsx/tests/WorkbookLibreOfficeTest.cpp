// A voice note in budget.xlsx, read back by LibreOffice as the independent reader, and by unzip
// and xmllint entry by entry.
#include "platform/office/docx/tests/LibreOfficeRun.h"
#include "platform/office/docx/tests/PackageReading.h"
#include "platform/office/xlsx/Workbook.h"
#include "platform/office/xlsx/tests/WorkbookFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using office_testing::canonical;
using office_testing::convertAll;
using office_testing::entriesOf;
using office_testing::entryOf;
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
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path folder = budgetAndNotedCopy();
    const QString original = path(folder / "original.xlsx");
    const QString noted = path(folder / "noted.xlsx");

    ASSERT_EQ(entriesOf(noted), entriesOf(original));
    std::set<std::string> changed;
    for (const std::string& entry : entriesOf(original))
        if (entryOf(noted, entry) != entryOf(original, entry))
            changed.insert(entry);
    EXPECT_EQ(changed, (std::set<std::string> { "xl/comments1.xml", "xl/drawings/vmlDrawing1.vml" }));

    // Every sheet as LibreOffice computes and exports it, one file a sheet.
    convertAll("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
        { original, noted }, folder);
    for (const char* sheet : { "Budget", "Notes" }) {
        SCOPED_TRACE(sheet);
        const QString before = office_testing::readText(folder / ("original-" + std::string(sheet) + ".csv"));
        EXPECT_FALSE(before.isEmpty());
        EXPECT_EQ(office_testing::readText(folder / ("noted-" + std::string(sheet) + ".csv")), before);
    }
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
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path folder = budgetAndNotedCopy();
    convertAll("fods", { path(folder / "noted.xlsx") }, folder);
    const QString flat = office_testing::readText(folder / "noted.fods");
    ASSERT_EQ(flat.count(QStringLiteral("<office:annotation")), 2) << flat.toStdString();
    // The note on B2: the second cell of the second row of the first sheet.
    const qsizetype rows = flat.indexOf(QStringLiteral("<table:table-row"));
    const qsizetype secondRow = flat.indexOf(QStringLiteral("<table:table-row"), rows + 1);
    const qsizetype thirdRow = flat.indexOf(QStringLiteral("<table:table-row"), secondRow + 1);
    const QString row = flat.mid(secondRow, thirdRow - secondRow);
    const qsizetype opens = row.indexOf(QStringLiteral("<office:annotation"));
    ASSERT_GE(opens, 0) << row.toStdString();
    EXPECT_EQ(row.left(opens).count(QStringLiteral("<table:table-cell")), 2) << row.toStdString();
    const QString annotation = row.mid(opens, row.indexOf(QStringLiteral("</office:annotation>")) - opens);
    // LibreOffice shows each line of a note as a paragraph, and a CR LF as one line end: the CR
    // was read as the character it is (not as the text "_x000D_", nor as a line end of its own).
    QStringList paragraphs;
    const QRegularExpression paragraph(QStringLiteral("<text:p[^>]*/>|<text:p[^>]*>(.*?)</text:p>"));
    for (const auto& match : paragraph.globalMatch(annotation)) {
        QString line = match.captured(1);
        line.replace(QRegularExpression(QStringLiteral("<text:s/>")), QStringLiteral(" "));
        paragraphs.append(line);
    }
    EXPECT_FALSE(annotation.contains(QStringLiteral("_x000D_")));
    EXPECT_EQ(paragraphs.join(u'\n').toStdString(),
        QString(kVoiceNote).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString())
        << row.toStdString();
}

} // namespace
