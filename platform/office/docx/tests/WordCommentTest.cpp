// Comments, fields and pictures in the word processor's document, over report.docx.
#include "platform/office/docx/WordDocument.h"
#include "platform/office/docx/tests/CommentFixture.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/docx/tests/MainPartPackage.h"
#include "platform/office/docx/tests/PackageReading.h"
#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"
#include "testing/ZipBuilder.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

using office_testing::canonical;
using office_testing::copyOfReport;
using office_testing::entriesOf;
using office_testing::entryOf;
using office_testing::writeVoiceComment;
using platform::office::DocxError;
using platform::office::StoryId;
using platform::office::StoryType;
using platform::office::WordDocument;
using testing_support::runProgram;

// Adjacent string literals join here, so OFFICE_FIXTURES has to be defined as a string literal.
// The tests only read this file: edits go to paths from copyOfReport, and the results are compared
// with this one, so a test that wrote here would spoil the comparisons of the others.
const QString kReport = QStringLiteral(OFFICE_FIXTURES "/report.docx");
// Odd files of other writers that once broke the document (kept for the fuzz targets too).
const std::string kOddFiles = OFFICE_FIXTURES "/../data";
// Character offsets in the tests count into this string, each \r taking one position. The second
// paragraph starts at 18, so 22 to 35 is "annual report" and 23 to 32 is "nnual rep". A change of
// the fixture's wording moves these offsets.
const QString kReportText
    = QStringLiteral("Quarterly figures\rThe annual report is due in May.\rNorth\r12\r"
                     "South\r30\rChart / below the table.\rPlain words close the report.\r");

// Adds two comments in the reverse of their order in the text, then checks the same facts in
// memory, after reopening and in the raw entries, so that an error in both writing and reading the
// model cannot hide itself.
TEST(WordCommentTest, commentMarksTheWordsAndSplitRunsKeepTheirLook)
{
    const QString path = copyOfReport();
    {
        WordDocument document(path);
        // An assertion, not an expectation, because the offsets below mean nothing if the
        // fixture's text differs.
        ASSERT_EQ(document.text(), kReportText);
        EXPECT_TRUE(document.comments().empty());
        // Inside the bold run, so that it is cut in three.
        const int id = document.addComment(23, 32, QStringLiteral("Tellora"));
        EXPECT_EQ(document.text(), kReportText) << "the marks take no position";
        // A second, earlier comment is listed first.
        document.addComment(0, 9, QStringLiteral("Other"));
        const auto comments = document.comments();
        // The elements are indexed next, so a wrong count has to end the test here.
        ASSERT_EQ(comments.size(), 2u);
        EXPECT_EQ(comments[0].author, QStringLiteral("Other"));
        // The comment at 23 was added first but stands second: the list goes by place in the text,
        // not by time of adding, and the id is what ties an entry to its addComment call.
        EXPECT_EQ(comments[1].id, id);
        EXPECT_EQ(document.text(comments[1].start, comments[1].end), QStringLiteral("nnual rep"));
        document.save();
    }
    // A second object on the saved file, so that what follows comes from the package and not from
    // the state of the first object.
    WordDocument reopened(path);
    EXPECT_EQ(reopened.text(), kReportText);
    const auto comments = reopened.comments();
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(reopened.text(comments[1].start, comments[1].end), QStringLiteral("nnual rep"));
    EXPECT_EQ(reopened.text(comments[0].start, comments[0].end), QStringLiteral("Quarterly"));

    // The bold run "annual report" is cut at 23 and 32 into "a", "nnual rep" and "ort". Each piece
    // needs its own copy of the run properties, or part of the words would lose the bold. The
    // strings searched for include the end of those properties, so they depend on how the XML is
    // written out.
    const std::string body = entryOf(path, "word/document.xml");
    for (const char* bold : { "<w:b/></w:rPr><w:t>a</w:t>", "<w:b/></w:rPr><w:t>nnual rep</w:t>",
             "<w:b/></w:rPr><w:t>ort</w:t>" })
        EXPECT_NE(body.find(bold), std::string::npos) << bold;
    // The match runs from the end of the Type value into Target, so it also fixes the order of the
    // two attributes. The target is relative to the folder of the main part, while the content
    // type below names the part by its absolute path.
    EXPECT_NE(entryOf(path, "word/_rels/document.xml.rels")
                  .find("relationships/comments\" Target=\"comments.xml\""),
        std::string::npos);
    EXPECT_NE(
        entryOf(path, "[Content_Types].xml").find("PartName=\"/word/comments.xml\""), std::string::npos);
    // The path is handed over as $0, so the shell does not split or expand it. The status of a
    // pipe is that of its last command; a missing entry still fails, because xmllint gets no
    // document to parse.
    const auto lint = runProgram(
        { "sh", "-c", "unzip -p \"$0\" word/comments.xml | xmllint --noout -", path.toStdString() });
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
}

