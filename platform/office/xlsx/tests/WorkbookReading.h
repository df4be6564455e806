#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/office/docx/tests/LibreOfficeRun.h"
#include "platform/office/docx/tests/PackageReading.h"

// What LibreOffice and unzip read of a workbook, for comparing a changed copy with its original.
namespace office_testing {

// The entries whose bytes differ; the two must hold the same entries.
inline std::set<std::string> changedEntries(const QString& original, const QString& changed)
{
    EXPECT_EQ(entriesOf(changed), entriesOf(original));
    std::set<std::string> names;
    for (const std::string& entry : entriesOf(original))
        if (entryOf(changed, entry) != entryOf(original, entry))
            names.insert(entry);
    return names;
}

// Both workbooks as LibreOffice computes and exports them, one CSV file a sheet: each named sheet
// is the same in both, and not empty.
inline void expectSameSheets(const std::filesystem::path& original, const std::filesystem::path& changed,
    const std::vector<std::string>& sheets)
{
    const std::filesystem::path folder = original.parent_path();
    convertAll("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
        { QString::fromStdString(original.string()), QString::fromStdString(changed.string()) }, folder);
    for (const std::string& sheet : sheets) {
        SCOPED_TRACE(sheet);
        const QString before = readText(folder / (original.stem().string() + "-" + sheet + ".csv"));
        EXPECT_FALSE(before.isEmpty());
        EXPECT_EQ(readText(folder / (changed.stem().string() + "-" + sheet + ".csv")), before);
    }
}

// The note LibreOffice shows on a cell of the first sheet of its flat export (rows and columns
// from 1, in a sheet without repeated rows or cells before it), its paragraphs joined by LF; none
// when the cell has no note. Every note of the export counts in notes.
inline std::optional<QString> flatNoteText(const QString& flat, int row, int column, int* notes = nullptr)
{
    if (notes)
        *notes = int(flat.count(QStringLiteral("<office:annotation")));
    qsizetype at = -1;
    for (int n = 0; n < row; ++n)
        if ((at = flat.indexOf(QStringLiteral("<table:table-row"), at + 1)) < 0)
            return std::nullopt;
    const qsizetype next = flat.indexOf(QStringLiteral("<table:table-row"), at + 1);
    const QString rowText = flat.mid(at, next < 0 ? -1 : next - at);
    const qsizetype opens = rowText.indexOf(QStringLiteral("<office:annotation"));
    if (opens < 0 || rowText.left(opens).count(QStringLiteral("<table:table-cell")) != column)
        return std::nullopt;
    const QString annotation
        = rowText.mid(opens, rowText.indexOf(QStringLiteral("</office:annotation>")) - opens);
    QStringList paragraphs;
    const QRegularExpression paragraph(QStringLiteral("<text:p[^>]*/>|<text:p[^>]*>(.*?)</text:p>"));
    for (const auto& match : paragraph.globalMatch(annotation)) {
        QString line = match.captured(1);
        line.replace(QStringLiteral("<text:s/>"), QStringLiteral(" "));
        paragraphs.append(line);
    }
    return paragraphs.join(u'\n');
}

} // namespace office_testing
