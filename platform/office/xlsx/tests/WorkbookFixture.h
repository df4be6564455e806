#pragma once

#include <QString>
#include <map>
#include <string>

#include "platform/office/docx/tests/LetterFixture.h"
#include "testing/TestEnvironment.h"
#include "testing/ZipBuilder.h"

// budget.xlsx, a workbook LibreOffice wrote from budget.fods beside it: the sheet "Budget" with
// figures in B2:C3, sums as formulas in D2:D4 and B4:C4, a note by Anna on A3 and a bar chart
// drawn over the figures; the sheet "Notes" with a formula over the first sheet and no note.
namespace office_testing {

inline QString copyOfBudget(const std::string& hint = "budget")
{
    return copyOfFixtureIn(XLSX_FIXTURES, "budget.xlsx", hint);
}

// A small workbook written by the test, its workbook part in single quotes as a program might write
// it: a worksheet "Plan" whose element order puts extLst last and whose texts hold escapes (a
// shared string with a tab, a note with CR LF), an empty worksheet "Empty" and a chart sheet
// "Chart".
//
// replaced gives other bytes for entries of that name (an empty one leaves the entry out), for
// damaged workbooks.
inline QString smallWorkbook(const std::map<QString, QByteArray>& replaced = {})
{
    const QString path = QString::fromStdString(
        (testing_support::TestEnvironment::makeScratchDir("small") / "small.xlsx").string());
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    struct Builder {
        const std::map<QString, QByteArray>& replaced;
        testing_support::ZipBuilder zip;
        Builder& add(const QString& name, const QByteArray& bytes)
        {
            const auto other = replaced.find(name);
            if (other == replaced.end())
                zip.add(name, bytes);
            else if (!other->second.isEmpty())
                zip.add(name, other->second);
            return *this;
        }
    };
    Builder { replaced, {} }
        .add(QStringLiteral("[Content_Types].xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/comments1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/></"
            "Types>")
        .add(QStringLiteral("_rels/.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\""
                + rel
                + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                  "</Relationships>")
        .add(QStringLiteral("xl/workbook.xml"),
            "<workbook xmlns='" + main + "' xmlns:r='" + rel
                + "'>\n<bookViews><workbookView activeTab=\"0\"/>"
                  "</bookViews><sheets><sheet name=\"Plan\" sheetId=\"1\" r:id=\"rId1\"/>"
                  "<sheet name=\"Empty\" sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"Chart\" sheetId=\"3\" "
                  "r:id=\"rId3\"/>"
                  "</sheets></workbook>")
        .add(QStringLiteral("xl/_rels/workbook.xml.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\""
                + rel
                + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                  "<Relationship Id=\"rId2\" Type=\""
                + rel
                + "/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
                  "<Relationship Id=\"rId3\" Type=\""
                + rel
                + "/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>"
                  "<Relationship Id=\"rId4\" Type=\""
                + rel
                + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                  "</Relationships>")
        .add(QStringLiteral("xl/sharedStrings.xml"),
            "<sst xmlns=\"" + main
                + "\"><si><t>Tab_x0009_here</t></si><si><r><t>Rich </t></r><r><t>text</t></r>"
                  "</si></sst>")
        .add(QStringLiteral("xl/worksheets/sheet1.xml"),
            "<worksheet xmlns=\"" + main + "\" xmlns:r=\"" + rel
                + "\"><sheetViews><sheetView>"
                  "<selection activeCell=\"C3\" sqref=\"C3\"/></sheetView></sheetViews><sheetData>"
                  "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                  "<row r=\"3\"><c r=\"A3\"><v>7</v></c><c r=\"C3\" "
                  "t=\"str\"><f>\"x\"</f><v>x_x000D_y</v></c>"
                  "<c r=\"D3\" t=\"b\"><v>1</v></c><c r=\"E3\" "
                  "t=\"inlineStr\"><is><t>inline</t></is></c></row>"
                  "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                  "header=\"0.3\" "
                  "footer=\"0.3\"/><extLst/></worksheet>")
        .add(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\""
                + rel
                + "/comments\" Target=\"../comments1.xml\"/>"
                  "</Relationships>")
        .add(QStringLiteral("xl/comments1.xml"),
            "<comments xmlns=\"" + main
                + "\"><authors><author>Ben</author><author>Cleo</author></authors>"
                  "<commentList><comment ref=\"D3\" authorId=\"1\"><text><r><t>line "
                  "one_x000D_</t></r><r><t>\n"
                  "two</t></r></text></comment><comment ref=\"A1\" "
                  "authorId=\"0\"><text><t>first</t></text></comment>"
                  "</commentList></comments>")
        .add(QStringLiteral("xl/worksheets/sheet2.xml"),
            "<worksheet xmlns=\"" + main
                + "\"><sheetData/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
                  "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/><tableParts count=\"0\"/></worksheet>")
        .add(QStringLiteral("xl/chartsheets/sheet1.xml"),
            "<chartsheet xmlns=\"" + main
                + "\"><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
                  "</chartsheet>")
        .zip.write(path);
    return path;
}

} // namespace office_testing
