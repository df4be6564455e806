// The office program (OfficeHost, the program the user runs) opening documents made to cost it
// much, each run offscreen to its end by a script of one line ("quit"): documents of 2,000, 4,000
// and 8,000 comments (the comment list is built once, in time linear in their number), and
// documents a few KB small whose parts are nothing but elements (empty paragraphs, tabs, empty
// runs, empty rows) just under the most elements a part may hold and just over it, where they are
// refused as too large. Then what one document may cost as a whole: a paragraph of 40 million
// characters in 41 KB, with and without comments in it; the most text the parts of a document may
// hold; a document and its comments just under the most elements a document may hold, and four
// parts each just under the bound of one; the most attributes a document may hold and two parts
// of 23 MB of them; workbooks of sheets just under and over that bound,
// and of as many empty sheets as a workbook may hold; and the mail program over a mailbox holding
// a mail of two million header lines that GMime reads as headers ("X :1"); a cell of 40 MB of
// text; mails of a 20 MB subject or sender name, and of a 40 MB body on one line, in one HTML
// paragraph or in short lines, selected and opened so that the body shows in the explorer and in
// the inspector; drafts of a 20 MB subject and of a 20 MB sender name opened and saved into
// Drafts; and, with the office add-in loaded (registered in a registry of the benchmark's own),
// drafts of a recording and 500, 2,000 or as many other attachments as the most parts a mail may
// hold, opened until the add-in's recorder window shows over them. Each must open within 30 s and 600 MB or
// be refused. Prints the seconds, the processor seconds and the peak memory of each run.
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
#include <vector>

namespace {

const QByteArray kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const QByteArray kRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
const QByteArray kOfficeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray relationship(const QByteArray& type, const QByteArray& target)
{
    return "<Relationships xmlns=\"" + kRelationships + "\"><Relationship Id=\"rId1\" Type=\""
        + kOfficeDocument + "/" + type + "\" Target=\"" + target + "\"/></Relationships>";
}

// The most elements one document's parts may hold together, and what each part read costs of them.
constexpr int kMostDocumentElements = 1'250'000;
constexpr int kElementsPerPart = 1'000;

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

// A workbook of one sheet a count of empty rows given.
void writeWorkbook(const QString& path, const std::vector<int>& sheetRows)
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    QByteArray sheets;
    QByteArray relationships;
    testing_support::ZipBuilder package;
    for (std::size_t i = 0; i < sheetRows.size(); ++i) {
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        sheets += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        relationships += "<Relationship Id=\"rId" + n + "\" Type=\"" + kOfficeDocument
            + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        package.add(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
            "<worksheet xmlns=\"" + main + "\"><sheetData>" + QByteArray("<row/>").repeated(sheetRows[i])
                + "</sheetData></worksheet>");
    }
    package.add(QStringLiteral("_rels/.rels"), relationship("officeDocument", "xl/workbook.xml"))
        .add(QStringLiteral("xl/workbook.xml"),
            "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + kOfficeDocument + "\"><sheets>" + sheets
                + "</sheets></workbook>")
        .add(QStringLiteral("xl/_rels/workbook.xml.rels"),
            "<Relationships xmlns=\"" + kRelationships + "\">" + relationships + "</Relationships>")
        .write(path);
}

// One paragraph of that many characters, in runs cut by comments when there are any.
void writeLongParagraph(const QString& path, int characters, int comments)
{
    const QByteArray text = QByteArray("Spoken words ").repeated(characters / 13);
    const qsizetype piece = text.size() / (comments + 1);
    QByteArray body = "<w:p>";
    QByteArray texts;
    for (int id = 0; id <= comments; ++id) {
        const QByteArray n = QByteArray::number(id);
        if (id > 0)
            body += "<w:commentRangeStart w:id=\"" + n + "\"/>";
        body += "<w:r><w:t>" + text.mid(piece * id, id == comments ? -1 : piece) + "</w:t></w:r>";
        if (id > 0) {
            body += "<w:commentRangeEnd w:id=\"" + n + "\"/><w:r><w:commentReference w:id=\"" + n
                + "\"/></w:r>";
            texts += "<w:comment w:id=\"" + n + "\" w:author=\"Anna\"><w:p><w:r><w:t>Comment " + n
                + "</w:t></w:r></w:p></w:comment>";
        }
    }
    writeDocument(path, body + "</w:p>", texts);
}

