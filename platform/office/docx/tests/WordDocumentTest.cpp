// The word processor's document over letter.docx.
#include "platform/office/docx/WordDocument.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/docx/tests/MainPartPackage.h"
#include "platform/office/docx/tests/PackageReading.h"
#include "testing/ExternalProgram.h"
#include "testing/FileSizeLimit.h"
#include "testing/TestEnvironment.h"
#include "testing/ZipBuilder.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <map>
#include <stdexcept>

namespace {

using office_testing::bytesOf;
using office_testing::copyOfLetter;
using office_testing::entryOf;
using platform::office::DocxError;
using platform::office::WordDocument;
using testing_support::runProgram;

const QString kLetterText = QStringLiteral(
    "Dear Anna,\rTotal:\t12\rfirst line\vsecond line\rPicture /\r\rCaf\u00e9 \u2615 \U0001F600 end\r");

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(WordDocumentTest, countsEveryCharacterTabBreakPictureAndParagraphEndAsOnePosition)
{
    const WordDocument document(copyOfLetter());
    EXPECT_EQ(document.text(), kLetterText);
    EXPECT_EQ(document.storyLength(), kLetterText.size());

    const struct {
        int start, end;
        QString text;
    } cases[] = {
        { 5, 9, QStringLiteral("Anna") }, // bold run between plain ones
        { 10, 11, QStringLiteral("\r") },
        { 17, 18, QStringLiteral("\t") },
        { 31, 32, QStringLiteral("\v") },
        { 52, 53, QStringLiteral("/") },
        { 53, 55, QStringLiteral("\r\r") }, // the picture's paragraph end, then the empty paragraph
        { 61, 64, QStringLiteral(" \U0001F600") }, // two UTF-16 units
        { 64, 80, QStringLiteral(" end\r") }, // clamped to the story
        { 9, 3, QString() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(document.text(c.start, c.end), c.text) << c.start << ".." << c.end;
}

TEST(WordDocumentTest, selectionIsClampedToTheStory)
{
    WordDocument document(copyOfLetter());
    const struct {
        int start, end, wantStart, wantEnd;
    } cases[] = {
        { 5, 9, 5, 9 },
        { -4, 3, 0, 3 },
        { 60, 1000, 60, document.storyLength() },
        { 9, 5, 9, 9 },
    };
    for (const auto& c : cases) {
        document.setSelection(c.start, c.end);
        EXPECT_EQ(document.selectionStart(), c.wantStart) << c.start << ".." << c.end;
        EXPECT_EQ(document.selectionEnd(), c.wantEnd) << c.start << ".." << c.end;
    }
    document.setSelection(5, 9);
    EXPECT_EQ(document.selectionText(), QStringLiteral("Anna"));
}

TEST(WordDocumentTest, editsAreSavedAndReadBackWithEveryOtherPartAsItWas)
{
    const QString path = copyOfLetter();
    {
        WordDocument document(path);
        document.setSelection(5, 9);
        document.typeText(QStringLiteral("Bernd")); // inside and across runs
        EXPECT_EQ(document.selectionStart(), 10);
        EXPECT_EQ(document.selectionEnd(), 10);
        document.setText(55, 55, QStringLiteral("PS: ")); // into the empty paragraph
        document.setText(21, 22, QString()); // the paragraph end after "12": joins two paragraphs
        document.setText(0, 0, QStringLiteral("\u00bb")); // before the first character
        EXPECT_FALSE(document.saved());
        document.save();
        EXPECT_TRUE(document.saved());
    }
    const QString want = QStringLiteral("\u00bbDear Bernd,\rTotal:\t12first line\vsecond line\rPicture "
                                        "/\rPS: \rCaf\u00e9 \u2615 \U0001F600 end\r");
    EXPECT_EQ(WordDocument(path).text(), want);

    const auto test = runProgram({ "unzip", "-t", path.toStdString() });
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
    const auto lint = runProgram(
        { "sh", "-c", "unzip -p \"$0\" word/document.xml | xmllint --noout -", path.toStdString() });
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    const QString original = QStringLiteral(OFFICE_FIXTURES "/letter.docx");
    for (const char* name : { "word/media/image1.png", "word/styles.xml", "word/_rels/document.xml.rels",
             "_rels/.rels", "docProps/core.xml" })
        EXPECT_EQ(entryOf(path, name), entryOf(original, name)) << name;
    // The bold run still holds the name, so the look of the replaced text is kept.
    EXPECT_NE(entryOf(path, "word/document.xml").find("<w:b/></w:rPr><w:t xml:space=\"preserve\">Bernd"),
        std::string::npos);
}

TEST(WordDocumentTest, unchangedDocumentIsNeverWritten)
{
    const QString path = copyOfLetter();
    const QByteArray before = bytesOf(path);
    {
        WordDocument document(path);
        document.setSelection(3, 8);
        document.setText(4, 4, QString());
        EXPECT_TRUE(document.saved());
        writeBytes(path, "held by another program"); // a write would show here
        document.save();
    }
    EXPECT_EQ(bytesOf(path), QByteArray("held by another program"));
    writeBytes(path, before);
    WordDocument(path).save();
    EXPECT_EQ(bytesOf(path), before);
}

TEST(WordDocumentTest, textThatIsNotPlainIsRefusedAndChangesNothing)
{
    WordDocument document(copyOfLetter());
    for (const QString& text : { QStringLiteral("a\tb"), QStringLiteral("a\rb"), QStringLiteral("a\nb") }) {
        EXPECT_THROW(document.setText(0, 4, text), std::invalid_argument);
        EXPECT_EQ(document.text(), kLetterText);
        EXPECT_TRUE(document.saved());
    }
}

TEST(WordDocumentTest, rangesThatWouldJoinParagraphsOfDifferentCellsAreRefused)
{
    const QString path = QString::fromStdString(
        (testing_support::TestEnvironment::makeScratchDir("table") / "table.docx").string());
    testing_support::ZipBuilder()
        .add("_rels/.rels",
            "<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"/word/document.xml\"/></Relationships>")
        .add("word/document.xml",
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
            "<w:p><w:r><w:t>Before</w:t></w:r></w:p><w:tbl><w:tr>"
            "<w:tc><w:tcPr/><w:p><w:r><w:t>A</w:t></w:r></w:p></w:tc>"
            "<w:tc><w:p><w:r><w:t>B</w:t></w:r></w:p></w:tc>"
            "</w:tr></w:tbl><w:p/></w:body></w:document>")
        .write(path);
    WordDocument document(path);
    ASSERT_EQ(document.text(), QStringLiteral("Before\rA\rB\r\r"));
    const struct {
        int start, end;
    } joins[] = { { 5, 8 }, { 8, 10 }, { 6, 7 }, { 10, 11 } };
    for (const auto& join : joins) {
        EXPECT_THROW(document.setText(join.start, join.end, QStringLiteral("x")), std::invalid_argument)
            << join.start << ".." << join.end;
        EXPECT_EQ(document.text(), QStringLiteral("Before\rA\rB\r\r"));
    }
    document.setText(7, 8, QStringLiteral("C")); // inside one cell
    EXPECT_EQ(document.text(), QStringLiteral("Before\rC\rB\r\r"));
}

TEST(WordDocumentTest, damagedPackagesGiveAClearErrorAndStayAsTheyWere)
{
    const QByteArray letter = bytesOf(QStringLiteral(OFFICE_FIXTURES "/letter.docx"));
    const QByteArray rels = QByteArrayLiteral(
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>");
    const QString folder
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("bad").string());
    // A body of a million and one elements, each as short as the format allows.
    const auto crammed = [](const QString& path, const QByteArray& open, const QByteArray& element,
                             const QByteArray& close) {
        office_testing::packageOf(
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
            + open + element.repeated(1'000'001) + close + "</w:body></w:document>")
            .write(path);
    };
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        const char* error;
    } cases[] = {
        { "cut.docx", [&](const QString& p) { writeBytes(p, letter.left(letter.size() / 2)); },
            "not a zip package" },
        { "text.docx", [&](const QString& p) { writeBytes(p, "Dear Anna"); }, "not a zip package" },
        { "norels.docx",
            [&](const QString& p) {
                testing_support::ZipBuilder().add("word/document.xml", "<w:document/>").write(p);
            },
            "no part _rels/.rels" },
        { "nopart.docx",
            [&](const QString& p) { testing_support::ZipBuilder().add("_rels/.rels", rels).write(p); },
            "no part word/document.xml" },
        { "huge.docx",
            [&](const QString& p) {
                testing_support::ZipBuilder()
                    .add("_rels/.rels", rels)
                    .add("word/document.xml", "<w:document/>")
                    .write(p);
                testing_support::ZipBuilder::patchDeclaredSize(p, "word/document.xml", 0xF0000000u);
            },
            "too large" },
        { "bomb.docx",
            [&](const QString& p) {
                // A field that inflates past any document's part: refused before it is inflated.
                writeBytes(p, bytesOf(QStringLiteral(OFFICE_FIXTURES "/../data/field-bomb.docx")));
            },
            "too large" },
        // Parts whose every few bytes make an element: they deflate to a few KB, and filled up to
        // the size limit they would cost the reader gigabytes.
        { "paragraphs.docx", [&](const QString& p) { crammed(p, "", "<w:p/>", ""); }, "too large" },
        { "tabs.docx", [&](const QString& p) { crammed(p, "<w:p><w:r>", "<w:tab/>", "</w:r></w:p>"); },
            "too large" },
        { "runs.docx", [&](const QString& p) { crammed(p, "<w:p>", "<w:r/>", "</w:p>"); }, "too large" },
        // Attributes cost the reader as elements do, in fewer bytes still.
        { "attributes.docx",
            [&](const QString& p) { crammed(p, "<w:p", QByteArray(" a=\"\"").repeated(2), "/>"); },
            "too large (more than two million attributes)" },
        { "broken.docx",
            [&](const QString& p) {
                testing_support::ZipBuilder()
                    .add("_rels/.rels", rels)
                    .add("word/document.xml", "<w:document><w:body>")
                    .write(p);
            },
            "not well-formed" },
    };
    for (const auto& c : cases) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        c.make(path);
        const QByteArray before = bytesOf(path);
        try {
            WordDocument document(path);
            ADD_FAILURE() << c.name << " was opened";
        } catch (const DocxError& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos)
                << c.name << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(c.name), std::string::npos) << error.what();
        }
        EXPECT_EQ(bytesOf(path), before) << c.name;
    }
}

