// Spreadsheet workbooks as other programs write them, and notes the add-in puts on cells: a
// workbook that opens gives its sheets, values and notes; a note added is saved and read back
// with every value as it was; a refused save leaves the file as it was. Then every note of the
// sheet, the one added and those that were there, is deleted: the sheet keeps every value, saved
// and read back with no note left. An input that is no zip file is the first worksheet of the
// smallest workbook.
#include "fuzz/FuzzCheck.h"
#include "fuzz/OfficeInput.h"
#include "fuzz/ScratchFiles.h"
#include "platform/office/xlsx/Workbook.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

using namespace platform::office;

namespace {

const tellora::fuzz::PackageParts kPackage = {
    { "[Content_Types].xml",
        tellora::fuzz::contentTypes({
            { "/xl/workbook.xml",
                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml" },
            { "/xl/worksheets/sheet1.xml",
                "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml" },
        }) },
    { "_rels/.rels", tellora::fuzz::relationship("officeDocument", "xl/workbook.xml") },
    { "xl/workbook.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>" },
    { "xl/_rels/workbook.xml.rels", tellora::fuzz::relationship("worksheet", "worksheets/sheet1.xml") },
};

// The values of the top left of a sheet, where the notes go.
QStringList corner(const Workbook& workbook, int sheet)
{
    QStringList values;
    const int rows = std::min(workbook.rowCount(sheet), 8);
    const int columns = std::min(workbook.columnCount(sheet), 8);
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= columns; ++column)
            values << workbook.value(sheet, row, column);
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file
        = tellora::fuzz::writeOfficeInput("input.xlsx", data, size, kPackage, "xl/worksheets/sheet1.xml");
    const QString path = QString::fromStdString(file.string());
    int sheet = -1;
    QStringList values;
    try {
        Workbook workbook(path);
        for (int s = 0; s < workbook.sheetCount(); ++s) {
            workbook.sheetName(s);
            TELLORA_FUZZ_REQUIRE(workbook.rowCount(s) >= 0 && workbook.columnCount(s) >= 0);
            if (workbook.isChartSheet(s))
                continue;
            for (const CellNote& note : workbook.notes(s))
                TELLORA_FUZZ_REQUIRE(note.row >= 1 && note.column >= 1);
            if (sheet < 0)
                sheet = s;
        }
        if (sheet < 0 || workbook.note(sheet, 1, 1))
            return 0;
        values = corner(workbook, sheet);
        workbook.addNote(sheet, 1, 1, QStringLiteral("Fuzz note\nline two"), QStringLiteral("Fuzzer"));
        if (!tellora::fuzz::savedOrLeftAsItWas<DocxError>(file, [&] { workbook.save(); }))
            return 0;
    } catch (const DocxError&) {
        return 0;
    } catch (const std::invalid_argument&) {
        return 0; // a cell this sheet cannot note, refused as promised
    }

    Workbook again(path);
    const auto note = again.note(sheet, 1, 1);
    TELLORA_FUZZ_REQUIRE(note.has_value());
    TELLORA_FUZZ_REQUIRE(note->text == u"Fuzz note\nline two");
    TELLORA_FUZZ_REQUIRE(note->author == u"Fuzzer");
    TELLORA_FUZZ_REQUIRE(corner(again, sheet) == values);

    try {
        const std::vector<CellNote> notes = again.notes(sheet);
        for (const CellNote& each : notes)
            again.deleteNote(sheet, each.row, each.column);
        TELLORA_FUZZ_REQUIRE(again.notes(sheet).empty());
        if (!tellora::fuzz::savedOrLeftAsItWas<DocxError>(file, [&] { again.save(); }))
            return 0;
    } catch (const DocxError&) {
        return 0; // a part the delete must edit is damaged: refused as promised
    }
    const Workbook without(path);
    TELLORA_FUZZ_REQUIRE(without.notes(sheet).empty());
    TELLORA_FUZZ_REQUIRE(corner(without, sheet) == values);
    return 0;
}
