/*
 * Reads the sheets, selections, cell values and notes of a spreadsheet package, and adds or
 * deletes notes in it. The constructor follows the workbook's relationships to its sheets, loads
 * the shared strings and refuses a package whose sheet, comments or drawing parts are missing, so
 * later methods build on that check. Notes are parsed from the comments part when first asked for
 * and kept per sheet in fNotes; adding or deleting one drops that copy. Both edits change the
 * comments part and the legacy drawing together, with relationships and content types kept in
 * step. Changes stay in the package's XML documents until save or saveAs writes them.
 */
#include "platform/office/xlsx/Workbook.h"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

namespace platform::office {

namespace {

// With its closing slash this is the start of a relationship's Type, to which "comments" or
// "vmlDrawing" is added. The prefix below it has no slash, because as the namespace bound to r: it
// must match exactly.
const char* const kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char* const kRelationshipsPrefix
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The namespace of the .rels files themselves, not of the r: attributes that refer to them.
const char* const kRelationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kSheetNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kCommentsContentType
    = "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml";
const char* const kDrawingContentType = "application/vnd.openxmlformats-officedocument.vmlDrawing";
const char* const kTypes = "[Content_Types].xml";

// The largest sheet the file format allows.
constexpr int kLastRow = 1048576;
// Column XFD: 24 * 676 + 6 * 26 + 4 = 16384.
constexpr int kLastColumn = 16384;

// The children of a worksheet in the order the file format requires them; legacyDrawing goes in
// front of the first one that stands after it here.
const char* const kAfterLegacyDrawing[] = { "legacyDrawingHF", "drawingHF", "picture", "oleObjects",
    "controls", "webPublishItems", "tableParts", "extLst" };

// A null node has an empty name in pugixml, so it matches none of the names asked for here.
bool named(pugi::xml_node node, const char* name)
{
    return std::strcmp(node.name(), name) == 0;
}

// Keeps the closing slash, so that callers can append a name directly: "xl/workbook.xml" gives
// "xl/", and a part at the package's root gives an empty string.
std::string folderOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "xl/worksheets/sheet1.xml" has its relationships in "xl/worksheets/_rels/sheet1.xml.rels".
std::string relsNameOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    return folderOf(part) + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

// A relationship's target as an entry name: relative to the part's folder ("../" steps up), or
// from the package's root when it starts with '/'.
std::string resolve(const std::string& part, const std::string& target)
{
    // Entry names in the package have no leading slash, so it is dropped and the part's folder
    // plays no role.
    if (!target.empty() && target.front() == '/')
        return target.substr(1);
    // For the part "xl/worksheets/sheet1.xml" and the target "../comments1.xml" the path starts as
    // xl, worksheets; ".." takes worksheets off, and the result is "xl/comments1.xml".
    QStringList path = QString::fromStdString(folderOf(part)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& step : QString::fromStdString(target).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // A ".." with nothing left to step out of is ignored, since removeLast must not be called
        // on an empty list.
        if (step == QLatin1String(".."))
            path.isEmpty() ? void() : path.removeLast();
        else if (step != QLatin1String("."))
            path.append(step);
    }
    return path.join(QLatin1Char('/')).toStdString();
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The sizes are compared first: the subtraction is unsigned and would wrap round for a text
    // shorter than the suffix.
    return text.size() >= suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "B2" as row 2, column 2; none for a reference that names no cell.
std::optional<std::pair<int, int>> parseCell(const char* reference)
{
    // Letters count in base 26 with A as 1, so "AB" is 1 * 26 + 2 = 28.
    int column = 0;
    const char* at = reference;
    // The bound on column ends the loop soon after the limit is passed, so a long run of letters
    // cannot overflow the int; the range check below then refuses it.
    for (; *at >= 'A' && *at <= 'Z' && column <= kLastColumn; ++at)
        column = column * 26 + (*at - 'A' + 1);
    int row = 0;
    for (; *at >= '0' && *at <= '9' && row <= kLastRow; ++at)
        row = row * 10 + (*at - '0');
    // Anything left after the digits refuses the reference, so "B2:C3" and "$B$2" name no cell. An
    // empty reference fails on column 0, and letters without digits fail on row 0.
    if (*at || column < 1 || column > kLastColumn || row < 1 || row > kLastRow)
        return std::nullopt;
    return std::make_pair(row, column);
}

// Whether a reference names that cell: "A01" and "A1" are the same cell.
bool namesCell(pugi::xml_attribute reference, int row, int column)
{
    // A missing attribute reads as an empty string, which parses to no cell and so matches
    // nothing.
    const auto at = parseCell(reference.value());
    return at && *at == std::make_pair(row, column);
}

// Only the digits of an _xHHHH_ escape: a number parser would also take blanks, signs and "0x".
bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Whether an _xHHHH_ escape starts at that position of the text.
bool escapeAt(const QString& text, qsizetype at)
{
    // An escape is seven characters long. The length is tested before the characters behind the
    // first are read, as at() must not go past the end.
    return text.at(at) == QLatin1Char('_') && at + 6 < text.size() && text.at(at + 1) == QLatin1Char('x')
        && text.at(at + 6) == QLatin1Char('_')
        && std::all_of(text.begin() + at + 2, text.begin() + at + 6, isHexDigit);
}

// The text of a rich or plain text element (<si>, <is>, a comment's <text>): its runs' texts, not
// the phonetic hints.
QString richText(pugi::xml_node holder)
{
    // Phonetic hints stand in elements of another name (<rPh>), so taking just <t> and <r> leaves
    // them out.
    QString text;
    for (const pugi::xml_node child : holder.children()) {
        if (named(child, "t"))
            text += QString::fromUtf8(child.text().get());
        else if (named(child, "r"))
            text += QString::fromUtf8(child.child("t").text().get());
    }
    // Unescaping comes after the runs are joined, so an escape divided between two runs is decoded
    // as well.
    return unescapedCellText(text);
}

pugi::xml_node relationshipsOf(pugi::xml_document& rels)
{
    // A relationships part that was just created is an empty document and gets its root here.
    pugi::xml_node root = rels.child("Relationships");
    if (!root) {
        root = rels.append_child("Relationships");
        root.append_attribute("xmlns") = kRelationshipsNamespace;
    }
    return root;
}

// The target that leads from part to entry, as the spreadsheet programs write it ("../comments1.xml").
std::string relativeTarget(const std::string& from, const std::string& entry)
{
    // From "xl/worksheets/sheet1.xml" to "xl/comments1.xml" the folder is xl, worksheets and the
    // steps are xl, comments1.xml. One step is shared and dropped, one folder remains to climb out
    // of, and the result is "../comments1.xml".
    const QStringList folder
        = QString::fromStdString(folderOf(from)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList steps = QString::fromStdString(entry).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    qsizetype shared = 0;
    // The last step is the entry's file name; "shared + 1" keeps it from being matched against a
    // folder of the same name.
    while (shared < folder.size() && shared + 1 < steps.size() && folder[shared] == steps[shared])
        ++shared;
    steps.remove(0, shared);
    for (qsizetype up = shared; up < folder.size(); ++up)
        steps.prepend(QStringLiteral(".."));
    return steps.join(QLatin1Char('/')).toStdString();
}

} // namespace

// The inverse of unescapedCellText: whatever text goes in here comes back from there unchanged.
std::string escapedCellText(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        // XML 1.0 cannot hold most control characters or U+FFFE and U+FFFF. A carriage return
        // could be held but would be normalized on reading, so it becomes _x000D_. Text that
        // merely looks like an escape has its first underscore escaped: "_x000D_" is written as
        // "_x005F_x000D_" and so is not read back as a carriage return.
        if ((ch < 0x20 && ch != u'\t' && ch != u'\n') || ch == 0xfffe || ch == 0xffff || escapeAt(text, i))
            out += QLatin1String("_x") + QString::number(ch, 16).toUpper().rightJustified(4, QLatin1Char('0'))
                + QLatin1Char('_');
        else
            out += text.at(i);
    }
    return out.toStdString();
}

// Decodes in one pass from left to right, copying what is not a complete escape as it stands.
QString unescapedCellText(const QString& text)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (escapeAt(text, i)) {
            // escapeAt has checked that all four are hexadecimal digits, so the conversion cannot
            // fail and the value fits one UTF-16 unit.
            out += QChar(char16_t(QStringView(text).mid(i + 2, 4).toUInt(nullptr, 16)));
            // Steps over the whole escape. The decoded character is not looked at again, so
            // "_x005F_x000D_" yields the text "_x000D_" and stops there.
            i += 7;
            continue;
        }
        out += text.at(i++);
    }
    return out;
}