// A document with every part a word processor reads after the main one: its relationships, a
// comment with a picture (its own relationships), a footnote and the content types; each entry
// given in parts stands instead of the one made here.
QString documentWithParts(const QString& path, const std::map<QString, QByteArray>& parts)
{
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const QByteArray relationships
        = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const QByteArray type = "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::map<QString, QByteArray> entries {
        { "[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
            "Extension=\"xml\" ContentType=\"application/xml\"/></Types>" },
        { "_rels/.rels",
            relationships + "<Relationship Id=\"rId1\" " + type
                + "officeDocument\" Target=\"word/document.xml\"/></Relationships>" },
        { "word/document.xml",
            "<w:document " + w
                + "><w:body><w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:t>Hello</w:t></w:r>"
                  "<w:commentRangeEnd w:id=\"1\"/><w:r><w:commentReference "
                  "w:id=\"1\"/></w:r></w:p></w:body></w:document>" },
        { "word/_rels/document.xml.rels",
            relationships + "<Relationship Id=\"rId1\" " + type
                + "comments\" Target=\"comments.xml\"/>"
                  "<Relationship Id=\"rId2\" "
                + type + "footnotes\" Target=\"footnotes.xml\"/></Relationships>" },
        { "word/comments.xml",
            "<w:comments " + w
                + "><w:comment w:id=\"1\" "
                  "w:author=\"Anna\"><w:p><w:r><w:t>Nice</w:t></w:r></w:p></w:comment></w:comments>" },
        { "word/_rels/comments.xml.rels",
            relationships + "<Relationship Id=\"rId1\" " + type
                + "image\" Target=\"media/image1.png\"/></Relationships>" },
        { "word/footnotes.xml",
            "<w:footnotes " + w
                + "><w:footnote "
                  "w:id=\"1\"><w:p><w:r><w:t>Note</w:t></w:r></w:p></w:footnote></w:footnotes>" },
    };
    for (const auto& [name, bytes] : parts)
        entries[name] = bytes;
    testing_support::ZipBuilder package;
    for (const auto& [name, bytes] : entries)
        package.add(name, bytes);
    package.write(path);
    return path;
}

