// What the word processor's document saves, read back by LibreOffice as the independent reader.
#include "platform/office/docx/WordDocument.h"
#include "platform/office/docx/tests/CommentFixture.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/docx/tests/LibreOfficeRun.h"
#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"
#include "testing/ZipBuilder.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using platform::office::WordDocument;
using testing_support::runProgram;

// Checks saved Word documents from the outside: each test edits a scratch document through
// WordDocument, saves it, has LibreOffice convert it and compares what came out with the expected
// words. Plain text output shows whether the text itself survived, while flat XML output shows
// where a comment is anchored and who wrote it. The save has to come before the conversion,
// because LibreOffice sees only the file on disk. Without LibreOffice on the path, every test here
// skips itself before it makes any file.
TEST(WordDocumentLibreOfficeTest, savedEditReadsBackInLibreOffice)
{
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty()) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    const QString path = office_testing::copyOfLetter("lo");
    const std::filesystem::path folder = std::filesystem::path(path.toStdString()).parent_path();
    {
        // The block ends the document's life before LibreOffice opens the same file.
        WordDocument document(path);
        // Positions 5 to 9, end excluded, hold "Anna" in the letter, so the typed name replaces
        // it.
        document.setSelection(5, 9);
        document.typeText(QStringLiteral("Bernd"));
        // "Bernd" is one character longer than "Anna", so the paragraph end after "12" has moved
        // from 20 to 21. Removing it joins the two paragraphs, which is why "12first line" is
        // expected below.
        document.setText(21, 22, QString());
        document.save();
    }
    const auto converted = office_testing::runLibreOffice(
        { "--convert-to", "txt:Text (encoded):UTF8", "--outdir", folder.string(), path.toStdString() });
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    QFile text(QString::fromStdString((folder / "letter.txt").string()));
    // An exit code of 0 does not prove that a file was written, so a missing one fails here with
    // LibreOffice's own output.
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << converted.out << converted.err;
    QString read = QString::fromUtf8(text.readAll());
    // A byte order mark and the line ending style belong to the export, not to the document, so
    // both are evened out before the comparison.
    read.remove(QChar(0xfeff));
    read.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // In plain text the line break inside a paragraph becomes a newline like a paragraph end, the
    // picture leaves nothing after "Picture ", and the empty paragraph gives the blank line.
    EXPECT_EQ(read,
        QStringLiteral(
            "Dear Bernd,\nTotal:\t12first line\nsecond line\nPicture \n\nCaf\u00e9 \u2615 \U0001F600 end\n"));
}

using office_testing::convertAll;
using office_testing::readText;

// The report and a copy with a voice comment (text, five fields, icon) on "annual report".
std::filesystem::path reportAndCommentedCopy()
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(office_testing::copyOfReport("lo-comment").toStdString()).parent_path();
    // The converted files take their names from the inputs, so two distinct names let both be
    // converted into one folder without overwriting each other.
    fs::rename(folder / "report.docx", folder / "original.docx");
    fs::copy_file(folder / "original.docx", folder / "commented.docx");
    WordDocument document(QString::fromStdString((folder / "commented.docx").string()));
    // The range 22 to 35 covers the 13 characters of "annual report". Two of the fields hold only
    // a paragraph end or a space, so values without visible characters go through the save too.
    office_testing::writeVoiceComment(document, 22, 35,
        { QStringLiteral("one"), QStringLiteral("\r"), QStringLiteral(" "), QStringLiteral("four"),
            QStringLiteral("five") });
    document.save();
    return folder;
}

TEST(WordDocumentLibreOfficeTest, aVoiceCommentLeavesTheTextAsLibreOfficeReadsIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty()) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    const std::filesystem::path folder = reportAndCommentedCopy();
    convertAll("txt:Text (encoded):UTF8",
        { QString::fromStdString((folder / "original.docx").string()),
            QString::fromStdString((folder / "commented.docx").string()) },
        folder);
    const QString original = readText(folder / "original.txt");
    // Guards the comparison below, which two empty or equally wrong conversions would also pass.
    EXPECT_TRUE(original.contains(QStringLiteral("The annual report is due in May.")));
    EXPECT_EQ(readText(folder / "commented.txt"), original);
}