// Opens the package and reads what the other methods take for granted: at least one sheet, a part
// for every sheet, and the shared strings. It throws DocxError where one of the sheets or its part
// cannot be found.
Workbook::Workbook(const QString& path)
    : fPackage(path, "workbook")
{
    // Notes never change the workbook part: it keeps its bytes.
    const pugi::xml_node workbook = fPackage.mainPart().child("workbook");
    // Relationship targets in the workbook's .rels are relative to the folder of this part.
    const std::string main = fPackage.mainPartName();
    pugi::xml_document* rels = fPackage.xmlPart(relsNameOf(main));
    // Sheets are stored in the order of the workbook's list, chart sheets included, and the
    // position in that list, from 0, is the sheet number all methods take.
    for (const pugi::xml_node entry : workbook.child("sheets").children("sheet")) {
        const char* id = entry.attribute("r:id").value();
        // The sheet element holds just a relationship id; the part's name comes from the
        // relationship. Without a relationships part the node stays null and the sheet is refused
        // below.
        const pugi::xml_node rel = rels
            ? rels->child("Relationships").find_child_by_attribute("Relationship", "Id", id)
            : pugi::xml_node();
        if (!rel)
            throw DocxError(
                path.toStdString() + ": the sheet " + entry.attribute("name").value() + " has no part");
        Sheet sheet;
        sheet.name = QString::fromUtf8(entry.attribute("name").value());
        sheet.part = resolve(main, rel.attribute("Target").value());
        // Compares the end of the type alone, so the namespace in front of it does not matter.
        sheet.chart = endsWith(rel.attribute("Type").value(), "/chartsheet");
        fSheets.push_back(sheet);
    }
    if (fSheets.empty())
        throw DocxError(path.toStdString() + ": the workbook has no sheet");
    // Cells refer to shared strings by position, so each <si> adds one entry, an empty one too;
    // leaving one out would shift all strings behind it. A workbook without this part is accepted
    // and has an empty list.
    if (rels)
        for (const pugi::xml_node rel : rels->child("Relationships").children("Relationship"))
            if (endsWith(rel.attribute("Type").value(), "/sharedStrings"))
                if (pugi::xml_document* strings
                    = fPackage.xmlPart(resolve(main, rel.attribute("Target").value())))
                    for (const pugi::xml_node si : strings->child("sst").children("si"))
                        fSharedStrings.push_back(richText(si));
    // Where each sheet's selection stood when the file was saved, and the tab that was active.
    for (size_t i = 0; i < fSheets.size(); ++i) {
        // Later methods use the result of sheetPart without testing it for null and depend on this
        // check.
        pugi::xml_document* part = sheetPart(int(i));
        if (!part)
            throw DocxError(path.toStdString() + ": the sheet part " + fSheets[i].part + " is missing");
        // The root element, not the first child: that is the XML declaration of most files.
        const char* active = part->document_element()
                                 .child("sheetViews")
                                 .child("sheetView")
                                 .child("selection")
                                 .attribute("activeCell")
                                 .value();
        // A missing or unreadable activeCell leaves the sheet at the row and column it was
        // constructed with.
        if (const auto cell = parseCell(active))
            std::tie(fSheets[i].row, fSheets[i].column) = *cell;
    }
    // Every part a note is read from, read now: a damaged one is refused at opening.
    for (int i = 0; i < sheetCount(); ++i)
        for (const char* type : { "comments", "vmlDrawing" })
            if (const std::string part = relatedPart(i, type); !part.empty() && !fPackage.xmlPart(part))
                throw DocxError(path.toStdString() + ": the part " + part + " is missing");
    // One slot per sheet, without a value until notes() is asked for that sheet.
    fNotes.resize(fSheets.size());
    // A missing attribute gives 0, the first sheet. The clamp needs at least one sheet, which the
    // check on fSheets has ensured.
    const int tab = workbook.child("bookViews").child("workbookView").attribute("activeTab").as_int();
    fActiveSheet = std::clamp(tab, 0, sheetCount() - 1);
}