// Parts read after the main one, damaged or over a bound: the document is refused when it is
// opened, naming the part, rather than failing a view or an edit later; the file stays as it was.
TEST(WordDocumentTest, aDamagedPartReadAfterTheMainOneIsRefusedAtOpening)
{
    const QString folder
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("late").string());
    EXPECT_EQ(
        WordDocument(documentWithParts(folder + QStringLiteral("/whole.docx"), {})).comments().size(), 1u);
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const struct {
        const char* entry;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        { "word/comments.xml", "<w:comments " + w + "><w:comment w:id=\"1\"><w:p>",
            "word/comments.xml is not well-formed" },
        { "word/_rels/document.xml.rels", "<Relationships><Relationship Id=\"rId1\"",
            "document.xml.rels is not well-formed" },
        { "word/footnotes.xml", "<w:footnotes " + w + "><w:footnote",
            "word/footnotes.xml is not well-formed" },
        { "word/_rels/comments.xml.rels", "<Relationships", "comments.xml.rels is not well-formed" },
        { "[Content_Types].xml", "<Types><Default", "[Content_Types].xml is not well-formed" },
        { "word/comments.xml",
            "<w:comments " + w + ">" + QByteArray("<w:p/>").repeated(1'000'001) + "</w:comments>",
            "word/comments.xml is too large" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const QString path
            = documentWithParts(folder + QStringLiteral("/damaged.docx"), { { c.entry, c.bytes } });
        const QByteArray before = bytesOf(path);
        try {
            WordDocument document(path);
            ADD_FAILURE() << "opened";
        } catch (const DocxError& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
        EXPECT_EQ(bytesOf(path), before);
    }
}

// Each part may hold up to a million elements and 48 MB, but a document as a whole no more than a
// million and a quarter elements and 96 MB: a document whose parts each stay under the bounds of
// one is refused as too large when they pass the document's together.
TEST(WordDocumentTest, whatADocumentCostsIsBoundedAsAWhole)
{
    const QString folder
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("budget").string());
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const QByteArray relationships
        = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const QByteArray type = "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const int justUnder = 999'990;
    const QByteArray text = QByteArray("Spoken words ").repeated(35'000'000 / 13);
    const struct {
        const char* name;
        std::map<QString, QByteArray> parts;
    } cases[] = {
        { "four parts just under the bound of one",
            { { "word/document.xml",
                  "<w:document " + w + "><w:body>" + QByteArray("<w:p/>").repeated(justUnder)
                      + "</w:body></w:document>" },
                { "word/comments.xml",
                    "<w:comments " + w + ">" + QByteArray("<w:p/>").repeated(justUnder) + "</w:comments>" },
                { "word/_rels/document.xml.rels",
                    relationships + "<Relationship Id=\"rId1\" " + type
                        + "comments\" Target=\"comments.xml\"/>" + QByteArray("<x/>").repeated(justUnder)
                        + "</Relationships>" },
                { "[Content_Types].xml",
                    "<Types>" + QByteArray("<x/>").repeated(justUnder) + "</Types>" } } },
        { "two parts just under the bound of one",
            { { "word/document.xml",
                  "<w:document " + w + "><w:body>" + QByteArray("<w:p/>").repeated(justUnder)
                      + "</w:body></w:document>" },
                { "word/comments.xml",
                    "<w:comments " + w + ">" + QByteArray("<w:p/>").repeated(justUnder)
                        + "</w:comments>" } } },
        { "two parts of attributes just under the bound of one",
            { { "word/document.xml",
                  "<w:document " + w + "><w:body><w:p" + QByteArray(" a=\"\"").repeated(1'999'990)
                      + "/></w:body></w:document>" },
                { "word/comments.xml",
                    "<w:comments " + w + "><w:p" + QByteArray(" a=\"\"").repeated(1'999'990)
                        + "/></w:comments>" } } },
        { "three parts of 35 MB of text",
            { { "word/document.xml",
                  "<w:document " + w + "><w:body><w:p><w:r><w:t>" + text
                      + "</w:t></w:r></w:p></w:body></w:document>" },
                { "word/comments.xml",
                    "<w:comments " + w + "><w:comment w:id=\"1\"><w:p><w:r><w:t>" + text
                        + "</w:t></w:r></w:p></w:comment></w:comments>" },
                { "word/footnotes.xml",
                    "<w:footnotes " + w + "><w:footnote w:id=\"1\"><w:p><w:r><w:t>" + text
                        + "</w:t></w:r></w:p></w:footnote></w:footnotes>" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = documentWithParts(folder + QStringLiteral("/heavy.docx"), c.parts);
        const QByteArray before = bytesOf(path);
        try {
            WordDocument document(path);
            ADD_FAILURE() << "opened";
        } catch (const DocxError& error) {
            EXPECT_NE(std::string(error.what()).find("the document is too large"), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(bytesOf(path), before);
    }
}

// An attribute counts once however its value is written: a value may hold '=', '>' and the other
// quote, and a part just under the most attributes one may hold opens with its text.
TEST(WordDocumentTest, aPartJustUnderTheMostAttributesOpens)
{
    const QString folder
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("attributes").string());
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const QString path = documentWithParts(folder + QStringLiteral("/many.docx"),
        { { "word/document.xml",
            "<w:document " + w + "><w:body><w:p"
                + QByteArray(" a=\"b='c'>d=e\" f='g=\"h\"'").repeated(999'990)
                + "><w:r><w:t>Hello</w:t></w:r></w:p></w:body></w:document>" } });
    const WordDocument document(path);
    EXPECT_EQ(document.text(0, 5), QStringLiteral("Hello"));
}

// The bytes the heap holds now, as glibc counts them (what malloc handed out, mapped blocks too).
std::size_t heapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

// One paragraph of millions of characters, as a few KB of a file can hold: it is read as the text
// it is written in, never a position each, so what the open document holds grows with the bytes
// of its text and not tens of bytes a character. Positions in its middle read, take an edit and a
// comment, and save, as in any paragraph.
TEST(WordDocumentTest, aParagraphOfMillionsOfCharactersIsReadWithoutStateForEachCharacter)
{
    const int size = 8'000'000;
    const QString path = QString::fromStdString(
        (testing_support::TestEnvironment::makeScratchDir("long") / "long.docx").string());
    office_testing::packageOf("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                              "main\"><w:body><w:p><w:r><w:t>"
        + QByteArray("abcdefgh").repeated(size / 8) + "</w:t></w:r></w:p></w:body></w:document>")
        .add("[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>")
        .write(path);

    const std::size_t before = heapInUse();
    WordDocument document(path);
    const std::size_t held = heapInUse() - before;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // their heaps are not glibc's
    EXPECT_LT(held, std::size_t(3) * size) << "bytes held for " << size << " characters";
#endif
    EXPECT_EQ(document.storyLength(), size + 1);
    const int middle = size / 2 + 3; // a "d"
    EXPECT_EQ(document.text(middle - 3, middle + 5), QStringLiteral("abcdefgh"));
    EXPECT_EQ(document.text(size - 2, size + 1), QStringLiteral("gh\r"));

    document.setText(middle, middle + 1, QStringLiteral("[D]"));
    EXPECT_EQ(document.text(middle - 1, middle + 4), QStringLiteral("c[D]e"));
    EXPECT_EQ(document.storyLength(), size + 3);
    EXPECT_EQ(document.addComment(middle, middle + 3, QStringLiteral("Anna")), 0);
    ASSERT_EQ(document.comments().size(), 1u);
    EXPECT_EQ(document.comments()[0].start, middle);
    EXPECT_EQ(document.comments()[0].end, middle + 3);
    document.save();

    const WordDocument again(path);
    EXPECT_EQ(again.storyLength(), size + 3);
    EXPECT_EQ(again.text(middle - 1, middle + 4), QStringLiteral("c[D]e"));
    EXPECT_EQ(again.text(0, 4), QStringLiteral("abcd"));
    ASSERT_EQ(again.comments().size(), 1u);
    EXPECT_EQ(again.text(again.comments()[0].start, again.comments()[0].end), QStringLiteral("[D]"));
}

TEST(WordDocumentTest, elementsNestedDeeperThanAnyStackAreReadEditedAndSaved)
{
    // deep-nesting.docx is 1.8 KB of 60,000 nested elements in the body. The document made here
    // nests 400,000, in the body and in a picture that the edit removes: deeper than any thread's
    // stack would take in calls, whether reading or removing, and within the elements a part may
    // hold.
    const QString folder
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("deep").string());
    const QString made = folder + QStringLiteral("/million.docx");
    constexpr int kDepth = 400'000;
    const QByteArray nested = QByteArray("<w:x>").repeated(kDepth) + QByteArray("</w:x>").repeated(kDepth);
    office_testing::packageOf(
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        "<w:p><w:r><w:t>Deep</w:t></w:r><w:r><w:drawing>"
        + nested + "</w:drawing></w:r></w:p>" + nested + "</w:body></w:document>")
        .write(made);
    const struct {
        QString path;
        QString text;
    } cases[] = {
        { office_testing::copyOfFixtureIn(OFFICE_FIXTURES "/../data", "deep-nesting.docx", "deep60k"),
            QStringLiteral("Deep\r") },
        { made, QStringLiteral("Deep/\r") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        {
            WordDocument document(c.path);
            EXPECT_EQ(document.text(), c.text);
            document.setText(0, int(c.text.size()) - 1, QStringLiteral("Nested"));
            document.save();
        }
        EXPECT_EQ(WordDocument(c.path).text(), QStringLiteral("Nested\r"));
    }
}

// A disk that fills while the document is saved: the failure says so in the system's words and
// the document on disk stays as it was.
TEST(WordDocumentTest, aSaveCutByAFullDiskSaysWhyAndKeepsTheFile)
{
    const QString path = copyOfLetter();
    const QByteArray before = bytesOf(path);
    WordDocument document(path);
    document.setText(0, 4, QStringLiteral("Dearest"));
    std::string message;
    {
        testing_support::FileSizeLimit limit(before.size() / 2);
        try {
            document.save();
        } catch (const DocxError& error) {
            message = error.what();
        }
    }
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(message.find("Unknown error"), std::string::npos) << message;
    EXPECT_EQ(bytesOf(path), before);
}

} // namespace