// Writes one field for each chunk at a single point of the comment's text and reads them back
// after a save. Each chunk has characters or a position that could go wrong on the way through
// XML, so the comparison is exact.
TEST(WordCommentTest, fieldsAddedAtACollapsedRangeStandLastFirstAndKeepTheirData)
{
    const QString path = copyOfReport();
    // CR characters and a text of one space are what XML readers lose first.
    const std::vector<QString> chunks { QStringLiteral("TWFu\r\nTWFu"), QStringLiteral(" "),
        QStringLiteral("\r"), QStringLiteral("a\rb\r\r"), QStringLiteral("last") };
    {
        WordDocument document(path);
        // 22 to 35 covers the whole of "annual report", so this comment starts and ends at the
        // edges of those words.
        writeVoiceComment(document, 22, 35, chunks);
        document.save();
    }
    const WordDocument reopened(path);
    ASSERT_EQ(reopened.comments().size(), 1u);
    const auto comment = reopened.comments().front();
    EXPECT_EQ(reopened.text(comment.start, comment.end), QStringLiteral("annual report"));
    // A comment's text is a story addressed by the comment's id, with positions that start at 0
    // again, apart from those of the main text.
    const StoryId text { StoryType::Comments, comment.id };
    // The end of 100 lies past the story and is cut to it. None of the field codes or their data
    // shows in this text, although the fields belong to the same story.
    EXPECT_EQ(reopened.text(text, 0, 100), QStringLiteral("Tellora\r/\r"));
    const auto fields = reopened.fields(text, 0, reopened.storyLength(text));
    // The loop below indexes chunks by the number of fields, so the two counts must agree before
    // it starts.
    ASSERT_EQ(fields.size(), chunks.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        // Fields come back in reverse of the chunks. With five chunks, i = 0 gives k = 5, so the
        // first field has the code with @=5 and the data "last"; i = 4 gives k = 1 and the first
        // chunk.
        const size_t k = chunks.size() - i; // N ... 1
        EXPECT_EQ(fields[i].type, 81);
        EXPECT_EQ(fields[i].code, QStringLiteral("ADDIN \r\n@=%1\r\n").arg(k)) << i;
        EXPECT_EQ(fields[i].data, chunks[k - 1]) << i;
    }
    // The icon is a picture of the package, related from the comments part.
    EXPECT_NE(
        entryOf(path, "word/_rels/comments.xml.rels").find("Target=\"media/image2.png\""), std::string::npos);
    // Decoding the stored bytes shows that the entry is a whole image and not just a name in the
    // package. The length is passed along because image data may hold zero bytes.
    QImage stored;
    const std::string png = entryOf(path, "word/media/image2.png");
    EXPECT_TRUE(stored.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size())));
    EXPECT_EQ(stored.size(), QSize(32, 30));
}

// Goes through the full round: add and save, compare the untouched entries, then open again,
// delete, save and compare the whole package with the fixture. Deleting in a new object shows that
// the file alone holds enough to undo the addition.
TEST(WordCommentTest, addingLeavesEveryOtherEntryAndDeletingLeavesTheOriginal)
{
    const QString path = copyOfReport();
    {
        WordDocument document(path);
        writeVoiceComment(document, 23, 32, { QStringLiteral("one"), QStringLiteral("two") });
        document.save();
    }
    // The entries that adding a voice comment may create or rewrite. The loop goes over the
    // fixture's own entries, so a new name in this set matters only if the fixture comes to hold
    // it.
    const std::set<std::string> touched { "word/document.xml", "word/comments.xml",
        "word/_rels/comments.xml.rels", "word/_rels/document.xml.rels", "[Content_Types].xml",
        "word/media/image2.png" };
    for (const std::string& name : entriesOf(kReport))
        if (!touched.count(name)) {
            // Compared byte for byte, XML included: an entry that the change does not concern must
            // not even be written out in another form.
            EXPECT_EQ(entryOf(path, name), entryOf(kReport, name)) << name;
        }
    {
        WordDocument document(path);
        ASSERT_EQ(document.comments().size(), 1u);
        document.deleteComment(document.comments().front().id);
        EXPECT_TRUE(document.comments().empty());
        EXPECT_EQ(document.text(), kReportText);
        document.save();
    }
    // Equal sets mean that the comments part, its relationships and the picture are gone and that
    // nothing else was lost, so each name in the loop exists in both packages.
    ASSERT_EQ(entriesOf(path), entriesOf(kReport));
    for (const std::string& name : entriesOf(kReport)) {
        const bool xml = name.ends_with(".xml") || name.ends_with(".rels");
        if (xml) {
            // The canonical form evens out attribute order, quoting and the spelling of empty
            // elements, which may change when XML is written again. It does not join runs, so
            // document.xml matches only if the pieces cut at 23 and 32 became one run again.
            EXPECT_EQ(canonical(path, name), canonical(kReport, name)) << name;
        } else {
            // Other entries, such as pictures, have no canonical form, so their bytes must be the
            // same.
            EXPECT_EQ(entryOf(path, name), entryOf(kReport, name)) << name;
        }
    }
}