Workbook::~Workbook() = default;

const QString& Workbook::fullName() const
{
    return fPackage.path();
}

// Sheet numbers run from 0 to sheetCount() - 1. Methods taking one call this before they index
// fSheets or fNotes.
void Workbook::checkSheet(int sheet) const
{
    if (sheet < 0 || sheet >= sheetCount())
        throw std::invalid_argument("no such sheet");
}

QString Workbook::sheetName(int sheet) const
{
    checkSheet(sheet);
    return fSheets[size_t(sheet)].name;
}

bool Workbook::isChartSheet(int sheet) const
{
    checkSheet(sheet);
    return fSheets[size_t(sheet)].chart;
}

// Changes neither a part nor fChanged, so choosing another sheet does not by itself make save()
// write the file.
void Workbook::setActiveSheet(int sheet)
{
    checkSheet(sheet);
    fActiveSheet = sheet;
}

// Rows and columns count from 1, so 0 tells the caller that a chart sheet has no active cell.
int Workbook::activeRow() const
{
    return isChartSheet(fActiveSheet) ? 0 : fSheets[size_t(fActiveSheet)].row;
}

int Workbook::activeColumn() const
{
    return isChartSheet(fActiveSheet) ? 0 : fSheets[size_t(fActiveSheet)].column;
}

// Moves the selection in memory without marking the workbook as changed. Cells outside the sheet
// are pulled to its edge: row 0 becomes 1, column 20000 becomes 16384. fActiveSheet needs no
// check, as the constructor and setActiveSheet keep it in range.
void Workbook::select(int row, int column)
{
    Sheet& sheet = fSheets[size_t(fActiveSheet)];
    if (sheet.chart)
        return;
    sheet.row = std::clamp(row, 1, kLastRow);
    sheet.column = std::clamp(column, 1, kLastColumn);
}

// Hands out the package's own document, not a copy. Code here that alters it also names the part
// to markChanged.
pugi::xml_document* Workbook::sheetPart(int sheet) const
{
    return fPackage.xmlPart(fSheets[size_t(sheet)].part);
}

// Notes are among a sheet's objects, so both flags must be on: a sheet protected without its
// objects still takes notes.
bool Workbook::notesLocked(int sheet) const
{
    checkSheet(sheet);
    if (isChartSheet(sheet))
        return false;
    const pugi::xml_node protection = sheetPart(sheet)->child("worksheet").child("sheetProtection");
    return isOn(protection.attribute("sheet")) && isOn(protection.attribute("objects"));
}

// Called before the first change of an edit, so that a refused call leaves the package and the
// kept notes as they were.
void Workbook::refuseIfLocked(int sheet) const
{
    if (notesLocked(sheet))
        throw DocxProtectedError(fullName().toStdString() + ": the sheet " + sheetName(sheet).toStdString()
            + " is protected with its notes by its author");
}

