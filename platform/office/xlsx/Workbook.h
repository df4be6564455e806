#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "platform/office/docx/DocxPackage.h"

namespace platform::office {

// A cell's note: where it stands (rows and columns from 1), who wrote it and its text.
struct CellNote {
    int row = 0;
    int column = 0;
    QString author;
    QString text;
};

// A spreadsheet workbook over a .xlsx file: its sheets and their values as the file holds them
// (formulas show the value last computed), the notes of cells, the active sheet and cell, and
// saving. The file is edited in place: adding a note writes the sheet's comments part and the
// legacy drawing that shows it, with their relationships and content types; deleting the note
// removes what adding put in, so that every other byte of the user's file survives.
class Workbook {
public:
    // Throws DocxError when the file is no workbook (see DocxPackage); it is only read.
    explicit Workbook(const QString& path);
    ~Workbook();

    const QString& fullName() const;

    int sheetCount() const { return int(fSheets.size()); }
    // Sheets from 0 in the workbook's order.
    QString sheetName(int sheet) const;
    bool isChartSheet(int sheet) const;
    int activeSheet() const { return fActiveSheet; }
    // Activating another sheet puts the active cell where that sheet's selection was last.
    void setActiveSheet(int sheet);

    // The active cell of the active sheet (rows and columns from 1); none on a chart sheet.
    int activeRow() const;
    int activeColumn() const;
    // Selects a cell of the active sheet; rows and columns below 1 are taken as 1.
    void select(int row, int column);

    // The used area of a sheet (0 rows for a chart sheet or an empty sheet) and a cell's value as
    // the file holds it; an empty text for an empty cell.
    int rowCount(int sheet) const;
    int columnCount(int sheet) const;
    QString value(int sheet, int row, int column) const;

    // The notes of a sheet in row-major order; none for a chart sheet. A sheet's notes are read from
    // its part once and kept until a note of it is added or deleted, so that reading a long note
    // slice by slice, or the notes one by one, does not read them all again each time; the list
    // handed out stands until then.
    const std::vector<CellNote>& notes(int sheet) const;
    std::optional<CellNote> note(int sheet, int row, int column) const;
    // A note on a cell that has none. Throws std::invalid_argument for a chart sheet, a cell out
    // of the sheet's range or a cell that has a note; DocxError for a package it cannot extend.
    void addNote(int sheet, int row, int column, const QString& text, const QString& author);
    // Removes the note of a cell; false when it has none.
    bool deleteNote(int sheet, int row, int column);
    // Whether the sheet's author locked its notes: the sheet is protected (sheetProtection) with its
    // objects, notes among them. Adding or deleting a note there throws DocxProtectedError.
    bool notesLocked(int sheet) const;

    // False once a note was added or deleted (or the flag was set so) and until saved.
    bool saved() const { return fSaved; }
    void setSaved(bool saved) { fSaved = saved; }
    // Writes the file through a temporary file and a rename when a note was added or deleted; an
    // unchanged workbook is not written at all. Throws DocxError; the file then keeps what it held.
    void save();
    // Writes the workbook to path, changed or not, which is its file from now on.
    void saveAs(const QString& path);
    // Another program wrote or removed the file since it was read or last written here.
    bool changedOnDisk() const { return fPackage.changedOnDisk(); }

    // "B2" for row 2, column 2, and back (none for a text that names no cell of a sheet).
    static QString cellName(int row, int column);
    static std::optional<std::pair<int, int>> cellAt(const QString& name);

private:
    struct Sheet {
        QString name;
        std::string part;
        bool chart = false;
        int row = 1;
        int column = 1;
    };
    pugi::xml_document* sheetPart(int sheet) const;
    std::pair<int, int> usedArea(int sheet) const;
    std::string relatedPart(int sheet, const char* type, std::string* id = nullptr) const;
    pugi::xml_document& commentsPart(int sheet);
    pugi::xml_document& drawingPart(int sheet);
    void dropUnused(int sheet);
    void checkSheet(int sheet) const;
    void refuseIfLocked(int sheet) const;
    std::vector<CellNote> readNotes(int sheet) const;

    mutable DocxPackage fPackage;
    std::vector<Sheet> fSheets;
    std::vector<QString> fSharedStrings;
    // The notes of each sheet as read, none until asked for (see notes()).
    mutable std::vector<std::optional<std::vector<CellNote>>> fNotes;
    int fActiveSheet = 0;
    bool fSaved = true;
    bool fChanged = false;
};

// Text as a spreadsheet file holds it: characters XML cannot carry, CR among them, are written as
// _xHHHH_, and an underscore that would read as such an escape is escaped itself.
std::string escapedCellText(const QString& text);
// Every _xHHHH_ of a text read back as its character.
QString unescapedCellText(const QString& text);

} // namespace platform::office