// Deletes one of two fields and then one of two comments, checking each time that the other one is
// the one left.
TEST(WordCommentTest, fieldsAndCommentsAreDeletedOneByOne)
{
    WordDocument document(copyOfReport());
    // The id returned here serves twice: as the name of the comment's story and to tell later
    // which comment stayed.
    const int kept = writeVoiceComment(document, 4, 10, { QStringLiteral("1"), QStringLiteral("2") });
    const int dropped = document.addComment(41, 46, QStringLiteral("Other"));
    const StoryId text { StoryType::Comments, kept };
    auto fields = document.fields(text, 0, 100);
    ASSERT_EQ(fields.size(), 2u);
    // A field is named by its start position. The fields stand last first, so front() is the one
    // of chunk "2" and the one left holds "1".
    document.deleteField(fields.front().begin);
    // The list is asked for again because it was made before the deletion.
    fields = document.fields(text, 0, 100);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields.front().data, QStringLiteral("1"));

    document.deleteComment(dropped);
    ASSERT_EQ(document.comments().size(), 1u);
    EXPECT_EQ(document.comments().front().id, kept);
    // An id already deleted is refused with an exception and not passed over in silence, so a
    // caller cannot delete twice unnoticed.
    EXPECT_THROW(document.deleteComment(dropped), std::invalid_argument);
    EXPECT_EQ(document.text(), kReportText);
}

// Reads and selects inside a footnote, whose positions are counted apart from the main text, and
// shows which bad input is adjusted and which is refused.
TEST(WordCommentTest, footnotesAreStoriesOfTheirOwn)
{
    WordDocument document(copyOfReport());
    // Footnotes are addressed by the id in the file, not by their place in the list: the only one
    // here has id 2.
    ASSERT_EQ(document.footnoteIds(), std::vector<platform::office::WordId> { 2 });
    const StoryId note { StoryType::Footnotes, 2 };
    EXPECT_EQ(document.text(note, 0, 100), QStringLiteral("\tAsk the board first.\r"));
    // The tab takes position 0 of the note, so "Ask" is 1 to 4.
    document.setSelection(note, 1, 4);
    EXPECT_EQ(document.selectionStory(), note);
    EXPECT_EQ(document.selectionText(), QStringLiteral("Ask"));
    document.setSelection(note, 50, 90);
    // The note's text is 22 characters, tab and closing \r included, so 50 to 90 lies wholly past
    // it. The start is brought back to the end of the story, with no exception.
    EXPECT_EQ(document.selectionStart(), document.storyLength(note));
    // Positions out of range are clamped, but a story that does not exist is an error: no footnote
    // has id 9.
    EXPECT_THROW(document.setSelection({ StoryType::Footnotes, 9 }, 0, 1), std::invalid_argument);
    EXPECT_EQ(document.text(), kReportText) << "the main story counts nothing of the note";
}

// Writes texts with difficult whitespace into new comments, reads them after a save, then edits
// one in the reopened file and saves once more.
TEST(WordCommentTest, commentTextKeepsWhitespaceAndParagraphs)
{
    const QString path = copyOfReport();
    // Each text goes in front of the paragraph mark that a new comment already has, so what is
    // read ends in one more \r than was written. CR LF, a lone CR and a lone LF each make one
    // paragraph break: "a\r\nb" reads as "a\rb\r", not with an empty paragraph between.
    const struct {
        QString written, read;
    } cases[] = {
        { QStringLiteral(" "), QStringLiteral(" \r") },
        { QStringLiteral("a\r\nb"), QStringLiteral("a\rb\r") },
        { QStringLiteral("a\rb\nc"), QStringLiteral("a\rb\rc\r") },
        { QStringLiteral("  two  "), QStringLiteral("  two  \r") },
    };
    // All the comments cover the same range, 0 to 1, so the ids are kept in the order of the cases
    // and each text is looked up by id, not by place in the list.
    std::vector<int> ids;
    {
        WordDocument document(path);
        for (const auto& c : cases) {
            ids.push_back(document.addComment(0, 1, QStringLiteral("T")));
            document.setText({ StoryType::Comments, ids.back() }, 0, 0, c.written);
        }
        document.save();
    }
    {
        WordDocument reopened(path);
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(reopened.text({ StoryType::Comments, ids[i] }, 0, 100), cases[i].read) << i;
        // An edit of a comments part the file already held is saved too.
        reopened.setText({ StoryType::Comments, ids[0] }, 0, 1, QStringLiteral("edited"));
        // The edit replaces only position 0, the single space of the first case. The paragraph
        // mark after it stays, which is why the text read next is "edited\r".
        reopened.save();
    }
    EXPECT_EQ(WordDocument(path).text({ StoryType::Comments, ids[0] }, 0, 100), QStringLiteral("edited\r"));
}