// The last row and column that hold a value.
std::pair<int, int> Workbook::usedArea(int sheet) const
{
    // An empty sheet and a chart sheet both give 0, 0.
    checkSheet(sheet);
    std::pair<int, int> area { 0, 0 };
    if (isChartSheet(sheet))
        return area;
    for (const pugi::xml_node row : sheetPart(sheet)->child("worksheet").child("sheetData").children("row"))
        for (const pugi::xml_node cell : row.children("c"))
            if (const auto at = parseCell(cell.attribute("r").value());
                at && (cell.child("v") || cell.child("is"))) {
                // Row and column grow independently: values in A5 and C2 give 5 and 3, although C5
                // itself may be empty. Cells that carry formatting alone, without <v> or <is>, do
                // not count.
                area.first = std::max(area.first, at->first);
                area.second = std::max(area.second, at->second);
            }
    return area;
}

// The number of the last row with a value, not how many rows are filled. It scans the whole sheet
// at every call, as columnCount does, so a loop should keep the result.
int Workbook::rowCount(int sheet) const
{
    return usedArea(sheet).first;
}

int Workbook::columnCount(int sheet) const
{
    return usedArea(sheet).second;
}

// Searches the cells from the start of the sheet at every call. A cell the file does not list, and
// any cell of a chart sheet, gives an empty string.
QString Workbook::value(int sheet, int row, int column) const
{
    checkSheet(sheet);
    if (isChartSheet(sheet))
        return {};
    for (const pugi::xml_node r : sheetPart(sheet)->child("worksheet").child("sheetData").children("row"))
        for (const pugi::xml_node cell : r.children("c")) {
            if (!namesCell(cell.attribute("r"), row, column))
                continue;
            const std::string type = cell.attribute("t").value();
            const QString v = QString::fromUtf8(cell.child("v").text().get());
            // For type "s" the <v> holds a position in the shared strings: 3 means the fourth
            // entry. A value that is no number or lies outside the list reads as empty text.
            if (type == "s") {
                bool ok = false;
                const qsizetype index = v.toLongLong(&ok);
                return ok && index >= 0 && index < qsizetype(fSharedStrings.size())
                    ? fSharedStrings[size_t(index)]
                    : QString();
            }
            if (type == "inlineStr")
                return richText(cell.child("is"));
            if (type == "b")
                return v == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            // Type "str" is a formula's text result and may contain escapes. Numbers and error
            // codes are returned as the file stores them, without the cell's number format.
            return type == "str" ? unescapedCellText(v) : v;
        }
    return {};
}