// A mailbox whose inbox holds one mail of that many header lines written "X :1".
void writeMailbox(const QString& root, int lines)
{
    for (const char* folder : { "Inbox", "Drafts", "Outbox", "Sent" })
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder));
    QFile mail(root + QStringLiteral("/Inbox/headers.eml"));
    if (!mail.open(QIODevice::WriteOnly))
        return;
    mail.write("From: a@example.org\r\nSubject: s\r\n");
    const QByteArray block = QByteArray("X :1\r\n").repeated(10'000);
    for (int written = 0; written < lines; written += 10'000)
        mail.write(block);
    mail.write("\r\nbody\r\n");
}

// A mailbox whose inbox holds one mail (none when it is empty).
void writeMailboxOf(const QString& root, const QByteArray& mail)
{
    for (const char* folder : { "Inbox", "Drafts", "Outbox", "Sent" })
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder));
    QFile file(root + QStringLiteral("/Inbox/long.eml"));
    if (!mail.isEmpty() && file.open(QIODevice::WriteOnly))
        file.write(mail);
}

// A script of those lines in the folder; its path.
QString writeScript(const QString& folder, const QByteArray& lines)
{
    QFile script(folder + QStringLiteral("/script.txt"));
    if (script.open(QIODevice::WriteOnly))
        script.write(lines);
    return script.fileName();
}

// Where a run with the add-in keeps its registry, settings and voice folder, away from the user's.
QString gAddInHome;