// Offers two bad pictures, the document's own file, which is a ZIP package, and a path where no
// file is, and checks that neither leaves a trace in the object or on disk.
TEST(WordCommentTest, aPictureThatIsNoPngIsRefusedAndChangesNothing)
{
    const QString path = copyOfReport();
    // The bytes of the whole file are kept, not its entries, so even a package written again with
    // the same contents in another layout would show.
    const QByteArray before = office_testing::bytesOf(path);
    WordDocument document(path);
    EXPECT_THROW(document.addPicture({}, 0, path), DocxError);
    EXPECT_THROW(document.addPicture({}, 0, path + QStringLiteral(".missing")), DocxError);
    // A refused picture must not mark the document as changed, so the save that follows leaves the
    // file as it is.
    EXPECT_TRUE(document.saved());
    document.save();
    EXPECT_EQ(office_testing::bytesOf(path), before);
}

TEST(WordCommentTest, aCommentOnRunsWithoutPropertiesGoesAndLeavesTheirText)
{
    // Simple writers give runs no properties, so the commented run and the reference run look
    // alike: deleting joins them, and the reference run must go first, not be joined into the text.
    const QString text = QStringLiteral("Plain words written by a simple writer.\r");
    // Both ways matter: in the first pass deletion works on the elements just made by addComment,
    // in the second on elements parsed from the saved file.
    for (const bool reopened : { false, true }) {
        SCOPED_TRACE(reopened ? "after saving and reopening" : "in the same session");
        const QString path = office_testing::copyOfFixtureIn(kOddFiles, "plain-runs.docx", "plain");
        // Held by pointer so that the second pass can put a freshly read document in its place.
        auto document = std::make_unique<WordDocument>(path);
        // 0 to 4 is "Plai", which cuts the only word in the range, so the text has to be made
        // whole again when the comment goes.
        const int id = document->addComment(0, 4, QStringLiteral("Tellora"));
        ASSERT_EQ(document->comments().size(), 1u);
        if (reopened) {
            document->save();
            // The new object reads the file before the old one is destroyed, so the save has to
            // come first or the comment would be missing here.
            document = std::make_unique<WordDocument>(path);
        }
        document->deleteComment(id);
        EXPECT_TRUE(document->comments().empty());
        EXPECT_EQ(document->text(), text);
        document->save();
        const WordDocument read(path);
        EXPECT_EQ(read.text(), text);
        EXPECT_TRUE(read.comments().empty());
        // The names of all three marks, commentRangeStart, commentRangeEnd and commentReference,
        // contain this word, so one search covers them.
        EXPECT_EQ(entryOf(path, "word/document.xml").find("comment"), std::string::npos);
    }
}

// A document of one body and a comment text for each id, as other writers lay out the marks.
QString commentedDocument(const QByteArray& body, const std::vector<QByteArray>& ids, const char* name)
{
    const QString path = QString::fromStdString(
        (testing_support::TestEnvironment::makeScratchDir(name) / "commented.docx").string());
    QByteArray texts;
    // One element for each id as given, repeats included: the ids "1", "1" make two comments with
    // the same id, each with the text "on 1".
    for (const QByteArray& id : ids)
        texts += "<w:comment w:id=\"" + id + "\" w:author=\"A\"><w:p><w:r><w:t>on " + id
            + "</w:t></w:r></w:p></w:comment>";
    office_testing::commentedPackageOf(body, texts).write(path);
    return path;
}