// The reverse of parseCell. No digit stands for zero in column letters, hence the c - 1: column 28
// gives 27 % 26 = 1, "B", then 27 / 26 = 1 gives "A", so "AB"; column 26 gives "Z" and stops.
QString Workbook::cellName(int row, int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

// parseCell accepts capitals only, so upper-casing lets "b2" through. The temporary byte array
// lives until the call has returned.
std::optional<std::pair<int, int>> Workbook::cellAt(const QString& name)
{
    return parseCell(name.toUpper().toUtf8().constData());
}

// The part a sheet relates to with a relationship of that type (its entry name), or none.
std::string Workbook::relatedPart(int sheet, const char* type, std::string* id) const
{
    // The first relationship of the type wins, and its target is not checked for existence here.
    // When there is none, *id keeps the value it had.
    const std::string& part = fSheets[size_t(sheet)].part;
    pugi::xml_document* rels = fPackage.xmlPart(relsNameOf(part));
    if (!rels)
        return {};
    for (const pugi::xml_node rel : rels->child("Relationships").children("Relationship"))
        if (std::string(rel.attribute("Type").value()) == std::string(kRelationships) + type) {
            if (id)
                *id = rel.attribute("Id").value();
            return resolve(part, rel.attribute("Target").value());
        }
    return {};
}

// The notes come sorted by row, then column. The reference is good until addNote or deleteNote
// resets this sheet's slot, so copy what must outlive an edit.
const std::vector<CellNote>& Workbook::notes(int sheet) const
{
    checkSheet(sheet);
    std::optional<std::vector<CellNote>>& kept = fNotes[size_t(sheet)];
    if (!kept)
        kept = readNotes(sheet);
    return *kept;
}

// A chart sheet, or a sheet without a comments part, gives an empty list, which notes() keeps like
// any other.
std::vector<CellNote> Workbook::readNotes(int sheet) const
{
    std::vector<CellNote> found;
    const std::string partName = isChartSheet(sheet) ? std::string() : relatedPart(sheet, "comments");
    pugi::xml_document* part = partName.empty() ? nullptr : fPackage.xmlPart(partName);
    if (!part)
        return found;
    const pugi::xml_node comments = part->child("comments");
    std::vector<QString> authors;
    // Nameless authors are kept in the list too, since notes refer to authors by position.
    for (const pugi::xml_node author : comments.child("authors").children("author"))
        authors.push_back(QString::fromUtf8(author.text().get()));
    for (const pugi::xml_node comment : comments.child("commentList").children("comment")) {
        const auto at = parseCell(comment.attribute("ref").value());
        if (!at)
            continue;
        // A missing authorId reads as 0, the first author; a number past the list gives a note
        // without an author.
        const size_t author = comment.attribute("authorId").as_uint();
        found.push_back({ at->first, at->second, author < authors.size() ? authors[author] : QString(),
            richText(comment.child("text")) });
    }
    // note() searches by halving and needs this order. The sort is stable, so if two entries name
    // one cell, the one that stands first in the file stays first and is the one note() finds.
    std::stable_sort(found.begin(), found.end(), [](const CellNote& a, const CellNote& b) {
        return std::tie(a.row, a.column) < std::tie(b.row, b.column);
    });
    return found;
}

std::optional<CellNote> Workbook::note(int sheet, int row, int column) const
{
    const std::vector<CellNote>& all = notes(sheet);
    // lower_bound gives the first note at or after the cell. With notes on A1, C1 and B2, a search
    // for B1 lands on C1, so the cell must still be compared below.
    const auto found = std::lower_bound(all.begin(), all.end(), std::make_pair(row, column),
        [](const CellNote& note, const std::pair<int, int>& cell) {
            return std::tie(note.row, note.column) < std::tie(cell.first, cell.second);
        });
    if (found == all.end() || found->row != row || found->column != column)
        return std::nullopt;
    return *found;
}

namespace {

// Adds a relationship from part to entry; gives its id.
std::string relate(DocxPackage& package, const std::string& part, const char* type, const std::string& entry)
{
    const std::string relsName = relsNameOf(part);
    pugi::xml_document* rels = package.xmlPart(relsName);
    // A sheet that related to nothing so far has no relationships part yet.
    if (!rels)
        rels = &package.newXmlPart(relsName);
    pugi::xml_node root = relationshipsOf(*rels);
    std::string id;
    // Takes the lowest free number: with rId1 and rId3 present the new id is rId2. The test for an
    // empty id forces the first round.
    for (int n = 1; id.empty() || root.find_child_by_attribute("Relationship", "Id", id.c_str()); ++n)
        id = "rId" + std::to_string(n);
    pugi::xml_node rel = root.append_child("Relationship");
    rel.append_attribute("Id") = id.c_str();
    rel.append_attribute("Type") = (std::string(kRelationships) + type).c_str();
    rel.append_attribute("Target") = relativeTarget(part, entry).c_str();
    package.markChanged(relsName);
    return id;
}

// Removes the relationship of that id, and the relationships part once it holds none.
void unrelate(DocxPackage& package, const std::string& part, const std::string& id)
{
    const std::string relsName = relsNameOf(part);
    pugi::xml_document* rels = package.xmlPart(relsName);
    if (!rels)
        return;
    // If no relationship has that id, remove_child receives a null node and does nothing.
    pugi::xml_node root = rels->child("Relationships");
    root.remove_child(root.find_child_by_attribute("Relationship", "Id", id.c_str()));
    if (root.child("Relationship"))
        package.markChanged(relsName);
    else
        package.removeEntry(relsName);
}

// Marks the content types as changed before handing them out, so call it only when about to edit
// them.
pugi::xml_node typesOf(DocxPackage& package)
{
    pugi::xml_document* types = package.xmlPart(kTypes);
    if (!types)
        throw DocxError(package.path().toStdString() + ": the package has no content types");
    package.markChanged(kTypes);
    return types->child("Types");
}

// Numbers run across the package, not per sheet: if one sheet already uses "xl/comments1.xml", the
// next gets "xl/comments2.xml".
std::string freeName(const DocxPackage& package, const std::string& stem, const std::string& extension)
{
    std::string name;
    for (int n = 1; name.empty() || package.hasEntry(name); ++n)
        name = stem + std::to_string(n) + extension;
    return name;
}

// The note's shape in the legacy drawing: hidden until the pointer rests on the cell, anchored
// beside it as the spreadsheet programs place a new note.
void appendNoteShape(pugi::xml_node root, int row, int column, int id)
{
    pugi::xml_node shape = root.append_child("v:shape");
    shape.append_attribute("id") = ("_x0000_s" + std::to_string(id)).c_str();
    // Refers to the v:shapetype that drawingPart writes into a new drawing.
    shape.append_attribute("type") = "#_x0000_t202";
    shape.append_attribute("style")
        = "position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;height:59.25pt;z-index:1;"
          "visibility:hidden";
    shape.append_attribute("fillcolor") = "#ffffe1";
    shape.append_attribute("o:insetmode") = "auto";
    shape.append_child("v:fill").append_attribute("color2") = "#ffffe1";
    pugi::xml_node shadow = shape.append_child("v:shadow");
    shadow.append_attribute("on") = "t";
    shadow.append_attribute("color") = "black";
    shadow.append_attribute("obscured") = "t";
    shape.append_child("v:path").append_attribute("o:connecttype") = "none";
    shape.append_child("v:textbox").append_attribute("style") = "mso-direction-alt:auto";
    pugi::xml_node data = shape.append_child("x:ClientData");
    data.append_attribute("ObjectType") = "Note";
    data.append_child("x:MoveWithCells");
    data.append_child("x:SizeWithCells");
    // Four pairs of cell and offset: left, top, right, bottom, with cells counted from 0. For a
    // note on B2 this gives "2, 15, 0, 2, 4, 31, 4, 1": since column counts from 1, it is already
    // the index of the next column, C. The max keeps a note in row 1 from starting at row -1.
    data.append_child("x:Anchor")
        .text()
        .set((std::to_string(column) + ", 15, " + std::to_string(std::max(row - 2, 0)) + ", 2, "
            + std::to_string(column + 2) + ", 31, " + std::to_string(row + 2) + ", 1")
                 .c_str());
    data.append_child("x:AutoFill").text().set("False");
    // Row and column count from 0 here. They tie the shape to its cell, and isNoteShapeOf finds it
    // by them.
    data.append_child("x:Row").text().set(row - 1);
    data.append_child("x:Column").text().set(column - 1);
}

// The default of -1 keeps a shape without x:Row or x:Column from passing for row 1 or column 1,
// whose stored number is 0.
bool isNoteShapeOf(pugi::xml_node shape, int row, int column)
{
    const pugi::xml_node data = shape.child("x:ClientData");
    return std::strcmp(data.attribute("ObjectType").value(), "Note") == 0
        && data.child("x:Row").text().as_int(-1) == row - 1
        && data.child("x:Column").text().as_int(-1) == column - 1;
}

} // namespace

// Gives the sheet's comments part, creating it when there is none. A new part needs three things
// to be found by a reader: the entry itself, a relationship from the sheet and a content type.
pugi::xml_document& Workbook::commentsPart(int sheet)
{
    const std::string existing = relatedPart(sheet, "comments");
    if (!existing.empty())
        if (pugi::xml_document* part = fPackage.xmlPart(existing))
            return *part;
    const std::string name = freeName(fPackage, folderOf(fPackage.mainPartName()) + "comments", ".xml");
    pugi::xml_document& part = fPackage.newXmlPart(name);
    pugi::xml_node root = part.append_child("comments");
    root.append_attribute("xmlns") = kSheetNamespace;
    // The file format wants the authors in front of the comment list.
    root.append_child("authors");
    root.append_child("commentList");
    relate(fPackage, fSheets[size_t(sheet)].part, "comments", name);
    pugi::xml_node override = typesOf(fPackage).append_child("Override");
    // Part names in the content types start with a slash, unlike entry names in the package.
    override.append_attribute("PartName") = ("/" + name).c_str();
    override.append_attribute("ContentType") = kCommentsContentType;
    return part;
}

// Gives the legacy drawing that holds the shapes of the sheet's notes. An existing one is found
// through the r:id of the worksheet's legacyDrawing element; otherwise a new one is created and
// hooked up.
pugi::xml_document& Workbook::drawingPart(int sheet)
{
    pugi::xml_document& sheetXml = *sheetPart(sheet);
    pugi::xml_node worksheet = sheetXml.child("worksheet");
    if (const pugi::xml_node legacy = worksheet.child("legacyDrawing")) {
        pugi::xml_document* rels = fPackage.xmlPart(relsNameOf(fSheets[size_t(sheet)].part));
        const pugi::xml_node rel = rels
            ? rels->child("Relationships")
                  .find_child_by_attribute("Relationship", "Id", legacy.attribute("r:id").value())
            : pugi::xml_node();
        if (pugi::xml_document* part = rel
                ? fPackage.xmlPart(resolve(fSheets[size_t(sheet)].part, rel.attribute("Target").value()))
                : nullptr)
            return *part;
        // A worksheet has room for one legacyDrawing element, so a broken reference is reported
        // instead of adding a second.
        throw DocxError(fullName().toStdString() + ": the legacy drawing of " + fSheets[size_t(sheet)].part
            + " is missing");
    }
    const std::string name
        = freeName(fPackage, folderOf(fPackage.mainPartName()) + "drawings/vmlDrawing", ".vml");
    pugi::xml_document& part = fPackage.newXmlPart(name);
    // The three prefixes must be declared on the root, as appendNoteShape uses v:, o: and x: names
    // without declaring them.
    pugi::xml_node root = part.append_child("xml");
    root.append_attribute("xmlns:v") = "urn:schemas-microsoft-com:vml";
    root.append_attribute("xmlns:o") = "urn:schemas-microsoft-com:office:office";
    root.append_attribute("xmlns:x") = "urn:schemas-microsoft-com:office:excel";
    // The text box type the note shapes point to by its id, written once per drawing.
    pugi::xml_node type = root.append_child("v:shapetype");
    type.append_attribute("id") = "_x0000_t202";
    type.append_attribute("coordsize") = "21600,21600";
    type.append_attribute("o:spt") = "202";
    type.append_attribute("path") = "m,l,21600r21600,l21600,xe";
    type.append_child("v:stroke").append_attribute("joinstyle") = "miter";
    pugi::xml_node path = type.append_child("v:path");
    path.append_attribute("gradientshapeok") = "t";
    path.append_attribute("o:connecttype") = "rect";

    const std::string id = relate(fPackage, fSheets[size_t(sheet)].part, "vmlDrawing", name);
    // In a sheet with sheetData, pageMargins, tableParts and extLst the new element goes in front
    // of tableParts. When none of the later elements is present, before stays null and it is
    // appended at the end.
    pugi::xml_node before;
    for (const pugi::xml_node child : worksheet.children())
        if (std::any_of(std::begin(kAfterLegacyDrawing), std::end(kAfterLegacyDrawing),
                [&](const char* later) { return named(child, later); })) {
            before = child;
            break;
        }
    pugi::xml_node legacy = before ? worksheet.insert_child_before("legacyDrawing", before)
                                   : worksheet.append_child("legacyDrawing");
    // A sheet that relates to nothing may not declare the prefix; declared on the element, it goes
    // with the element.
    if (std::strcmp(worksheet.attribute("xmlns:r").value(), kRelationshipsPrefix) != 0)
        legacy.append_attribute("xmlns:r") = kRelationshipsPrefix;
    legacy.append_attribute("r:id") = id.c_str();
    fPackage.markChanged(fSheets[size_t(sheet)].part);

    typesOf(fPackage); // a package without content types is refused here
    // Declared for the extension rather than for one part, so a single entry serves the drawings
    // of all sheets. dropUnused takes it out once no .vml entry is left.
    declareDefaultType(fPackage, "vml", kDrawingContentType);
    return part;
}

// Throws std::invalid_argument for a chart sheet, a cell outside the sheet or a cell that has a
// note, and DocxProtectedError for a locked sheet. These checks stand in front of the first
// change.
void Workbook::addNote(int sheet, int row, int column, const QString& text, const QString& author)
{
    checkSheet(sheet);
    if (isChartSheet(sheet))
        throw std::invalid_argument("a chart sheet has no cells");
    if (row < 1 || row > kLastRow || column < 1 || column > kLastColumn)
        throw std::invalid_argument("no such cell");
    if (note(sheet, row, column))
        throw std::invalid_argument("the cell has a note already");
    refuseIfLocked(sheet);
    // The kept list is about to be out of date; the next call of notes() reads the part again.
    fNotes[size_t(sheet)].reset();

    pugi::xml_document& comments = commentsPart(sheet);
    pugi::xml_node root = comments.child("comments");
    pugi::xml_node authors = root.child("authors") ? root.child("authors") : root.prepend_child("authors");
    const std::string authorText = author.toStdString();
    // Counts along with the list, so without a match it ends as the number of authors, the
    // position a new author would take.
    unsigned authorId = 0;
    bool known = false;
    for (const pugi::xml_node each : authors.children("author")) {
        if (authorText == each.text().get()) {
            known = true;
            break;
        }
        ++authorId;
    }
    if (!known) {
        // A note may name a number past the list (it has no author): the new author takes the first
        // number past the list that no note names, so that no note takes the new author's name; the
        // places before it stay authors without a name, as those notes read now. There are at most
        // as many of them as notes.
        std::set<unsigned> named;
        for (const pugi::xml_node other : root.child("commentList").children("comment"))
            named.insert(other.attribute("authorId").as_uint());
        // With two authors (0 and 1) and a note naming 2, the count starts at 2, which is taken: a
        // nameless author fills that place and the new one becomes number 3.
        for (; named.count(authorId); ++authorId)
            authors.append_child("author");
        authors.append_child("author").text().set(authorText.c_str());
    }

    // In row-major order among the notes already there.
    pugi::xml_node list = root.child("commentList") ? root.child("commentList")
                                                    : root.insert_child_after("commentList", authors);
    // The new note goes in front of the first one whose cell lies behind its own: with A1, C1 and
    // A2 in the list, B1 goes before C1. Entries whose reference does not parse are passed over.
    pugi::xml_node before;
    for (const pugi::xml_node other : list.children("comment"))
        if (const auto at = parseCell(other.attribute("ref").value());
            at && std::make_pair(row, column) < *at) {
            before = other;
            break;
        }
    pugi::xml_node comment
        = before ? list.insert_child_before("comment", before) : list.append_child("comment");
    comment.append_attribute("ref") = cellName(row, column).toUtf8().constData();
    comment.append_attribute("authorId") = authorId;
    pugi::xml_node t = comment.append_child("text").append_child("t");
    // Without this, readers may drop blanks at the start and end of the text.
    t.append_attribute("xml:space") = "preserve";
    t.text().set(escapedCellText(text).c_str());
    fPackage.markChanged(relatedPart(sheet, "comments"));

    pugi::xml_document& drawing = drawingPart(sheet);
    // Shape ids must differ within the drawing. The number after the last "s" is read from each id
    // and one more than the largest is used: "_x0000_s1027" leads to 1028. Ids without a number
    // count as 0 and change nothing, and the first note gets 1025.
    int shapeId = 1025;
    for (const pugi::xml_node shape : drawing.document_element().children("v:shape"))
        shapeId = std::max(
            shapeId, QString::fromUtf8(shape.attribute("id").value()).section(u's', -1).toInt() + 1);
    appendNoteShape(drawing.document_element(), row, column, shapeId);
    fPackage.markChanged(relatedPart(sheet, "vmlDrawing"));
    fSaved = false;
    fChanged = true;
}

// Returns false, with nothing changed, when the cell has no note; this is tested before the lock,
// so a locked sheet throws only if there is a note to delete.
bool Workbook::deleteNote(int sheet, int row, int column)
{
    checkSheet(sheet);
    if (!note(sheet, row, column))
        return false;
    refuseIfLocked(sheet);
    fNotes[size_t(sheet)].reset();
    const std::string commentsName = relatedPart(sheet, "comments");
    pugi::xml_node root = fPackage.xmlPart(commentsName)->child("comments");
    pugi::xml_node list = root.child("commentList");
    pugi::xml_node comment;
    for (const pugi::xml_node each : list.children("comment"))
        if (namesCell(each.attribute("ref"), row, column)) {
            comment = each;
            break;
        }
    // Read before the removal, after which the comment node must not be used.
    const unsigned authorId = comment.attribute("authorId").as_uint();
    list.remove_child(comment);
    // An author no other note names goes with the note; the later authors move up one.
    bool named = false;
    for (const pugi::xml_node other : list.children("comment"))
        named = named || other.attribute("authorId").as_uint() == authorId;
    pugi::xml_node authors = root.child("authors");
    if (!named) {
        // authorId is a position, so removing an author shifts those behind it. With authors 0, 1
        // and 2 and the last note of author 1 deleted, notes naming 2 must now name 1.
        unsigned index = 0;
        for (const pugi::xml_node author : authors.children("author"))
            if (index++ == authorId) {
                authors.remove_child(author);
                // The loop has to end here, because its current node has just been removed.
                break;
            }
        for (pugi::xml_node other : list.children("comment"))
            if (other.attribute("authorId").as_uint() > authorId)
                other.attribute("authorId").set_value(other.attribute("authorId").as_uint() - 1);
    }
    fPackage.markChanged(commentsName);

    std::string drawingId;
    const std::string drawingName = relatedPart(sheet, "vmlDrawing", &drawingId);
    // A sheet may have notes without a drawing; then there is no shape to remove.
    if (pugi::xml_document* drawing = drawingName.empty() ? nullptr : fPackage.xmlPart(drawingName)) {
        pugi::xml_node xml = drawing->document_element();
        for (pugi::xml_node shape = xml.child("v:shape"); shape; shape = shape.next_sibling("v:shape"))
            if (isNoteShapeOf(shape, row, column)) {
                xml.remove_child(shape);
                break;
            }
        fPackage.markChanged(drawingName);
    }
    // Runs after both removals, since it judges by what is left in the two parts.
    dropUnused(sheet);
    fSaved = false;
    fChanged = true;
    return true;
}

// Parts that deleting the last note left empty go, with their relationships and content types.
void Workbook::dropUnused(int sheet)
{
    const std::string& part = fSheets[size_t(sheet)].part;
    std::string commentsId;
    const std::string commentsName = relatedPart(sheet, "comments", &commentsId);
    if (!commentsName.empty()
        && !fPackage.xmlPart(commentsName)->child("comments").child("commentList").child("comment")) {
        // Entry, relationship and content type go together; a relationship or type left behind
        // would name a part the package no longer has.
        fPackage.removeEntry(commentsName);
        unrelate(fPackage, part, commentsId);
        pugi::xml_node types = typesOf(fPackage);
        types.remove_child(
            types.find_child_by_attribute("Override", "PartName", ("/" + commentsName).c_str()));
    }
    std::string drawingId;
    const std::string drawingName = relatedPart(sheet, "vmlDrawing", &drawingId);
    pugi::xml_document* drawing = drawingName.empty() ? nullptr : fPackage.xmlPart(drawingName);
    // Any remaining v:shape keeps the drawing, whether it belongs to a note or to something else
    // on the sheet. The comments part may thus go while the drawing stays.
    if (drawing && !drawing->document_element().child("v:shape")) {
        fPackage.removeEntry(drawingName);
        unrelate(fPackage, part, drawingId);
        pugi::xml_node worksheet = sheetPart(sheet)->child("worksheet");
        // Its r:id names the relationship just removed, so the element cannot stay in the
        // worksheet.
        worksheet.remove_child(worksheet.child("legacyDrawing"));
        fPackage.markChanged(part);
        pugi::xml_node types = typesOf(fPackage);
        types.remove_child(
            types.find_child_by_attribute("Override", "PartName", ("/" + drawingName).c_str()));
        // The extension's default type covers the drawings of other sheets as well, so it goes
        // only when no .vml entry remains. The names are taken after the removal above.
        const std::vector<std::string> names = fPackage.entryNames();
        if (std::none_of(
                names.begin(), names.end(), [](const std::string& name) { return endsWith(name, ".vml"); }))
            types.remove_child(types.find_child_by_attribute("Default", "Extension", "vml"));
    }
}

// Without changes the file is not written at all and the workbook simply counts as saved.
void Workbook::save()
{
    if (!fChanged) {
        fSaved = true;
        return;
    }
    fPackage.write(fPackage.path());
    // Set after the write has returned: if it throws, fChanged stays true and the next save tries
    // again.
    fChanged = false;
    fSaved = true;
}

// Writes even when nothing has changed, as the target may be a different file. The flags are again
// set only after the package has been written.
void Workbook::saveAs(const QString& path)
{
    fPackage.saveAs(path);
    fChanged = false;
    fSaved = true;
}

} // namespace platform::office