void run(const char* what, const QString& document, const QString& script, bool addIn = false)
{
    std::vector<std::pair<std::string, std::string>> env { { "QT_QPA_PLATFORM", "offscreen" } };
    if (addIn)
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            env.emplace_back(name, (gAddInHome + QLatin1Char('/') + QLatin1String(name)).toStdString());
    const bench::ProgramRun run = bench::runProgram(
        { BENCH_OFFICE_HOST, document.toStdString(), "--script", script.toStdString() }, env);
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
        writeWorkbook(path, { rows });
        run(qPrintable(QStringLiteral("%1 empty rows").arg(rows)), path, script);
    }

    // What a document may cost as a whole.
    for (const int comments : { 0, 1000 }) {
        const QString path = folder + QStringLiteral("/paragraph.docx");
        writeLongParagraph(path, 40'000'000, comments);
        run(qPrintable(QStringLiteral("40 M characters, %1 comments").arg(comments)), path, script);
    }
    {
        // Just under the most bytes a document's parts may hold, in two parts of text.
        const QString path = folder + QStringLiteral("/text.docx");
        const QByteArray words = QByteArray("Spoken words ").repeated(47'000'000 / 13);
        writeDocument(path, "<w:p><w:r><w:t>" + words + "</w:t></w:r></w:p>",
            "<w:comment w:id=\"0\" w:author=\"Anna\"><w:p><w:r><w:t>" + words
                + "</w:t></w:r></w:p></w:comment>");
        run("2 parts of 47 MB text", path, script);
    }
    {
        // The document and its comments, each part costing its elements and its tree.
        const int comments = kMostDocumentElements - 999'990 - 5 * kElementsPerPart;
        const QString path = folder + QStringLiteral("/two.docx");
        writeDocument(path, QByteArray("<w:p/>").repeated(999'990), QByteArray("<w:p/>").repeated(comments));
        run(qPrintable(QStringLiteral("999990 + %1 paragraphs").arg(comments)), path, script);
    }
    {
        const QString path = folder + QStringLiteral("/four.docx");
        const QByteArray many = QByteArray("<w:p/>").repeated(999'990);
        testing_support::ZipBuilder()
            .add(QStringLiteral("[Content_Types].xml"), "<Types>" + many + "</Types>")
            .add(QStringLiteral("_rels/.rels"), relationship("officeDocument", "word/document.xml"))
            .add(QStringLiteral("word/document.xml"),
                "<w:document " + kW + "><w:body>" + many + "</w:body></w:document>")
            .add(QStringLiteral("word/_rels/document.xml.rels"),
                "<Relationships xmlns=\"" + kRelationships + "\"><Relationship Id=\"rId1\" Type=\""
                    + kOfficeDocument + "/comments\" Target=\"comments.xml\"/>" + many + "</Relationships>")
            .add(QStringLiteral("word/comments.xml"), "<w:comments " + kW + ">" + many + "</w:comments>")
            .write(path);
        run("4 parts of 999990 elements", path, script);
    }
    {
        // Attributes: the document's most, in two parts, then two parts of 23 MB of them (refused).
        const QByteArray attribute = " a=\"\"";
        const struct {
            const char* name;
            int body, comments;
        } attributes[] = {
            { "1999990 + 490000 attributes", 1'999'990, 490'000 },
            { "2 parts of 23 MB attributes", 23'000'000 / 5, 23'000'000 / 5 },
        };
        for (const auto& c : attributes) {
            const QString path = folder + QStringLiteral("/attributes.docx");
            writeDocument(path, "<w:p" + attribute.repeated(c.body) + "/>",
                "<w:p" + attribute.repeated(c.comments) + "/>");
            run(c.name, path, script);
        }
    }
    const int lastSheet = kMostDocumentElements - 999'990 - 6 * kElementsPerPart;
    const int mostSheets = (kMostDocumentElements - 10'000) / kElementsPerPart;
    const struct {
        const char* name;
        std::vector<int> rows;
    } workbooks[] = {
        { "sheets of 999990 + rest rows", { 999'990, lastSheet } },
        { "16 sheets of 999990 rows", std::vector<int>(16, 999'990) },
        { "most empty sheets", std::vector<int>(std::size_t(mostSheets), 0) },
    };
    for (const auto& workbook : workbooks) {
        const QString path = folder + QStringLiteral("/sheets.xlsx");
        writeWorkbook(path, workbook.rows);
        run(qPrintable(QStringLiteral("%1 (%2)").arg(QLatin1String(workbook.name)).arg(workbook.rows.size())),
            path, script);
    }
    {
        const QString root = folder + QStringLiteral("/Mail");
        writeMailbox(root, 2'000'000);
        run("mailbox, 2 M lines \"X :1\"", root, script);
    }
    {
        // A cell of 40 MB of text, in a shared string.
        const QString path = folder + QStringLiteral("/cell.xlsx");
        const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        testing_support::ZipBuilder()
            .add(QStringLiteral("_rels/.rels"), relationship("officeDocument", "xl/workbook.xml"))
            .add(QStringLiteral("xl/workbook.xml"),
                "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + kOfficeDocument
                    + "\"><sheets><sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
            .add(QStringLiteral("xl/_rels/workbook.xml.rels"),
                "<Relationships xmlns=\"" + kRelationships + "\"><Relationship Id=\"rId1\" Type=\""
                    + kOfficeDocument + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>")
            .add(QStringLiteral("xl/worksheets/sheet1.xml"),
                "<worksheet xmlns=\"" + main
                    + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>"
                    + QByteArray("Spoken words ").repeated(40'000'000 / 13)
                    + "</t></is></c></row></sheetData></worksheet>")
            .write(path);
        run("a cell of 40 MB text", path, script);
    }
    // Mails whose texts are 20 or 40 MB long, each the one mail of its mailbox and selected.
    const QByteArray words = QByteArray("Spoken words ").repeated(20'000'000 / 13);
    const QByteArray body = QByteArray("Spoken words ").repeated(40'000'000 / 13);
    const QByteArray lines
        = QByteArray("Spoken words in a line of a mail's text, as a mail program folds it.\r\n")
              .repeated(40'000'000 / 72);
    const struct {
        const char* name;
        QByteArray from, subject, type, body;
    } mails[] = {
        { "mail, 20 MB subject", "anna@example.org", words, "text/plain", "Hello" },
        { "mail, 20 MB sender name", "\"" + words + "\" <anna@example.org>", "Minutes", "text/plain",
            "Hello" },
        { "mail, 40 MB body on one line", "anna@example.org", "Minutes", "text/plain", body },
        { "mail, 40 MB HTML paragraph", "anna@example.org", "Minutes", "text/html",
            "<html><body><p>" + body + "</p></body></html>" },
        { "mail, 40 MB body in short lines", "anna@example.org", "Minutes", "text/plain", lines },
    };
    for (const auto& mail : mails) {
        const QString root = folder + QStringLiteral("/Long");
        QDir(root).removeRecursively();
        writeMailboxOf(root,
            "From: " + mail.from + "\r\nTo: ben@example.org\r\nSubject: " + mail.subject
                + "\r\nMIME-Version: 1.0\r\nContent-Type: " + mail.type + "; charset=utf-8\r\n\r\n"
                + mail.body + "\r\n");
        run(mail.name, root,
            writeScript(folder, "select-mail long.eml\nopen-mail\nwait MailInspector 60000\nquit\n"));
    }
    // Drafts of a 20 MB subject and of a 20 MB sender name, opened and saved into Drafts.
    const struct {
        const char* name;
        QByteArray from, subject;
    } drafts[] = {
        { "draft, 20 MB subject, saved", "anna@example.org", words },
        { "draft, 20 MB sender name, saved", "\"" + words + "\" <anna@example.org>", "Minutes" },
    };
    for (const auto& each : drafts) {
        const QString root = folder + QStringLiteral("/Long");
        QDir(root).removeRecursively();
        writeMailboxOf(root, {});
        QFile draft(root + QStringLiteral("/Drafts/long.eml"));
        if (draft.open(QIODevice::WriteOnly))
            draft.write("From: " + each.from + "\r\nTo: ben@example.org\r\nSubject: " + each.subject
                + "\r\nX-Unsent: 1\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                  "Hello\r\n");
        draft.close();
        run(each.name, root,
            writeScript(folder,
                "select-folder Drafts\nselect-mail long.eml\nopen-mail\nwait MailInspector 60000\n"
                "press-inspector saveDraft\nquit\n"));
    }

    // With the add-in: drafts of a recording and many other attachments, each part as short as a
    // part can be (a boundary line and one header line), up to the most a mail may hold.
    gAddInHome = folder + QStringLiteral("/AddInHome");
    for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        QDir().mkpath(gAddInHome + QLatin1Char('/') + QLatin1String(name));
    // The add-in and the recorder component it opens its window with.
    for (const char* server : { BENCH_ZAVFORMSO, BENCH_ZAVREC })
        if (!bench::runProgram({ BENCH_ZAVREGSVR, server },
                { { "HOME", (gAddInHome + QStringLiteral("/HOME")).toStdString() },
                    { "XDG_CONFIG_HOME", (gAddInHome + QStringLiteral("/XDG_CONFIG_HOME")).toStdString() } })
                 .ok)
            std::fprintf(stderr, "bench_office_open: %s could not be registered\n", server);
    constexpr int kMostParts = 100'000;
    for (const int attachments : { 500, 2000, kMostParts / 2 - 20 }) {
        const QString root = folder + QStringLiteral("/Many");
        QDir(root).removeRecursively();
        writeMailboxOf(root, {});
        QFile draft(root + QStringLiteral("/Drafts/many.eml"));
        if (draft.open(QIODevice::WriteOnly)) {
            draft.write("From: anna@example.org\r\nSubject: Many\r\nX-Unsent: 1\r\nMIME-Version: 1.0\r\n"
                        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                        "--b\r\nContent-Type: text/plain\r\n\r\nHello\r\n"
                        "--b\r\nContent-Disposition: attachment; filename=\"message.wma\"\r\n\r\nsound\r\n");
            const QByteArray part
                = "--b\r\nContent-Disposition: attachment; filename=\"notes.txt\"\r\n\r\nx\r\n";
            for (int i = 1; i < attachments; ++i)
                draft.write(part);
            draft.write("--b--\r\n");
        }
        draft.close();
        run(qPrintable(QStringLiteral("draft, %1 attachments, add-in").arg(attachments)), root,
            writeScript(folder,
                "select-folder Drafts\nselect-mail many.eml\nopen-mail\nwait TfoMainSquare 600000\nquit\n"),
            true);
    }
    return 0;
}