// For each layout: read the text, add a comment and delete it, compare the listed ids with those
// written, then delete them one at a time and check the text after every step. At the end the
// saved package must hold neither marks nor a comments part.
TEST(WordCommentTest, deletingACommentRemovesItsMarksAndNeverACharacterOfTheStory)
{
    // Each layout's comments are deleted one by one as listed; every character stays each time.
    const struct {
        // The ids are kept as text because some do not fit an int, 99999999999 for example. The
        // text is the same before and after the deletions, since marks take no position in the
        // story.
        const char* layout;
        QByteArray body;
        std::vector<QByteArray> ids; // as listed, as written
        QString text;
    } cases[] = {
        { "reference inside a run of text",
            "<w:p><w:r><w:t>ab</w:t><w:commentReference w:id=\"1\"/><w:t>cd</w:t></w:r>"
            "<w:commentRangeStart w:id=\"1\"/><w:r><w:t>ef</w:t></w:r><w:commentRangeEnd w:id=\"1\"/></w:p>",
            { "1" }, "abcdef\r" },
        { "reference at the end of a run of text",
            "<w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:t>ab</w:t></w:r><w:commentRangeEnd w:id=\"1\"/>"
            "<w:r><w:t>cd</w:t><w:commentReference w:id=\"1\"/></w:r><w:r><w:t>ef</w:t></w:r></w:p>",
            { "1" }, "abcdef\r" },
        { "overlapping",
            "<w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:t>ab</w:t></w:r><w:commentRangeStart w:id=\"2\"/>"
            "<w:r><w:t>cd</w:t></w:r><w:commentRangeEnd w:id=\"1\"/><w:r><w:commentReference "
            "w:id=\"1\"/></w:r>"
            "<w:r><w:t>ef</w:t></w:r><w:commentRangeEnd w:id=\"2\"/><w:r><w:commentReference "
            "w:id=\"2\"/></w:r>"
            "</w:p>",
            { "1", "2" }, "abcdef\r" },
        { "nested",
            "<w:p><w:commentRangeStart w:id=\"1\"/><w:commentRangeStart w:id=\"2\"/><w:r><w:t>ab</w:t></w:r>"
            "<w:commentRangeEnd w:id=\"2\"/><w:r><w:commentReference w:id=\"2\"/><w:t>cd</w:t></w:r>"
            "<w:commentRangeEnd w:id=\"1\"/><w:r><w:commentReference w:id=\"1\"/></w:r></w:p>",
            { "1", "2" }, "abcd\r" },
        { "duplicate ids",
            "<w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:t>ab</w:t></w:r><w:commentRangeEnd w:id=\"1\"/>"
            "<w:r><w:commentReference w:id=\"1\"/><w:t>cd</w:t></w:r><w:commentRangeStart w:id=\"1\"/>"
            "<w:r><w:t>ef</w:t></w:r><w:commentRangeEnd w:id=\"1\"/><w:r><w:commentReference "
            "w:id=\"1\"/></w:r>"
            "</w:p>",
            { "1", "1" }, "abcdef\r" },
        { "no end",
            "<w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:t>ab</w:t><w:commentReference w:id=\"1\"/>"
            "<w:t>cd</w:t></w:r></w:p>",
            { "1" }, "abcd\r" },
        { "end before start",
            "<w:p><w:commentRangeEnd w:id=\"1\"/><w:r><w:t>ab</w:t></w:r><w:commentRangeStart w:id=\"1\"/>"
            "<w:r><w:t>cd</w:t><w:commentReference w:id=\"1\"/></w:r></w:p>",
            { "1" }, "abcd\r" },
        { "across paragraphs",
            "<w:p><w:r><w:t>ab</w:t></w:r><w:commentRangeStart w:id=\"1\"/><w:r><w:t>cd</w:t></w:r></w:p>"
            "<w:p><w:r><w:t>ef</w:t></w:r><w:commentRangeEnd w:id=\"1\"/>"
            "<w:r><w:commentReference w:id=\"1\"/><w:tab/><w:t>gh</w:t></w:r></w:p>",
            { "1" }, "abcd\ref\tgh\r" },
        { "no reference",
            "<w:p><w:r><w:t>ab</w:t></w:r><w:commentRangeStart w:id=\"1\"/><w:r><w:t>cd</w:t></w:r>"
            "<w:commentRangeEnd w:id=\"1\"/><w:r><w:t>ef</w:t></w:r></w:p>",
            { "1" }, "abcdef\r" },
        { "in a hyperlink",
            "<w:p><w:hyperlink w:anchor=\"top\"><w:commentRangeStart w:id=\"1\"/><w:r><w:t>ab</w:t></w:r>"
            "<w:commentRangeEnd w:id=\"1\"/><w:r><w:commentReference w:id=\"1\"/><w:t>cd</w:t></w:r>"
            "</w:hyperlink><w:r><w:t>ef</w:t></w:r></w:p>",
            { "1" }, "abcdef\r" },
        { "reference only",
            "<w:p><w:r><w:t>ab</w:t></w:r><w:r><w:commentReference w:id=\"1\"/></w:r><w:r><w:t>cd</w:t></w:r>"
            "<w:r><w:commentReference w:id=\"2\"/><w:t>ef</w:t></w:r></w:p>",
            { "1", "2" }, "abcdef\r" },
        { "negative and huge ids",
            "<w:p><w:commentRangeStart w:id=\"-1\"/><w:r><w:t>ab</w:t></w:r><w:commentRangeEnd w:id=\"-1\"/>"
            "<w:r><w:commentReference w:id=\"-1\"/><w:t>cd</w:t></w:r>"
            "<w:commentRangeStart w:id=\"99999999999\"/><w:r><w:t>ef</w:t></w:r>"
            "<w:commentRangeEnd w:id=\"99999999999\"/><w:r><w:t>gh</w:t>"
            "<w:commentReference w:id=\"99999999999\"/><w:t>ij</w:t></w:r>"
            "<w:commentRangeStart w:id=\"123456789012345678901234567890\"/><w:r><w:t>kl</w:t></w:r>"
            "<w:commentRangeEnd w:id=\"123456789012345678901234567890\"/>"
            "<w:r><w:commentReference w:id=\"123456789012345678901234567890\"/></w:r></w:p>",
            { "-1", "99999999999", "123456789012345678901234567890" }, "abcdefghijkl\r" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const QString path = commentedDocument(c.body, c.ids, "layouts");
        {
            WordDocument document(path);
            // Checked before any change, so that a later difference is due to adding or deleting
            // and not to reading the layout.
            ASSERT_EQ(document.text(), c.text);
            // A comment added gets an id nobody wrote, and goes again as it came.
            const int added = document.addComment(0, 1, QStringLiteral("Tellora"));
            // Compared as text, which also works for the written ids that are too large to convert
            // to a number.
            for (const QByteArray& id : c.ids)
                EXPECT_NE(std::to_string(added), id.toStdString());
            document.deleteComment(added);
            ASSERT_EQ(document.text(), c.text);
            std::vector<std::string> listed;
            for (const auto& comment : document.comments())
                listed.push_back(comment.id.text());
            // Equal neighbours are written down once, because comments that share an id are listed
            // once: "1", "1" becomes "1", while "1", "2" stays. Only neighbours are compared,
            // which is enough for the cases above.
            std::vector<std::string> written;
            for (const QByteArray& id : c.ids)
                if (written.empty() || written.back() != id.toStdString())
                    written.push_back(id.toStdString());
            ASSERT_EQ(listed, written) << "ids are listed as they are written";
            // Goes over the texts collected earlier, not over the document's own list, which gets
            // shorter with each deletion.
            for (const std::string& id : listed) {
                document.deleteComment(platform::office::WordId(id));
                EXPECT_EQ(document.text(), c.text) << "after deleting " << id;
                // This holds for the duplicate ids too: the first call takes away everything under
                // the id, so a second finds nothing.
                EXPECT_THROW(document.deleteComment(platform::office::WordId(id)), std::invalid_argument);
            }
            EXPECT_TRUE(document.comments().empty());
            document.save();
        }
        const WordDocument read(path);
        EXPECT_EQ(read.text(), c.text);
        EXPECT_TRUE(read.comments().empty());
        EXPECT_EQ(entryOf(path, "word/document.xml").find("comment"), std::string::npos);
        // With its last comment gone the part itself leaves the package, instead of staying as an
        // empty one.
        EXPECT_FALSE(entriesOf(path).count("word/comments.xml"));
    }
}

// Of two comments only the voice comment has a picture. Deleting it must take the picture and the
// relationships with it, while the comments part stays for the other.
TEST(WordCommentTest, deletingTheLastVoiceCommentBesideAnOtherLeavesNoEmptyRelationships)
{
    const QString path = copyOfReport();
    {
        WordDocument document(path);
        document.addComment(0, 9, QStringLiteral("Other"));
        writeVoiceComment(document, 23, 32, { QStringLiteral("one") });
        document.save();
    }
    // Makes sure that the relationships entry was there before the deletion; without this its
    // absence later would prove nothing.
    ASSERT_TRUE(entriesOf(path).count("word/_rels/comments.xml.rels"));
    {
        WordDocument document(path);
        ASSERT_EQ(document.comments().size(), 2u);
        // The list goes by place in the text, so back() is the voice comment at 23 and not the one
        // at 0.
        document.deleteComment(document.comments().back().id);
        document.save();
    }
    const std::set<std::string> entries = entriesOf(path);
    EXPECT_TRUE(entries.count("word/comments.xml"));
    EXPECT_FALSE(entries.count("word/_rels/comments.xml.rels"));
    EXPECT_FALSE(entries.count("word/media/image2.png"));
    const WordDocument read(path);
    ASSERT_EQ(read.comments().size(), 1u);
    EXPECT_EQ(read.comments().front().author, QStringLiteral("Other"));
    EXPECT_EQ(read.text(), kReportText);
}

// Deletes the only comment of a package whose comments part points at things others use. A part
// may go only when nothing else still refers to it, so the picture and the main part must outlive
// the comments part.
TEST(WordCommentTest, deletingACommentKeepsEveryPartAnotherRelationshipStillNames)
{
    // The comment's picture is the header's too (writers store an identical picture once), and a
    // crafted relationship of the comment names the document itself.
    const QString path = office_testing::copyOfFixtureIn(kOddFiles, "shared-picture.docx", "shared");
    const std::set<std::string> before = entriesOf(path);
    {
        WordDocument document(path);
        ASSERT_EQ(document.comments().size(), 1u);
        document.deleteComment(document.comments().front().id);
        document.save();
    }
    std::set<std::string> after = entriesOf(path);
    for (const char* kept : { "word/document.xml", "word/media/image1.png", "word/header1.xml",
             "word/_rels/header1.xml.rels", "[Content_Types].xml" })
        EXPECT_TRUE(after.count(kept)) << kept;
    for (const char* gone : { "word/comments.xml", "word/_rels/comments.xml.rels" })
        EXPECT_FALSE(after.count(gone)) << gone;
    // The name alone is not enough: the picture's bytes must still equal those in the fixture.
    const std::string picture = entryOf(path, "word/media/image1.png");
    EXPECT_EQ(picture,
        entryOf(QString::fromStdString(kOddFiles + "/shared-picture.docx"), "word/media/image1.png"));
    const WordDocument reopened(path);
    EXPECT_EQ(reopened.text(), QStringLiteral("Shared picture\r"));
    EXPECT_TRUE(reopened.comments().empty());
}

// How many nodes of a package's XML entry an XPath expression counts, as xmllint reads it.
int countIn(const QString& docx, const std::string& entry, const std::string& xpath)
{
    // The shell gets the file as $0, the entry as $1 and the expression as $2. A value put in by
    // the shell is not parsed again, so quotes and brackets inside the XPath arrive unchanged.
    const auto out = runProgram({ "sh", "-c", "unzip -p \"$0\" \"$1\" | xmllint --xpath \"count($2)\" -",
        docx.toStdString(), office_testing::literal(entry), xpath });
    // Without this check a failed run would look like a count of zero, because atoi of empty
    // output is 0, and the tests that expect 0 would pass.
    EXPECT_EQ(out.exitCode, 0) << entry << ": " << out.err;
    return std::atoi(out.out.c_str());
}

// A document whose comments part is missing while its relationship or content type stays (left by
// another program, or a part deleted by hand): the first comment makes the part the relationship
// names, and the package then holds one part, one relationship and one content type for it; the
// other entries stay byte for byte, and deleting the comment takes all three away.
TEST(WordCommentTest, aCommentsPartThePackageLacksIsMadeOnceWhateverNamesIt)
{
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    // Left open after the last slash: each use adds the kind of relationship and the closing
    // quote, as in "footnotes\"". The opening Relationships tag below is likewise closed by each
    // case.
    const QByteArray type = "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QByteArray relationships
        = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const QByteArray comments
        = "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml\"";
    // An unrelated relationship in every case. It must outlast the comment, which is why one
    // relationship is expected at the end.
    const QByteArray footnotes
        = "<Relationship Id=\"rId1\" " + type + "footnotes\" Target=\"footnotes.xml\"/>";
    const auto typesWith = [](const QByteArray& overrides) {
        return "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
               "Extension=\"xml\" ContentType=\"application/xml\"/>"
            + overrides + "</Types>";
    };
    const struct {
        const char* name;
        QByteArray rels;
        QByteArray types;
        const char* part; // where the comments are written
    } cases[] = {
        { "a relationship to a missing part",
            relationships + footnotes + "<Relationship Id=\"rId7\" " + type
                + "comments\" Target=\"comments.xml\"/></Relationships>",
            typesWith(""), "word/comments.xml" },
        { "a relationship and a content type of a missing part",
            relationships + "<Relationship Id=\"rId7\" " + type + "comments\" Target=\"comments.xml\"/>"
                + footnotes + "</Relationships>",
            typesWith("<Override PartName=\"/word/comments.xml\" " + comments + "/>"), "word/comments.xml" },
        { "a relationship to a missing part of another name",
            relationships + "<Relationship Id=\"rId7\" " + type + "comments\" Target=\"notes.xml\"/>"
                + footnotes + "</Relationships>",
            typesWith(""), "word/notes.xml" },
        { "a content type of a missing part, written in other case",
            relationships + footnotes + "</Relationships>",
            typesWith("<Override PartName=\"/WORD/Comments.xml\" " + comments + "/>"), "word/comments.xml" },
    };
    // All cases share this folder and the two file names in it, so each case has to replace the
    // files of the one before.
    const QString folder
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("missing").string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString original = folder + QStringLiteral("/original.docx");
        office_testing::packageOf("<w:document " + w
            + "><w:body><w:p><w:r><w:t>Spoken words</w:t></w:r></w:p></w:body></w:document>")
            .add("word/_rels/document.xml.rels", c.rels)
            .add("[Content_Types].xml", c.types)
            .add("word/footnotes.xml", "<w:footnotes " + w + "/>")
            .write(original);
        const QString path = folder + QStringLiteral("/edited.docx");
        // QFile::copy does not overwrite, so from the second case on the copy would fail if the
        // old file were still there.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(original, path));
        {
            WordDocument document(path);
            document.addComment(0, 6, QStringLiteral("Anna"));
            document.save();
        }
        const std::string rels = "word/_rels/document.xml.rels";
        // Matched by local-name() because the elements are in a default namespace, which an XPath
        // name without a prefix does not match.
        const std::string commentsType
            = "//*[local-name()='Relationship'][@Type='http://schemas.openxmlformats.org/officeDocument/2006/"
              "relationships/comments']";
        EXPECT_EQ(countIn(path, rels, commentsType), 1);
        // The footnotes relationship and the one for comments. In the last case the second had to
        // be added; in the others the existing one had to be used again.
        EXPECT_EQ(countIn(path, rels, "//*[local-name()='Relationship']"), 2);
        // Part names are compared without regard to case. XPath 1.0 has no lower-case function, so
        // translate maps the capitals that can occur, turning /WORD/Comments.xml into
        // /word/comments.xml.
        EXPECT_EQ(countIn(path, "[Content_Types].xml",
                      "//*[local-name()='Override'][translate(@PartName,'WORDCMENTS','wordcments')='/"
                          + std::string(c.part) + "']"),
            1);
        // Counted without the name as well, so an entry added beside the one in other case would
        // be noticed.
        EXPECT_EQ(countIn(path, "[Content_Types].xml", "//*[local-name()='Override']"), 1);
        EXPECT_EQ(countIn(path, c.part, "//*[local-name()='comment']"), 1);
        for (const std::string& name : entriesOf(original))
            if (name != rels && name != "[Content_Types].xml" && name != "word/document.xml") {
                // Leaves the package's own relationships and the footnotes part, which adding a
                // comment has no reason to touch.
                EXPECT_EQ(entryOf(path, name), entryOf(original, name)) << name;
            }
        {
            WordDocument document(path);
            ASSERT_EQ(document.comments().size(), 1u);
            EXPECT_EQ(document.comments().front().author, QStringLiteral("Anna"));
            document.deleteComment(document.comments().front().id);
            document.save();
        }
        EXPECT_FALSE(entriesOf(path).count(c.part));
        // Even a relationship that was in the file before the comment was added goes with the
        // part, so nothing is left that names a missing part. The result is therefore not the same
        // as the file at the start.
        EXPECT_EQ(countIn(path, rels, commentsType), 0);
        EXPECT_EQ(countIn(path, rels, "//*[local-name()='Relationship']"), 1);
        EXPECT_EQ(countIn(path, "[Content_Types].xml", "//*[local-name()='Override']"), 0);
        EXPECT_EQ(WordDocument(path).text(), QStringLiteral("Spoken words\r"));
    }
}

