// The spreadsheet workbook over real .xlsx files: values, notes, and what adding and deleting a
// note leaves in the package, read back with unzip and xmllint.
#include "platform/office/xlsx/Workbook.h"
#include "platform/office/docx/tests/PackageReading.h"
#include "platform/office/docx/tests/ProtectedPackages.h"
#include "platform/office/xlsx/tests/WorkbookFixture.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using office_testing::canonical;
using office_testing::entriesOf;
using office_testing::entryOf;
using platform::office::CellNote;
using platform::office::DocxError;
using platform::office::Workbook;
using testing_support::runProgram;

// A comments part holding these authors and comments, as the spreadsheet programs write it.
QByteArray commentsPart(const QByteArray& authorsAndComments)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<comments "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        + authorsAndComments + "</comments>";
}

// A worksheet part holding these children.
QByteArray worksheetPart(const QByteArray& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        + children + "</worksheet>";
}

// The small workbook with its comments part holding these authors and comments instead.
QString workbookWithNotes(const QByteArray& authorsAndComments)
{
    return office_testing::smallWorkbook(
        { { QStringLiteral("xl/comments1.xml"), commentsPart(authorsAndComments) } });
}

std::vector<std::tuple<int, int, QString, QString>> described(const std::vector<CellNote>& notes)
{
    std::vector<std::tuple<int, int, QString, QString>> out;
    for (const CellNote& note : notes)
        out.emplace_back(note.row, note.column, note.author, note.text);
    return out;
}

TEST(WorkbookTest, readsSheetsValuesAndNotesOfLibreOfficesWorkbook)
{
    const Workbook book(office_testing::copyOfBudget());
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheetName(0), QStringLiteral("Budget"));
    EXPECT_EQ(book.sheetName(1), QStringLiteral("Notes"));
    EXPECT_EQ(book.activeSheet(), 0);
    EXPECT_EQ(std::make_pair(book.activeRow(), book.activeColumn()), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(book.rowCount(0), book.columnCount(0)), std::make_pair(4, 4));
    EXPECT_EQ(book.value(0, 1, 1), QStringLiteral("Item"));
    EXPECT_EQ(book.value(0, 3, 2), QStringLiteral("310.5"));
    EXPECT_EQ(book.value(0, 4, 4), QStringLiteral("2855.5")); // a formula's last value
    EXPECT_EQ(book.value(1, 1, 2), QStringLiteral("5711"));
    EXPECT_EQ(book.value(0, 9, 9), QString());
    EXPECT_EQ(described(book.notes(0)),
        (std::vector<std::tuple<int, int, QString, QString>> {
            { 3, 1, QStringLiteral("Anna"), QStringLiteral("Checked against the receipts") } }));
    EXPECT_TRUE(book.notes(1).empty());
}

TEST(WorkbookTest, readsEscapesRichTextChartSheetsAndKeepsNotesInRowMajorOrder)
{
    Workbook book(office_testing::smallWorkbook());
    ASSERT_EQ(book.sheetCount(), 3);
    EXPECT_EQ(book.value(0, 1, 1), QStringLiteral("Tab\there"));
    EXPECT_EQ(book.value(0, 1, 2), QStringLiteral("Rich text"));
    EXPECT_EQ(book.value(0, 3, 3), QStringLiteral("x\ry"));
    EXPECT_EQ(book.value(0, 3, 4), QStringLiteral("TRUE"));
    EXPECT_EQ(book.value(0, 3, 5), QStringLiteral("inline"));
    EXPECT_EQ(std::make_pair(book.activeRow(), book.activeColumn()), std::make_pair(3, 3));
    // The file lists D3 before A1; the model answers in the order of the cells.
    EXPECT_EQ(described(book.notes(0)),
        (std::vector<std::tuple<int, int, QString, QString>> {
            { 1, 1, QStringLiteral("Ben"), QStringLiteral("first") },
            { 3, 4, QStringLiteral("Cleo"), QStringLiteral("line one\r\ntwo") } }));

    EXPECT_TRUE(book.isChartSheet(2));
    book.setActiveSheet(2);
    EXPECT_EQ(book.activeRow(), 0);
    EXPECT_TRUE(book.notes(2).empty());
    EXPECT_THROW(book.addNote(2, 1, 1, QStringLiteral("x"), QString()), std::invalid_argument);
    EXPECT_THROW(book.addNote(0, 1, 1, QStringLiteral("x"), QString()), std::invalid_argument);
    EXPECT_THROW(book.addNote(0, 0, 1, QStringLiteral("x"), QString()), std::invalid_argument);
    EXPECT_TRUE(book.saved());
}

