// The office program (OfficeHost, the program the user runs) opening documents made to cost it
// much, each run offscreen to its end by a script of one line ("quit"): documents of 2,000, 4,000
// and 8,000 comments (the comment list is built once, in time linear in their number), and
// documents a few KB small whose parts are nothing but elements (empty paragraphs, tabs, empty
// runs, empty rows) just under the most elements a part may hold and just over it, where they are
// refused as too large. Prints the seconds, the processor seconds and the peak memory of each run.
//
//   bench_office_open [folder]   (a fresh temporary folder when none is given)
#include "bench/BenchFolder.h"
#include "bench/BenchMeasures.h"
#include "testing/ZipBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const QByteArray kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const QByteArray kRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
const QByteArray kOfficeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray relationship(const QByteArray& type, const QByteArray& target)
{
    return "<Relationships xmlns=\"" + kRelationships + "\"><Relationship Id=\"rId1\" Type=\""
        + kOfficeDocument + "/" + type + "\" Target=\"" + target + "\"/></Relationships>";
}

void writeDocument(const QString& path, const QByteArray& body, const QByteArray& comments = {})
{
    testing_support::ZipBuilder package;
    package.add(QStringLiteral("_rels/.rels"), relationship("officeDocument", "word/document.xml"))
        .add(QStringLiteral("word/document.xml"),
            "<w:document " + kW + "><w:body>" + body + "</w:body></w:document>");
    if (!comments.isEmpty())
        package.add(QStringLiteral("word/_rels/document.xml.rels"), relationship("comments", "comments.xml"))
            .add(QStringLiteral("word/comments.xml"), "<w:comments " + kW + ">" + comments + "</w:comments>");
    package.write(path);
}

// A paragraph per comment, each with its range, its reference and its text.
void writeCommented(const QString& path, int count)
{
    QByteArray body;
    QByteArray comments;
    for (int id = 0; id < count; ++id) {
        const QByteArray n = QByteArray::number(id);
        body += "<w:p><w:commentRangeStart w:id=\"" + n + "\"/><w:r><w:t>Paragraph " + n
            + "</w:t></w:r><w:commentRangeEnd w:id=\"" + n + "\"/><w:r><w:commentReference w:id=\"" + n
            + "\"/></w:r></w:p>";
        comments += "<w:comment w:id=\"" + n + "\" w:author=\"Anna\"><w:p><w:r><w:t>Comment " + n
            + "</w:t></w:r></w:p></w:comment>";
    }
    writeDocument(path, body, comments);
}

void writeWorkbook(const QString& path, int rows)
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    testing_support::ZipBuilder()
        .add(QStringLiteral("_rels/.rels"), relationship("officeDocument", "xl/workbook.xml"))
        .add(QStringLiteral("xl/workbook.xml"),
            "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + kOfficeDocument
                + "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
        .add(QStringLiteral("xl/_rels/workbook.xml.rels"), relationship("worksheet", "worksheets/sheet1.xml"))
        .add(QStringLiteral("xl/worksheets/sheet1.xml"),
            "<worksheet xmlns=\"" + main + "\"><sheetData>" + QByteArray("<row/>").repeated(rows)
                + "</sheetData></worksheet>")
        .write(path);
}

void run(const char* what, const QString& document, const QString& script)
{
    const bench::ProgramRun run
        = bench::runProgram({ BENCH_OFFICE_HOST, document.toStdString(), "--script", script.toStdString() },
            { { "QT_QPA_PLATFORM", "offscreen" } });
    std::printf("%-34s %7.0f KB %6.2f s %6.2f s cpu %8.1f MB %s\n", what, QFileInfo(document).size() / 1024.0,
        run.seconds, run.cpuSeconds, run.peakKiB / 1024.0, run.ok ? "opened" : "refused");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir temporary;
    const QString folder = bench::workFolder(argc, argv, temporary);
    const QString script = folder + QStringLiteral("/quit.txt");
    {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write("quit\n") != 5) {
            std::fprintf(stderr, "bench_office_open: cannot write %s\n", qPrintable(script));
            return 1;
        }
    }
    std::printf("%-34s %10s %8s %12s %11s\n", "document", "file", "wall", "processor", "peak");

    for (const int count : { 2000, 4000, 8000 }) {
        const QString path = folder + QStringLiteral("/comments-%1.docx").arg(count);
        writeCommented(path, count);
        run(qPrintable(QStringLiteral("%1 comments").arg(count)), path, script);
    }

    // Just under the most elements a part may hold (the body's own elements count too), then
    // just over it.
    const struct {
        const char* name;
        QByteArray open, element, close;
    } bulks[] = {
        { "empty paragraphs", "", "<w:p/>", "" },
        { "tabs", "<w:p><w:r>", "<w:tab/>", "</w:r></w:p>" },
        { "empty runs", "<w:p>", "<w:r/>", "</w:p>" },
    };
    for (const auto& bulk : bulks)
        for (const int count : { 999'990, 1'000'001 }) {
            const QString path = folder + QStringLiteral("/bulk.docx");
            writeDocument(path, bulk.open + bulk.element.repeated(count) + bulk.close);
            run(qPrintable(QStringLiteral("%1 %2").arg(count).arg(QLatin1String(bulk.name))), path, script);
        }
    for (const int rows : { 999'990, 1'000'001 }) {
        const QString path = folder + QStringLiteral("/rows.xlsx");
        writeWorkbook(path, rows);
        run(qPrintable(QStringLiteral("%1 empty rows").arg(rows)), path, script);
    }
    return 0;
}