TEST(WordCommentTest, listingThousandsOfCommentsTakesTimeInProportion)
{
    // The object model lists the comments once for every comment it hands out. Listing 16,000 took
    // some 13 s of processor time when each mark searched the list and the comments part; a bound
    // of 2 s is met with room to spare by a list made in one pass, and never by a search per mark.
    constexpr int kComments = 16000;
    const QString path = QString::fromStdString(
        (testing_support::TestEnvironment::makeScratchDir("many") / "many.docx").string());
    QByteArray body;
    QByteArray texts;
    for (int i = 0; i < kComments; ++i) {
        const QByteArray id = QByteArray::number(i);
        body += "<w:p><w:commentRangeStart w:id=\"" + id
            + "\"/><w:r><w:t>word</w:t></w:r><w:commentRangeEnd w:id=\"" + id
            + "\"/><w:r><w:commentReference w:id=\"" + id + "\"/></w:r></w:p>";
        // The author carries the number, so the order of the list can be checked by name: the last
        // of 16,000 is A15999.
        texts += "<w:comment w:id=\"" + id + "\" w:author=\"A" + id + "\"><w:p/></w:comment>";
    }
    office_testing::commentedPackageOf(body, texts).write(path);
    WordDocument document(path);
    // std::clock counts the processor time of this process, not time on the wall, so other
    // programs on a busy machine hardly affect the result. The document is opened before the clock
    // starts.
    const std::clock_t started = std::clock();
    // As Comments.Count and Comments.Item(k) ask, a few times over.
    size_t listed = 0;
    for (int call = 0; call < 5; ++call)
        listed += document.comments().size();
    const double seconds = double(std::clock() - started) / CLOCKS_PER_SEC;
    // Five calls of 16,000 make 80,000, which shows that every call gave the full list.
    EXPECT_EQ(listed, 5u * kComments);
    EXPECT_LT(seconds, 2.0);
    const auto& comments = document.comments();
    ASSERT_EQ(comments.size(), size_t(kComments));
    EXPECT_EQ(comments.back().author, QStringLiteral("A%1").arg(kComments - 1));
    // Checks a position at the far end: each paragraph is "word" and its mark, five positions, so
    // the last comment covers 79,995 to 79,999. A list made quickly but with wrong offsets would
    // fail here.
    EXPECT_EQ(document.text(comments.back().start, comments.back().end), QStringLiteral("word"));
    // A change lists anew.
    document.deleteComment(comments.front().id);
    // A list kept from earlier calls must not be handed out after a deletion: the count drops to
    // 15,999 and A1 moves to the front in place of A0.
    EXPECT_EQ(document.comments().size(), size_t(kComments - 1));
    EXPECT_EQ(document.comments().front().author, QStringLiteral("A1"));
}

} // namespace