TEST(WordDocumentLibreOfficeTest, libreOfficeShowsTheAnnotationOnTheCommentedWords)
{
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty()) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    const std::filesystem::path folder = reportAndCommentedCopy();
    // Flat XML is a single uncompressed file, so the markup can be searched as text.
    convertAll("fodt", { QString::fromStdString((folder / "commented.docx").string()) }, folder);
    const QString flat = readText(folder / "commented.fodt");
    // The space after the name keeps the "annotation-end" tag out of the count.
    ASSERT_EQ(flat.count(QStringLiteral("<office:annotation ")), 1) << flat.toStdString();
    const qsizetype opens = flat.indexOf(QStringLiteral("<office:annotation "));
    const qsizetype body = flat.indexOf(QStringLiteral("</office:annotation>"), opens);
    const qsizetype closes = flat.indexOf(QStringLiteral("<office:annotation-end"), body);
    // A search that finds nothing gives -1, so these checks also stop the test before a missing
    // tag is used as a slice bound.
    ASSERT_GT(body, opens);
    ASSERT_GT(closes, body);
    const QString annotation = flat.mid(opens, body - opens);
    EXPECT_TRUE(annotation.contains(QStringLiteral("<dc:creator>Tellora</dc:creator>")));
    EXPECT_TRUE(annotation.contains(QStringLiteral(">Tellora<")));
    // The slice runs from the annotation's closing tag up to its end marker, which is the
    // commented text. Stripping the tags drops that closing tag and any formatting spans, leaving
    // the bare words.
    QString commented = flat.mid(body, closes - body);
    commented.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    EXPECT_EQ(commented, QStringLiteral("annual report"));
}

// A comment into a document whose comments relationship names a part it lacks: LibreOffice reads
// the one comments part the save makes, with the comment on its words.
TEST(WordDocumentLibreOfficeTest, aCommentIntoAMissingCommentsPartReadsBackInLibreOffice)
{
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty()) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    const std::filesystem::path folder = testing_support::TestEnvironment::makeScratchDir("missing-lo");
    const QString path = QString::fromStdString((folder / "dangling.docx").string());
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    // The main part's relationships name comments.xml, but no such entry is added, and the content
    // types do not list it either.
    testing_support::ZipBuilder()
        .add("[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
            "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
            "PartName=\"/word/document.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
            "</Types>")
        .add("_rels/.rels",
            "<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"word/document.xml\"/></Relationships>")
        .add("word/_rels/document.xml.rels",
            "<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId3\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
            "Target=\"comments.xml\"/></Relationships>")
        .add("word/document.xml",
            "<w:document " + w
                + "><w:body><w:p><w:r><w:t>Spoken words</w:t></w:r></w:p></w:body></w:document>")
        .write(path);
    {
        WordDocument document(path);
        // Positions 0 to 6 cover "Spoken" and leave out the space after it; the name given here is
        // the one expected as the annotation's creator.
        document.addComment(0, 6, QStringLiteral("Anna"));
        document.save();
    }
    convertAll("fodt", { path }, folder);
    const QString flat = readText(folder / "dangling.fodt");
    ASSERT_EQ(flat.count(QStringLiteral("<office:annotation ")), 1) << flat.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("<dc:creator>Anna</dc:creator>")));
    const qsizetype body = flat.indexOf(QStringLiteral("</office:annotation>"));
    // The text after "Spoken" is " words", so an end marker set too late would show up in the
    // comparison.
    QString commented = flat.mid(body, flat.indexOf(QStringLiteral("<office:annotation-end"), body) - body);
    commented.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    EXPECT_EQ(commented, QStringLiteral("Spoken"));
}

} // namespace