// Texts a note must carry unchanged through the file: CR (as _x000D_), text that looks like an
// escape, control characters XML cannot hold, and text beyond the Basic Multilingual Plane.
TEST(WorkbookTest, noteTextsSurviveSavingAndReading)
{
    struct Case {
        const char* what;
        QString text;
        const char* written;
    };
    const Case cases[] = {
        { "CR LF", QStringLiteral("Tellora\r\n\r\nContent=YWJj"), "Tellora_x000D_\n_x000D_\nContent=YWJj" },
        { "an escape's look", QStringLiteral("_x0041_ stays"), "_x005F_x0041_ stays" },
        { "a control character", QStringLiteral("bell\x07"), "bell_x0007_" },
        { "a tab and a smile", QStringLiteral("a\tb \U0001F600"), "a\tb \U0001F600" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = office_testing::copyOfBudget("escapes");
        {
            Workbook book(path);
            book.addNote(1, 2, 2, c.text, QStringLiteral("Tellora"));
            book.save();
        }
        EXPECT_NE(entryOf(path, "xl/comments2.xml").find(c.written), std::string::npos)
            << entryOf(path, "xl/comments2.xml");
        const Workbook read(path);
        ASSERT_TRUE(read.note(1, 2, 2));
        EXPECT_EQ(read.note(1, 2, 2)->text, c.text);
    }
}

// A note on a sheet without any: its comments part with relationship and content type, and the
// legacy drawing at its place (before extLst or tableParts); deleting it again leaves the package
// as it was, read canonically.
TEST(WorkbookTest, deletingTheOnlyNoteRemovesWhatAddingPutIn)
{
    const QString original = office_testing::smallWorkbook();
    const QString path = office_testing::copyOfFixtureIn(
        QFileInfo(original).absolutePath().toStdString(), "small.xlsx", "add-delete");
    {
        Workbook book(path);
        book.addNote(1, 4, 2, QStringLiteral("on an empty sheet"), QStringLiteral("Tellora"));
        book.addNote(0, 2, 2, QStringLiteral("between"), QStringLiteral("Tellora"));
        EXPECT_FALSE(book.saved());
        book.save();
    }
    for (const char* untouched : { "xl/workbook.xml", "xl/sharedStrings.xml", "xl/chartsheets/sheet1.xml" })
        EXPECT_EQ(entryOf(path, untouched), entryOf(original, untouched)) << untouched;
    const std::string sheet2 = entryOf(path, "xl/worksheets/sheet2.xml");
    EXPECT_NE(sheet2.find("r:id=\"rId2\"/>"), std::string::npos) << sheet2;
    EXPECT_LT(sheet2.find("<legacyDrawing"), sheet2.find("<tableParts")) << sheet2;
    const std::string sheet1 = entryOf(path, "xl/worksheets/sheet1.xml");
    EXPECT_LT(sheet1.find("<legacyDrawing"), sheet1.find("<extLst")) << sheet1;
    const std::string types = entryOf(path, "[Content_Types].xml");
    EXPECT_NE(types.find("PartName=\"/xl/comments2.xml\""), std::string::npos) << types;
    EXPECT_NE(types.find("Extension=\"vml\""), std::string::npos) << types;
    EXPECT_NE(entryOf(path, "xl/worksheets/_rels/sheet2.xml.rels").find("Target=\"../comments2.xml\""),
        std::string::npos);
    const std::string vml = entryOf(path, "xl/drawings/vmlDrawing2.vml");
    EXPECT_NE(vml.find("<x:Row>1</x:Row><x:Column>1</x:Column>"), std::string::npos) << vml;
    EXPECT_EQ(runProgram({ "sh", "-c", "unzip -p \"$0\" xl/drawings/vmlDrawing1.vml | xmllint --noout -",
                             path.toStdString() })
                  .exitCode,
        0);
    {
        Workbook book(path);
        EXPECT_EQ(book.notes(0).size(), 3u);
        EXPECT_EQ(book.notes(0)[1].text, QStringLiteral("between")); // B2 between A1 and D3
        EXPECT_TRUE(book.deleteNote(1, 4, 2));
        EXPECT_TRUE(book.deleteNote(0, 2, 2));
        EXPECT_FALSE(book.deleteNote(0, 2, 2));
        book.save();
    }
    EXPECT_EQ(entriesOf(path), entriesOf(original));
    for (const std::string& entry : entriesOf(original))
        EXPECT_EQ(canonical(path, entry), canonical(original, entry)) << entry;
}

TEST(WorkbookTest, unchangedWorkbookIsNotWrittenAndBadFilesAreRefused)
{
    const QString path = office_testing::copyOfBudget("unchanged");
    const QByteArray before = office_testing::bytesOf(path);
    {
        Workbook book(path);
        book.select(2, 2);
        book.setActiveSheet(1);
        book.setSaved(false);
        book.save();
        EXPECT_TRUE(book.saved());
    }
    EXPECT_EQ(office_testing::bytesOf(path), before);

    // A word-processor document is a package, but no workbook.
    EXPECT_THROW(Workbook(QStringLiteral(OFFICE_FIXTURES "/letter.docx")), DocxError);
    const QString truncated = office_testing::copyOfBudget("truncated");
    QFile::resize(truncated, before.size() / 2);
    EXPECT_THROW(Workbook { truncated }, DocxError);
}

// A damaged workbook is refused when it is opened, with the part that is wrong named, rather than
// failing later when a note or value is read.
TEST(WorkbookTest, damagedPartsAreRefusedAtOpening)
{
    const struct {
        const char* entry;
        QByteArray bytes;
        const char* named;
    } cases[] = {
        { "xl/comments1.xml", "<comments><commentList>", "xl/comments1.xml" },
        { "xl/worksheets/_rels/sheet1.xml.rels", "<Relationships", "sheet1.xml.rels" },
        { "xl/worksheets/sheet2.xml", "", "xl/worksheets/sheet2.xml" },
        { "xl/sharedStrings.xml", "<sst><si>", "xl/sharedStrings.xml" },
        { "xl/workbook.xml", "<workbook xmlns=\"x\"><sheets/></workbook>", "no sheet" },
        // 7 MB of empty rows that deflate to 7 KB: more elements than any part may cost.
        { "xl/worksheets/sheet1.xml",
            worksheetPart("<sheetData>" + QByteArray("<row/>").repeated(1'000'001) + "</sheetData>"),
            "too large" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString path = office_testing::smallWorkbook({ { QString::fromUtf8(c.entry), c.bytes } });
        try {
            Workbook book(path);
            ADD_FAILURE() << "opened";
        } catch (const DocxError& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
    }
}

// A workbook of as many sheets as given, each the same worksheet part.
QString workbookOfSheets(const QString& path, int sheets, const QByteArray& sheet)
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray list;
    QByteArray relationships;
    testing_support::ZipBuilder package;
    for (int n = 1; n <= sheets; ++n) {
        const QByteArray number = QByteArray::number(n);
        list += "<sheet name=\"S" + number + "\" sheetId=\"" + number + "\" r:id=\"rId" + number + "\"/>";
        relationships += "<Relationship Id=\"rId" + number + "\" Type=\"" + rel
            + "/worksheet\" Target=\"worksheets/sheet" + number + ".xml\"/>";
        package.add(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n), sheet);
    }
    const QByteArray relationshipsOpen
        = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    package
        .add(QStringLiteral("_rels/.rels"),
            relationshipsOpen + "<Relationship Id=\"rId1\" Type=\"" + rel
                + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")
        .add(QStringLiteral("xl/workbook.xml"),
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rel
                + "\"><sheets>" + list + "</sheets></workbook>")
        .add(QStringLiteral("xl/_rels/workbook.xml.rels"),
            relationshipsOpen + relationships + "</Relationships>")
        .write(path);
    return path;
}

// Every sheet is read when the workbook opens, and together they may cost no more than one
// document may: sheets each just under the bound of one part, or so many sheets that their
// trees alone cost that much, are refused as too large; the file stays as it was.
TEST(WorkbookTest, whatAWorkbookCostsIsBoundedOverAllItsSheets)
{
    const QString folder
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("sheets").string());
    const QByteArray empty = worksheetPart("<sheetData/>");
    const QByteArray full
        = worksheetPart("<sheetData>" + QByteArray("<row/>").repeated(999'990) + "</sheetData>");
    EXPECT_EQ(
        Workbook(workbookOfSheets(folder + QStringLiteral("/hundred.xlsx"), 100, empty)).sheetCount(), 100);
    EXPECT_EQ(Workbook(workbookOfSheets(folder + QStringLiteral("/full.xlsx"), 1, full)).sheetCount(), 1);
    const struct {
        const char* name;
        int sheets;
        QByteArray sheet;
    } cases[] = {
        { "two sheets of a million empty rows", 2, full },
        { "fifteen hundred empty sheets", 1500, empty },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = workbookOfSheets(folder + QStringLiteral("/heavy.xlsx"), c.sheets, c.sheet);
        const QByteArray before = office_testing::bytesOf(path);
        try {
            Workbook book(path);
            ADD_FAILURE() << "opened";
        } catch (const DocxError& error) {
            EXPECT_NE(std::string(error.what()).find("the document is too large"), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(office_testing::bytesOf(path), before);
    }
}

// A note is read from its part once: reading it again, as the add-in reads a long note slice by
// slice, hands out the text read before rather than reading and un-escaping every note of the sheet
// again. Adding or deleting a note reads them anew.
TEST(WorkbookTest, notesAreReadOnceUntilANoteChanges)
{
    Workbook book(office_testing::smallWorkbook());
    const QChar* read = book.note(0, 3, 4)->text.constData();
    for (int slice = 0; slice < 50; ++slice)
        ASSERT_EQ(book.note(0, 3, 4)->text.constData(), read) << "read again for slice " << slice;
    ASSERT_EQ(book.notes(0)[1].text.constData(), read);

    book.addNote(0, 2, 2, QStringLiteral("between"), QStringLiteral("Tellora"));
    EXPECT_EQ(described(book.notes(0)),
        (std::vector<std::tuple<int, int, QString, QString>> {
            { 1, 1, QStringLiteral("Ben"), QStringLiteral("first") },
            { 2, 2, QStringLiteral("Tellora"), QStringLiteral("between") },
            { 3, 4, QStringLiteral("Cleo"), QStringLiteral("line one\r\ntwo") } }));
    EXPECT_TRUE(book.deleteNote(0, 1, 1));
    EXPECT_FALSE(book.note(0, 1, 1));
    EXPECT_EQ(book.notes(0).size(), 2u);
    EXPECT_EQ(book.note(0, 2, 2)->text, QStringLiteral("between"));
}

// What LibreOffice writes: the XML declaration before the sheet's root; the sheet's saved selection
// is still where the workbook opens.
TEST(WorkbookTest, activeCellIsReadBehindTheXmlDeclaration)
{
    const Workbook book(office_testing::smallWorkbook({ { QStringLiteral("xl/worksheets/sheet1.xml"),
        worksheetPart("<sheetViews><sheetView><selection activeCell=\"E7\" sqref=\"E7\"/></sheetView>"
                      "</sheetViews><sheetData/>") } }));
    EXPECT_EQ(std::make_pair(book.activeRow(), book.activeColumn()), std::make_pair(7, 5));
}

// Only exactly four hex digits between _x and _ are an escape: a number parser's leniency (blanks,
// a sign, "0x") leaves the text as it stands, in a note read from a file as anywhere.
TEST(WorkbookTest, onlyFourHexDigitsAreAnEscape)
{
    const struct {
        const char* held;
        QString read;
    } cases[] = {
        { "_x0041_", QStringLiteral("A") },
        { "_x004a__x004A_", QStringLiteral("JJ") },
        { "_x 41 _", QStringLiteral("_x 41 _") },
        { "_x0x1F_", QStringLiteral("_x0x1F_") },
        { "_x+041_", QStringLiteral("_x+041_") },
        { "_x-001_", QStringLiteral("_x-001_") },
        { "_x004g_", QStringLiteral("_x004g_") },
        { "_X0041_", QStringLiteral("_X0041_") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        EXPECT_EQ(platform::office::unescapedCellText(QString::fromLatin1(c.held)), c.read);
        const Workbook book(workbookWithNotes(
            "<authors><author>Ben</author></authors><commentList><comment ref=\"B2\" authorId=\"0\"><text>"
            "<t>"
            + QByteArray(c.held) + "</t></text></comment></commentList>"));
        ASSERT_TRUE(book.note(0, 2, 2));
        EXPECT_EQ(book.note(0, 2, 2)->text, c.read);
    }
    // What we write reads back, and text that only looks like an escape is not escaped.
    for (const QString& text :
        { QStringLiteral("_x 41 _"), QStringLiteral("_x0x1F_"), QStringLiteral("_x0041_") })
        EXPECT_EQ(platform::office::unescapedCellText(
                      QString::fromStdString(platform::office::escapedCellText(text))),
            text);
    EXPECT_EQ(platform::office::escapedCellText(QStringLiteral("_x 41 _")), "_x 41 _");
}

// A cell reference means its cell however it is written: "A01" is A1, for the note on it and the
// value in it, and deleting that note removes it from the file.
TEST(WorkbookTest, cellReferencesAreComparedAsTheCellsTheyName)
{
    const QString path = office_testing::smallWorkbook({
        { QStringLiteral("xl/comments1.xml"),
            commentsPart("<authors><author>Ben</author></authors><commentList>"
                         "<comment ref=\"A01\" authorId=\"0\"><text><t>leading zero</t></text></comment>"
                         "<comment ref=\"D3\" authorId=\"0\"><text><t>plain</t></text></comment>"
                         "</commentList>") },
        { QStringLiteral("xl/worksheets/sheet1.xml"),
            worksheetPart("<sheetData><row r=\"3\"><c r=\"C003\"><v>42</v></c></row></sheetData>") },
    });
    {
        Workbook book(path);
        EXPECT_EQ(book.value(0, 3, 3), QStringLiteral("42"));
        ASSERT_TRUE(book.note(0, 1, 1));
        EXPECT_TRUE(book.deleteNote(0, 1, 1));
        EXPECT_FALSE(book.note(0, 1, 1));
        EXPECT_FALSE(book.deleteNote(0, 1, 1));
        book.save();
    }
    const Workbook read(path);
    EXPECT_EQ(described(read.notes(0)),
        (std::vector<std::tuple<int, int, QString, QString>> {
            { 3, 4, QStringLiteral("Ben"), QStringLiteral("plain") } }));
    EXPECT_EQ(entryOf(path, "xl/comments1.xml").find("leading zero"), std::string::npos);
}

// Authors stand in their list by number. Notes that name numbers past the list (no author) keep
// reading so when a note by a new author is added; in a list written with line breaks between its
// authors, adding by a known author and deleting the only note of another name the right ones.
TEST(WorkbookTest, addingAndDeletingNotesKeepsWhoWroteTheOthers)
{
    using Notes = std::vector<std::tuple<int, int, QString, QString>>;
    const struct {
        const char* what;
        QByteArray authorsAndComments;
        QString author;
        bool deleteA1;
        Notes after;
    } cases[] = {
        { "numbers past the list",
            "<authors><author>Ben</author></authors><commentList>"
            "<comment ref=\"A1\" authorId=\"0\"><text><t>first</t></text></comment>"
            "<comment ref=\"D3\" authorId=\"1\"><text><t>nobody's</t></text></comment>"
            "<comment ref=\"E4\" authorId=\"3\"><text><t>nobody's too</t></text></comment>"
            "</commentList>",
            QStringLiteral("Dora"), false,
            Notes { { 1, 1, QStringLiteral("Ben"), QStringLiteral("first") },
                { 2, 2, QStringLiteral("Dora"), QStringLiteral("new") },
                { 3, 4, QString(), QStringLiteral("nobody's") },
                { 4, 5, QString(), QStringLiteral("nobody's too") } } },
        { "authors on lines of their own",
            "<authors>\n  <author>Ben</author>\n  <author>Cleo</author>\n</authors>\n<commentList>\n"
            "<comment ref=\"A1\" authorId=\"0\"><text><t>first</t></text></comment>\n"
            "<comment ref=\"D3\" authorId=\"1\"><text><t>second</t></text></comment>\n"
            "</commentList>",
            QStringLiteral("Cleo"), true,
            Notes { { 2, 2, QStringLiteral("Cleo"), QStringLiteral("new") },
                { 3, 4, QStringLiteral("Cleo"), QStringLiteral("second") } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = workbookWithNotes(c.authorsAndComments);
        {
            Workbook book(path);
            book.addNote(0, 2, 2, QStringLiteral("new"), c.author);
            if (c.deleteA1) {
                EXPECT_TRUE(book.deleteNote(0, 1, 1));
            }
            EXPECT_EQ(described(book.notes(0)), c.after);
            book.save();
        }
        EXPECT_EQ(described(Workbook(path).notes(0)), c.after);
    }
}

// A part nested far deeper than any office program writes (the word-processor reader once
// overflowed its stack on one): the workbook is read, its notes added and saved, or it is refused
// with the package's own error, the file left as it was.
TEST(WorkbookTest, deeplyNestedPartsAreReadWithoutExhaustingTheStack)
{
    constexpr int kDepth = 60000;
    QByteArray deep;
    for (int i = 0; i < kDepth; ++i)
        deep += "<r>";
    deep += "<t>deep</t>";
    for (int i = 0; i < kDepth; ++i)
        deep += "</r>";
    const QString path = office_testing::smallWorkbook({
        { QStringLiteral("xl/comments1.xml"),
            commentsPart("<authors><author>Ben</author></authors><commentList>"
                         "<comment ref=\"A1\" authorId=\"0\"><text><t>first</t>"
                + deep + "</text></comment></commentList>") },
        { QStringLiteral("xl/worksheets/sheet1.xml"),
            worksheetPart("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" + deep
                + "</is></c></row></sheetData>") },
    });
    const QByteArray before = office_testing::bytesOf(path);
    try {
        Workbook book(path);
        EXPECT_EQ(book.note(0, 1, 1)->text, QStringLiteral("first"));
        EXPECT_EQ(book.value(0, 1, 1), QString());
        book.addNote(0, 2, 2, QStringLiteral("beside"), QStringLiteral("Tellora"));
        book.save();
        const Workbook read(path);
        EXPECT_EQ(read.note(0, 2, 2)->text, QStringLiteral("beside"));
        EXPECT_EQ(read.note(0, 1, 1)->text, QStringLiteral("first"));
    } catch (const DocxError& error) {
        EXPECT_NE(std::string(error.what()).find(".xml"), std::string::npos) << error.what();
        EXPECT_EQ(office_testing::bytesOf(path), before);
    }
}

} // namespace

// A sheet its author protected with its objects (as the spreadsheet programs lock notes) takes no
// note and gives none up; a sheet protected with its objects left open, as the spreadsheet program
// allows notes there, does.
TEST(WorkbookTest, aSheetWhoseNotesAreLockedTakesAndGivesUpNone)
{
    const struct {
        const char* protection;
        bool locked;
    } cases[] = {
        { "<sheetProtection sheet=\"true\" objects=\"true\" scenarios=\"true\"/>", true },
        { "<sheetProtection sheet=\"1\" objects=\"1\"/>", true },
        { "<sheetProtection sheet=\"1\" objects=\"0\"/>", false },
        { "<sheetProtection sheet=\"1\"/>", false },
        { "<sheetProtection sheet=\"0\" objects=\"1\"/>", false },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.protection);
        const QString path = office_testing::copyOfBudget("locked");
        office_testing::insertIntoEntry(path, "xl/worksheets/sheet1.xml", "</sheetData>", each.protection);
        const QByteArray before = office_testing::bytesOf(path);
        Workbook book(path);
        EXPECT_EQ(book.notesLocked(0), each.locked);
        EXPECT_FALSE(book.notesLocked(1));
        if (!each.locked) {
            EXPECT_NO_THROW(book.addNote(0, 2, 2, QStringLiteral("Tellora"), QStringLiteral("Ben")));
            continue;
        }
        EXPECT_THROW(book.addNote(0, 2, 2, QStringLiteral("Tellora"), QStringLiteral("Ben")),
            platform::office::DocxProtectedError);
        EXPECT_THROW(book.deleteNote(0, 3, 1), platform::office::DocxProtectedError);
        EXPECT_TRUE(book.note(0, 3, 1));
        EXPECT_TRUE(book.saved());
        book.save();
        EXPECT_EQ(office_testing::bytesOf(path), before);
    }
}
